#pragma once

// The form's own side: the state behind the public Form and the routines that its objects
// share. Only the host's form files include this header.
//
// Each section is defined in the file named beside it:
//   tree and names ............................... FormTree.cpp
//   methods, events and default handling ......... FormEvents.cpp
//   operations: queued input, posted actions,
//     coalesced redraws, boxes, the status line .. FormOperations.cpp
//   focus and pages .............................. FormFocus.cpp
//   lists ........................................ FormLists.cpp
//   editing and the clipboard .................... FormEditing.cpp
//   the pointer and buttons held down ............ FormPointer.cpp
//   the account of each action ................... ActionRecorder.cpp (internal/ActionRecorder.h)

#include "host/form/ActionLog.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/form/internal/ActionRecorder.h"
#include "host/text/TemporaryChange.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace ddl {

class DataServices;

class FormCore {
public:
    FormCore(Form& form, DataServices& data);
    ~FormCore();
    FormCore(const FormCore&) = delete;
    FormCore& operator=(const FormCore&) = delete;

    Form& form() const { return m_form; }
    DataServices& data() const { return m_data; }
    FormView* view() const { return m_view; }
    void setView(FormView* view) { m_view = view; }
    // The form an object stands on, or nullptr: for the objects' own operations, which record
    // themselves when a method calls them.
    static FormCore* coreOf(const UIObject& object) { return object.m_core; }

    ActionLog& log() { return m_log; }
    ActionRecorder& recorder() { return m_recorder; }
    // An object's name for the account, "" for none.
    static std::string_view nameOf(const UIObject* object) {
        return object ? std::string_view(object->name()) : std::string_view();
    }

    // ---- Tree and names ----------------------------------------------------------------

    // Adds `child` (and what it holds) under `container`, giving a nameless child the next
    // default name. A HostError when the name is taken or the child cannot stand there.
    UIObject& add(UIObject& container, std::unique_ptr<UIObject> child);
    UIObject* find(std::string_view name) const;
    std::vector<Page*> pages() const;
    // create(FieldTool, …): a hidden field with the next default name, noted in the running
    // method so that a failure takes it down again.
    Field& create(int x, int y, int width, int height, Page& container);
    // Takes the field off the form. While an operation runs it stays alive (someone up the
    // stack may hold it) and counts as deleted; it goes when the operation ends.
    void deleteField(Field& field);
    bool isDeleted(const UIObject* object) const { return m_deleted.contains(object); }

    // ---- Methods, events and default handling ------------------------------------------

    struct Methods {
        Method open;
        Method pushButton;
        KeyMethod keyChar;
        MoveMethod arrive;
        MoveMethod depart;
        MoveMethod canDepart;
    };
    Methods& methodsFor(const UIObject& object) { return m_methods[&object]; }
    const Methods* methodsOf(const UIObject& object) const;

    // Runs `method` (which may be empty) for `event`, then the default unless the method ran
    // it or disabled it; at the outermost method, the actions that methods posted.
    template <class E, class M> void raise(E& event, const M& method);
    // The event's entry in the account, which stands over what its method and its default
    // handling do until the scope ends; the event reports doDefault and disableDefault to it.
    ActionRecorder::Scope recordEvent(Event& event, bool methodRuns, std::string_view text = {});
    // Reports the method to the view and runs it. A HostError ends it: the host takes down
    // what it built (fields it created, tables it added to the data model, a redraw hold it
    // set), then shows the error, and the form goes on.
    void runMethod(UIObject& object, EventKind kind, const std::function<void()>& call);
    // After an event and its default: at the outermost method, what methods posted.
    void afterEvent();
    // Form::requestStop: the methods under way fail at their next operation.
    bool requestStop();

    // One default handling per event kind: what the host does when no method takes its place.
    void defaultOpen();
    void defaultPushButton(Button& button);
    void defaultKeyChar(Field& field, std::string_view character);
    void defaultArrive(Field& field);
    void defaultDepart(Field& field);
    void defaultCanDepart(Field& field);

    // ---- Operations --------------------------------------------------------------------

    // Runs `body` as one host operation; when the outermost one ends, the waiting input runs,
    // deleted objects go, and one redraw shows the result. An error reaches the caller; what
    // waited behind the failed operation still runs.
    template <class Body> auto operation(Body&& body) -> decltype(body());
    // Runs `body` now, or queues it when an operation is under way (its errors then become
    // boxes titled "Error", as nobody waits for them). True when it ran now.
    bool input(std::function<void()> body);
    bool busy() const { return m_busy > 0; }

    void post(Field& field, FieldAction action);
    void carryOut(Field& field, FieldAction action);

    // Something drawn changed (`changed`, or anything for nullptr): one redraw follows when the
    // outermost operation ends, or at once outside one, unless redraws are held.
    void requestRedraw(const UIObject* changed = nullptr);
    void delayScreenUpdates(Hold hold);
    bool redrawsHeld() const { return m_hold; }
    void showBox(std::string_view title, std::string_view text, BoxKind kind);
    void message(std::string_view text);
    const std::string& status() const { return m_status; }

    // ---- Focus and pages ---------------------------------------------------------------

    // The focused field or button, or nullptr.
    UIObject* focus() const { return m_focus; }
    // The focused object when it is a field.
    Field* focusedField() const;
    Page* shownPage() const { return m_shown; }
    bool onShownPage(const UIObject& object) const;
    // Moves focus to `target`, a field or a button (nullptr: no object): a focused field's
    // canDepart and depart, then a field's arrive. False when refused.
    bool moveFocus(UIObject* target);
    // The same, to open the field's list straight after (a click on its arrow).
    bool moveFocusToOpen(Field& target);
    // Page::moveTo: the focused field departs first; a refusal keeps the shown page.
    bool moveToPage(Page& page);
    void showPage(Page& page);
    // Tab (+1) and Shift+Tab (-1) through the fields and buttons of the shown page.
    void tabStep(int step);
    Field& focusedOrFail(const char* operation) const;
    void requireShown(const UIObject& object, const char* operation) const;

    // ---- Lists -------------------------------------------------------------------------

    // The one list that is dropped down, if any.
    List* openList() const { return m_openList; }
    void openList(List& list);
    // action(EditDropDownList): a list opened for a field other than the focused one takes
    // focus there first (a refusal keeps focus, and the list opens all the same).
    void dropDownFor(Field& field);
    // How a list closes: keeping its current item (an item chosen, focus gone), or putting
    // back the item that was current when the user first saw it open (Escape).
    enum class Closing { Keep, Restore };
    void closeList(Closing closing = Closing::Keep);
    // The keys of an open list.
    static bool isListKey(Key key);
    // Items `first` to `last` (from 1) of `list` changed, were added or were dropped.
    void listItemsChanged(List& list, std::int64_t first, std::int64_t last);
    void listKey(List& list, Key key);
    // The list's selection goes to the first item that begins with the field's text.
    void followSelection(Field& field);
    void pick(std::int64_t item);

    // ---- Editing -----------------------------------------------------------------------

    // One typed character: keyChar, then the default.
    void typeChar(Field& field, std::string_view character);
    // AltDown, F4 and the editing keys, for the focused field.
    void fieldKey(Field& field, Key key);
    // A key down and up, routed to the open list, the focused field or the focused button.
    void keyDown(Key key);
    void keyUp(Key key);
    void keyboardLost();
    // A press of `button`: its pushButton method, then the default.
    void pushButton(Button& button);

    // ---- The pointer and buttons held down ---------------------------------------------

    Button* buttonDown() const { return m_held && m_heldOver ? m_held : nullptr; }
    void mouseDown(const PointerAt& at, Clicks clicks, Extend extend);
    void mouseMove(const PointerAt& at);
    void mouseUp(const PointerAt& at);

private:
    // What a running method changed in the form's structure, so that a failure can undo it.
    struct MethodRun {
        const UIObject* object = nullptr;
        EventKind kind = EventKind::PushButton;
        std::vector<std::pair<Field*, std::string>> created;
        std::vector<std::string> tablesBefore;
        bool heldBefore = false;
    };
    class RunScope;
    void undo(const MethodRun& run);
    void endOfRun();

    static std::string nameKey(std::string_view name);
    void registerNames(UIObject& object);
    void unregisterNames(UIObject& object);

    void settle();
    void carryOutPosted();
    // At the end of an operation, unless the user has browsed the open list, the item current
    // now is the one that Escape puts back.
    void noteRestorePoint();
    void flushRedraw();
    bool departFocus();
    // No object has focus any more, and the view is told.
    void dropFocus();
    // Lets go of a button held down, pressing nothing.
    void releaseHeld();
    // What the pointer at `at` acts on: a button, a list's arrow, a field, or nothing (the
    // bare page, or off the page).
    UIObject* pointerTarget(const PointerAt& at, const char* operation) const;
    void pressInField(Field& field, const PointerAt& at, Clicks clicks, Extend extend);

    Form& m_form;
    DataServices& m_data;
    FormView* m_view = nullptr;
    ActionLog m_log;
    ActionRecorder m_recorder{m_log, m_data};

    // Tree and names. Keyed by the upper-case name, so that lookups ignore case.
    std::unordered_map<std::string, UIObject*> m_names;
    // The highest number of a default name ("#BUTTON99" counts 99); create() goes one past it.
    std::int64_t m_highestDefaultNumber = 0;
    // Deleted during an operation; kept alive until it ends.
    std::vector<std::unique_ptr<UIObject>> m_graveyard;
    std::unordered_set<const UIObject*> m_deleted;

    // Methods, and the runs under way, innermost last.
    std::unordered_map<const UIObject*, Methods> m_methods;
    int m_methodDepth = 0;
    std::vector<MethodRun*> m_runs;
    // A stop ends every method under way; the user asked once and is told once.
    bool m_stopShown = false;

    // Operations. Input that arrives while one is under way waits, so that one method runs
    // at a time.
    int m_busy = 0;
    std::deque<std::function<void()>> m_pendingInput;
    std::vector<std::pair<Field*, FieldAction>> m_posted;
    bool m_dirty = false;
    // The object last reported changed since the last redraw, so that a method that writes a
    // list a million times tells the view once.
    const UIObject* m_lastReported = nullptr;
    bool m_reportedAll = false;
    bool m_hold = false;
    // The hold was set during an operation, so it ends with the operation at the latest.
    bool m_holdFromOperation = false;
    std::string m_status;

    // Focus, pages, lists.
    bool m_arrivingToOpen = false;
    Page* m_shown = nullptr;
    UIObject* m_focus = nullptr;
    // A move of focus is under way: a list opened meanwhile does not move focus again.
    bool m_movingFocus = false;
    List* m_openList = nullptr;
    // The item Escape puts back in the open list, and whether the user has browsed it (moved
    // its current item with the list keys) since it opened, since a method last ran and since
    // its field's text last changed.
    std::int64_t m_restoreSelection = 0;
    bool m_browsed = false;

    // A button held down, by the mouse or by Space, and whether the pointer is over it (the
    // button is drawn pressed in only then; Space holds it over).
    enum class HeldBy { Mouse, Space };
    Button* m_held = nullptr;
    HeldBy m_heldBy = HeldBy::Mouse;
    bool m_heldOver = false;
    // The focused field whose text the mouse is selecting by dragging.
    Field* m_dragging = nullptr;
};

template <class E, class M> void FormCore::raise(E& event, const M& method) {
    {
        const ActionRecorder::Scope recorded = recordEvent(event, static_cast<bool>(method));
        if (method) {
            M call = method; // a copy: the method may replace or delete what it was attached to
            runMethod(event.self(), event.kind(), [&] { call(m_form, event); });
        }
        event.finish();
    }
    afterEvent();
}

template <class Body> auto FormCore::operation(Body&& body) -> decltype(body()) {
    // The outermost operation settles once its body is over, whether it returned or threw.
    const auto end = [this] {
        if (m_busy == 0)
            settle();
    };
    if constexpr (std::is_void_v<decltype(body())>) {
        try {
            const TemporaryChange busy(m_busy, m_busy + 1);
            body();
        } catch (...) {
            end();
            throw;
        }
        end();
    } else {
        auto result = [&] {
            try {
                const TemporaryChange busy(m_busy, m_busy + 1);
                return body();
            } catch (...) {
                end();
                throw;
            }
        }();
        end();
        return result;
    }
}

} // namespace ddl
