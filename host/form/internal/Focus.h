#pragma once

// Focus and the shown page: which object has focus, which page the user sees, and the moves
// between them with their canDepart, depart and arrive. This class alone writes that state;
// the rest of the form reads it and tells it what happened through the inputs below.

#include <cstdint>

namespace ddl {

class FormCore;
class UIObject;
class Field;
class Page;

class Focus {
public:
    explicit Focus(FormCore& core) : m_core(core) {}
    Focus(const Focus&) = delete;
    Focus& operator=(const Focus&) = delete;

    // The focused field or button, or nullptr; the focused object when it is a field.
    UIObject* object() const { return m_object; }
    Field* field() const;
    Field& fieldOrFail(const char* operation) const;
    Page* shownPage() const { return m_shown; }
    // On the shown page, visible all the way up, and not deleted: the user reaches it.
    bool onShown(const UIObject& object) const;
    void requireShown(const UIObject& object, const char* operation) const;
    // A move of focus is under way (a list opened meanwhile does not move focus again), and
    // whether it is to open the field's list straight after (a click on its arrow).
    bool moving() const { return m_moving; }
    bool arrivingToOpen() const { return m_arrivingToOpen; }

    // Moves focus to `target`, a field or a button (nullptr: no object): a focused field's
    // canDepart and depart, then a field's arrive. False when refused.
    bool move(UIObject* target);
    // The same, to open the field's list straight after.
    bool moveToOpen(Field& target);
    // The focused field departs; false when it refused. The view is told of no focus.
    bool leave();
    // Tab (+1) and Shift+Tab (-1) through the fields and buttons of the shown page.
    void tabStep(int step);
    // Shows `page`: no object has focus, and a list open elsewhere closes.
    void showPage(Page& page);

    // Inputs. A field's arrive default has run: it has focus. A depart default has run: the
    // field lets focus go. A page was added to a form that shows none. A field is being
    // deleted.
    void arrived(Field& field);
    void departed(Field& field);
    void pageAdded(Page& page);
    void fieldDeleted(Field& field);

private:
    bool depart();
    // No object has focus any more, and the view is told.
    void drop();

    FormCore& m_core;
    Page* m_shown = nullptr;
    UIObject* m_object = nullptr;
    bool m_moving = false;
    bool m_arrivingToOpen = false;
};

} // namespace ddl
