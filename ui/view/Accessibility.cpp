#include "ui/view/Accessibility.h"

#include "ui/view/AccessibleForm.h"
#include "ui/view/FormWidget.h"

#include <QAccessible>

// The tree's nodes by the kind of object they expose: AccessibleForm (the root, pages and
// panels), AccessibleField (fields, lists and items), AccessibleButton (buttons and texts),
// AccessibleStatus (the status line), on the bases in AccessibleNode.

namespace ddl::accessibility {

namespace {

FormAccessible* rootOf(FormWidget& widget) {
    if (!QAccessible::isActive())
        return nullptr;
    return dynamic_cast<FormAccessible*>(QAccessible::queryAccessibleInterface(&widget));
}

QAccessibleInterface* makeInterface(const QString&, QObject* object) {
    if (auto* widget = qobject_cast<FormWidget*>(object))
        return new FormAccessible(*widget);
    return nullptr;
}

} // namespace

// ---- Installing and announcing ---------------------------------------------------------

void install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

void announceChanges(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceChanges();
}

void announceStatus(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceStatus();
}

void announceFocus(FormWidget& widget) {
    if (FormAccessible* root = rootOf(widget))
        root->announceFocus();
}

} // namespace ddl::accessibility
