#pragma once

// The form: its object tree, the methods attached to its objects, the host services that
// methods call (status line, information boxes, redraw hold, objects created at run time, the
// data services), and the user's input (clicks, focus moves, keys) routed through events.
//
// Sections: building and lookup; methods; services for methods; user input; state for views.

#include "host/form/Event.h"
#include "host/form/Key.h"
#include "host/form/Object.h"
#include "host/text/CallSite.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ddl {

class ActionLog;
class DataServices;
class FormCore;
class FormView;

enum class ObjectTool { FieldTool };
enum class Hold { No, Yes };

// Where the pointer is, as a view finds it: the name of the topmost object under it (an object
// of the shown page, the shown page itself over its bare ground, "" off the page), and the gap
// between characters (from 0) of the focused field's text that is nearest to it.
struct PointerAt {
    std::string object;
    std::int64_t character = 0;
};
enum class Clicks { Single, Double };
// Extend::Yes: Shift is held, and a press in the focused field extends its selection.
enum class Extend { No, Yes };
// Repeat::Yes: the key is held down and this is its auto-repeat, not a new press.
enum class Repeat { No, Yes };

class Form : public UIObject {
public:
    Form(std::string name, DataServices& data);
    ~Form() override;

    // ---- Building and lookup -----------------------------------------------------------

    // Adds a child built from the design (or at run time) to `container`; returns it.
    UIObject& add(UIObject& container, std::unique_ptr<UIObject> child);

    // Finds an object by name, case ignored; a name no object carries, or one of another kind,
    // is a HostError naming it.
    UIObject& object(std::string_view name) const;
    UIObject* find(std::string_view name) const; // nullptr when absent
    Field& field(std::string_view name) const;
    List& list(std::string_view name) const;
    Button& button(std::string_view name) const;
    Page& page(std::string_view name) const;
    Text& text(std::string_view name) const;
    std::vector<Page*> pages() const;

    // ---- Methods -----------------------------------------------------------------------

    void onOpen(Method method);
    void onPushButton(std::string_view button, Method method);
    void onKeyChar(std::string_view field, KeyMethod method);
    void onArrive(std::string_view field, MoveMethod method);
    void onDepart(std::string_view field, MoveMethod method);
    void onCanDepart(std::string_view field, MoveMethod method);

    // Runs the form's open method (not a pre-filter pass) and shows the first page.
    void open();

    // ---- Services for methods ----------------------------------------------------------
    // Each takes, last, the place in the caller's source that called it, for the account.

    DataServices& data() const;
    // Shorthands for the data services that methods call by these names.
    bool IsTable(std::string_view tableRef, CallSite where = CallSite::current()) const;
    void executeQBEString(std::string_view queryText, CallSite where = CallSite::current()) const;
    void dmAddTable(std::string_view tableRef, CallSite where = CallSite::current()) const;
    void dmRemoveTable(std::string_view tableRef, CallSite where = CallSite::current()) const;

    // message: the status line; "" clears it.
    void message(std::string_view text, CallSite where = CallSite::current());
    const std::string& status() const;
    // msgInfo: a modal information box.
    void msgInfo(std::string_view title, std::string_view text, CallSite where = CallSite::current());
    // A host error's box: titled "Error", shown as an error rather than as information.
    void showError(std::string_view text);
    // delayScreenUpdates: Yes holds redraws, No releases them.
    void delayScreenUpdates(Hold hold, CallSite where = CallSite::current());
    bool redrawsHeld() const;
    // create(FieldTool, x, y, w, h, page): a new hidden field with a default name.
    Field& create(ObjectTool tool, int x, int y, int width, int height, Page& container,
                  CallSite where = CallSite::current());

    // ---- User input --------------------------------------------------------------------
    // Like a user, these reach only objects of the shown page; a name that is not there is a
    // HostError. A method that fails with a HostError leaves the form's structure as it found
    // it (the fields it created are deleted, the tables it added to the data model removed,
    // a redraw hold it set released); then the error shows as a box titled "Error" and the
    // form goes on.
    //
    // Focus rests on a field or a button of the shown page, or on nothing. Tab and Shift+Tab
    // visit the page's fields and buttons in design order, the page's own buttons last; a
    // click on a button presses it and leaves focus where it was.

    void click(std::string_view button);    // press a button
    void clickInto(std::string_view field); // focus moves there (a refusal keeps it)
    void tab();
    void backTab();
    // Moves focus to `target` (nullptr: no field): canDepart, depart, arrive. False when refused.
    bool moveFocus(Field* target);
    // One character: keyChar, then the default.
    void typeChar(std::string_view character, Repeat repeat = Repeat::No);
    // One keystroke: keyDown, then keyUp.
    void key(Key key);
    // A key goes down: it does its work now, except Space on a focused button, which holds the
    // button down (drawn pressed in) until the key comes up and then presses it. A held key's
    // repeats (and a typed character's) go only to the object that its press went to, the
    // field, the open list or the focus order, and are dropped anywhere else: they never press
    // or hold a button, and never type into a field that focus moved to on the way.
    void keyDown(Key key, Repeat repeat = Repeat::No);
    void keyUp(Key key);
    // The view no longer gets the keyboard (a menu, a pane or another window took it): a
    // button held down by Space comes up without being pressed, since its key will come up
    // elsewhere. Focus stays where it was.
    void keyboardLost();
    // Whether `key` has somewhere to go now: the open list, or the focused field or button
    // (a button takes Space and Enter). A view sends the host only such keys and leaves the
    // others to its toolkit.
    bool takesKey(Key key) const;
    void dropDown(std::string_view field); // click the field's arrow
    void pick(std::int64_t item);          // click item N of the open list
    // Goes to the page `page`, as its page buttons do, from whichever page is shown: the
    // focused field departs first, and a refusal keeps the shown page.
    void showPage(std::string_view page);

    // Asks the method under way to stop, for a view that hears the user while a method runs
    // (an ActionLog observer): its next host operation fails with the HostError "stopped by
    // the user", before it runs, and so does the next one of each method it runs inside. Each
    // ends as a failed method ends (above); the user is shown the error once. What the methods
    // wrote into lists, fields and the status line stays. False when no method is under way,
    // or the account is off (the stop is looked for where the account records a method's
    // operations).
    bool requestStop();
    // For a method that works long between host operations (a loop of a script's own): the
    // observers hear the action's progress when it is time, and a stop asked for fails here
    // as at the next operation. Nothing happens outside a method.
    void checkIn();

    // The mouse's left button: down, moved while down, up. A button is pressed when the mouse
    // comes up over it after going down on it, and is drawn pressed in while the pointer is
    // over it in between. In the focused field a press puts the caret at the pointer (Shift:
    // extends the selection to it), a drag selects, a double press selects a word; a press
    // that brings focus to a field leaves the caret where arriving put it. A press on a
    // field's arrow opens its list, or closes it when open; one on the bare page closes the
    // open list. Either close puts back the item that was current when the list opened.
    void mouseDown(const PointerAt& at, Clicks clicks = Clicks::Single, Extend extend = Extend::No);
    void mouseMove(const PointerAt& at);
    void mouseUp(const PointerAt& at);

    // The clipboard is the view's; these are the focused field's side of it. selectedText is
    // what a copy takes ("" when nothing is selected or no field has focus); cut takes it and
    // removes it from the field. A paste is typing: each character of `text` is one keyChar
    // in turn, up to the first line break; other control characters are left out. With no
    // field focused, and then for text that is not UTF-8, it is a HostError and nothing is
    // typed.
    std::string selectedText() const;
    std::string cut();
    void paste(std::string_view text);

    // The inspector's edit: `property` of the object `name` (of any page) becomes `value`,
    // through the operation a method would call, as a user action "inspector" of its own in
    // the account (its text "list.selection = 7"). The properties: `visible` (any object;
    // true or false), `value` (a field), `caption` (a button's label, a text), and of a list
    // `list.selection`, `list.value` (the current item), `list.count`, `list.item.N` (item N's
    // text), `list.insert.N` (a new item N, those from N on moved down; N may be count + 1)
    // and `list.remove.N` (no value; the items after it move up). A text is one line of
    // UTF-8. An object without that property, or a value the setter refuses, is a HostError
    // naming the object, the property and why.
    void setProperty(std::string_view name, std::string_view property, std::string_view value);

    // ---- State for views ---------------------------------------------------------------

    Page& shownPage() const;
    // The field or button that has focus; nullptr for none.
    UIObject* focusedObject() const;
    // The focused object when it is a field.
    Field* focusedField() const;
    // The button drawn pressed in: held down by the mouse with the pointer over it, or by
    // Space. nullptr for none.
    Button* buttonDown() const;
    List* openList() const;
    void setView(FormView* view);
    FormView* view() const;
    // The host's account of every user action (ActionLog.h).
    ActionLog& actionLog() const;

private:
    // The form owns its side; every object on it, the form included, reaches it as core().
    std::unique_ptr<FormCore> m_ownCore;
};

// Runs `body` as a host operation from the user's side: a HostError becomes a box titled
// "Error" whose text names the operation and the reason, and the form goes on.
void reportHostErrors(Form& form, const std::function<void()>& body);

} // namespace ddl
