/*
 * Reports whether a button can take or has the focus, and turns a client's press into a click on
 * the form.
 */
#include "ui/view/AccessibleButton.h"

#include "ui/view/AccessibleForm.h"

namespace ddl::accessibility {

QAccessible::State ButtonNode::state() const {
    QAccessible::State state = ObjectNode::state();
    if (live()) {
        state.focusable = takesFocus(*m_object);
        state.focused = focusedObject(m_root.form()) == m_object && m_root.hasKeyboard();
    }
    return state;
}

void ButtonNode::doAction(const QString& action) {
    if (action != pressAction() || !live())
        return;
    // The name is captured, not the object, so the button is looked up when the click runs.
    m_root.later([name = m_name](Form& form) { form.click(name); });
}

} // namespace ddl::accessibility
