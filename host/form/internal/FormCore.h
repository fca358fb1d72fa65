#pragma once

// The form's own side: the state behind the public Form and the routines that its objects
// share. Only the host's form files include this header.
//
// Each section is defined in the file named beside it:
//   tree and names ............................... FormTree.cpp
//   methods, events and default handling ......... FormEvents.cpp
//   operations: queued input, posted actions,
//     coalesced redraws, boxes, the status line,
//     facts told to the account and the view .... FormOperations.cpp
//   keys and typed characters .................... FormEditing.cpp
//   the account of each action ................... ActionRecorder.cpp (internal/ActionRecorder.h)
//
// Three pieces of state have owners of their own, which alone write them; the others tell them
// what happened through their named inputs:
//   focus and the shown page ..................... Focus (internal/Focus.h, FormFocus.cpp)
//   the open list and what Escape puts back ...... OpenList (internal/OpenList.h, FormLists.cpp)
//   the pointer: a button held down, a drag ...... Pointer (internal/Pointer.h, FormPointer.cpp)

#include "host/form/ActionLog.h"
#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/FormView.h"
#include "host/form/Object.h"
#include "host/form/internal/ActionRecorder.h"
#include "host/form/internal/Focus.h"
#include "host/form/internal/OpenList.h"
#include "host/form/internal/Pointer.h"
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
    static FormCore* coreOf(const UIObject& object) { return object.formCore(FormPass()); }
    // The field's text editor, for the key handling and the pointer, which then ask for the
    // redraw.
    static FieldEditor& editorOf(Field& field) { return field.editor(FormPass()); }

    Focus& focusOwner() { return m_focus; }
    const Focus& focusOwner() const { return m_focus; }
    OpenList& lists() { return m_openList; }
    const OpenList& lists() const { return m_openList; }
    Pointer& pointer() { return m_pointer; }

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
    // Facts that the account and the view both hear, told to both: a departure refused, a
    // field created at run time, a field deleted.
    void refused(Field& field);
    void created(Field& field);
    void deleted(const std::string& name);
    void message(std::string_view text);
    const std::string& status() const { return m_status; }

    // ---- Focus, the open list, the pointer (read here, written by their owners) --------

    UIObject* focus() const { return m_focus.object(); }
    Field* focusedField() const { return m_focus.field(); }
    Page* shownPage() const { return m_focus.shownPage(); }
    bool onShownPage(const UIObject& object) const { return m_focus.onShown(object); }
    void requireShown(const UIObject& object, const char* operation) const {
        m_focus.requireShown(object, operation);
    }
    Field& focusedOrFail(const char* operation) const { return m_focus.fieldOrFail(operation); }
    bool moveFocus(UIObject* target) { return m_focus.move(target); }
    bool moveToPage(Page& page);
    void showPage(Page& page) { m_focus.showPage(page); }
    List* openList() const { return m_openList.list(); }
    // action(EditDropDownList): a list opened for a field other than the focused one takes
    // focus there first (a refusal keeps focus, and the list opens all the same).
    void dropDownFor(Field& field);
    // Items `first` to `last` (from 1) of `list` changed, were added or were dropped.
    void listItemsChanged(List& list, std::int64_t first, std::int64_t last);
    // The list's selection goes to the first item that begins with the field's text.
    void followSelection(Field& field);
    Button* buttonDown() const { return m_pointer.buttonDown(); }

    // ---- Editing -----------------------------------------------------------------------

    // One typed character: keyChar, then the default.
    void typeChar(Field& field, std::string_view character);
    // AltDown, F4 and the editing keys, for the focused field.
    void fieldKey(Field& field, Key key);
    // Which object takes a key: Tab and Shift+Tab move focus; an open list takes its keys;
    // a focused button takes Enter and Space, and nothing else; the focused field the rest
    // (Field with no object: none has focus). The window's question whether the host takes a
    // key, and the key's delivery, both ask here.
    struct KeyRoute {
        enum class To { Focus, List, Button, Field, Nobody };
        To to;
        UIObject* object; // the object the account names
    };
    KeyRoute routeKey(Key key) const;
    // Whether a key goes where routeKey sends it: a press always, and the route becomes the
    // one its repeats must share; a repeat only along that route, and never to a button.
    bool reaches(const KeyRoute& route, Repeat repeat);
    // A key down and up, where routeKey sends it.
    void keyDown(Key key, Repeat repeat);
    void keyUp(Key key);
    void keyboardLost();
    // A press of `button`: its pushButton method, then the default.
    void pushButton(Button& button);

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
    void flushRedraw();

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

    // Where the last key that went down went, for its repeats.
    KeyRoute m_pressedRoute{KeyRoute::To::Nobody, nullptr};

    // The owners of focus, the open list and the pointer.
    Focus m_focus{*this};
    OpenList m_openList{*this};
    Pointer m_pointer{*this};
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
