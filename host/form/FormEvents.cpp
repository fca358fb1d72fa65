// Methods and events: attaching methods to objects, running them (and taking down what a
// failed one built), the default handling of each event kind, and the two events that need
// nothing else: the form's open and a button's press.

#include "host/form/internal/FormCore.h"

#include "host/data/DataModel.h"
#include "host/data/DataServices.h"
#include "host/form/FormView.h"
#include "host/text/HostError.h"

#include <algorithm>

namespace ddl {

// ---- Attaching methods -----------------------------------------------------------------

void Form::onOpen(Method method) {
    core().methodsFor(*this).open = std::move(method);
}
void Form::onPushButton(std::string_view name, Method method) {
    core().methodsFor(button(name)).pushButton = std::move(method);
}
void Form::onKeyChar(std::string_view name, KeyMethod method) {
    core().methodsFor(field(name)).keyChar = std::move(method);
}
void Form::onArrive(std::string_view name, MoveMethod method) {
    core().methodsFor(field(name)).arrive = std::move(method);
}
void Form::onDepart(std::string_view name, MoveMethod method) {
    core().methodsFor(field(name)).depart = std::move(method);
}
void Form::onCanDepart(std::string_view name, MoveMethod method) {
    core().methodsFor(field(name)).canDepart = std::move(method);
}

const FormCore::Methods* FormCore::methodsOf(const UIObject& object) const {
    auto found = m_methods.find(&object);
    return found == m_methods.end() ? nullptr : &found->second;
}

// ---- Running methods -------------------------------------------------------------------

// Marks a method as running for as long as it runs, innermost last.
class FormCore::RunScope {
public:
    RunScope(FormCore& core, MethodRun& run) : m_core(core) {
        m_core.m_runs.push_back(&run);
        ++m_core.m_methodDepth;
    }
    ~RunScope() {
        m_core.m_runs.pop_back();
        --m_core.m_methodDepth;
    }
    RunScope(const RunScope&) = delete;
    RunScope& operator=(const RunScope&) = delete;

private:
    FormCore& m_core;
};

ActionRecorder::Scope FormCore::recordEvent(Event& event, bool methodRuns, std::string_view text) {
    event.raisedBy(this, FormPass());
    return m_recorder.event(eventName(event.kind()), event.self().name(), text, methodRuns);
}

void FormCore::runMethod(UIObject& object, EventKind kind, const std::function<void()>& call) {
    if (m_view)
        m_view->eventRun(object, eventName(kind));
    // What a method does to the open list stands: Escape goes back no further than that.
    m_openList.methodRan();
    MethodRun run;
    run.object = &object;
    run.kind = kind;
    run.tablesBefore = m_data.dataModel().tables();
    run.heldBefore = m_hold;
    try {
        RunScope scope(*this, run);
        const ActionRecorder::Scope running = m_recorder.method();
        call();
    } catch (const HostError& error) {
        // The error ends the method, not the form: the form's structure goes back to how the
        // method found it, then the user sees the error and goes on.
        undo(run);
        const bool stopped = m_recorder.stopRequested() && error.reason() == ActionRecorder::stoppedByTheUser;
        // A stop is what the user asked for, not a fault: it is told, not shown as an error.
        if (!stopped)
            showBox("Error", error.what(), BoxKind::Error);
        else if (!m_stopShown)
            showBox("Stopped", error.what(), BoxKind::Information);
        m_stopShown = m_stopShown || stopped;
        endOfRun();
        return;
    }
    // A method run from inside another (a move of focus, say) built on behalf of its caller.
    if (!m_runs.empty()) {
        auto& outer = m_runs.back()->created;
        outer.insert(outer.end(), run.created.begin(), run.created.end());
    }
    endOfRun();
}

void FormCore::endOfRun() {
    // With the outermost method ends a stop the user asked for: what runs after it (the default
    // handling, posted actions, the next input) runs as usual.
    if (m_runs.empty()) {
        m_recorder.clearStop();
        m_stopShown = false;
    }
}

bool FormCore::requestStop() {
    if (m_runs.empty())
        return false;
    // Named for the method the user set going, which the stop ends with all it called.
    const MethodRun& first = *m_runs.front();
    return m_recorder.requestStop(std::string(eventName(first.kind)) + " of " + first.object->name());
}

bool Form::requestStop() {
    return core().requestStop();
}

void Form::checkIn() {
    core().recorder().checkIn();
}

void FormCore::undo(const MethodRun& run) {
    // Newest first, as the method would have taken them down. A field the method deleted
    // itself is gone already.
    for (auto it = run.created.rbegin(); it != run.created.rend(); ++it) {
        const auto& [field, name] = *it;
        if (!isDeleted(field) && find(name) == field)
            deleteField(*field);
    }
    DataModel& model = m_data.dataModel();
    for (const std::string& table : model.tables()) {
        if (std::find(run.tablesBefore.begin(), run.tablesBefore.end(), table) != run.tablesBefore.end())
            continue;
        try {
            model.dmRemoveTable(table);
        } catch (const HostError&) {
            // The error that ended the method is the one the user is shown.
        }
    }
    if (m_hold && !run.heldBefore)
        delayScreenUpdates(Hold::No);
}

void FormCore::afterEvent() {
    if (m_methodDepth == 0)
        carryOutPosted();
}

// ---- Default handling ------------------------------------------------------------------

// Opening has nothing left for a method to suppress: the objects are built before `open`
// and the first page is shown after it in any case.
void FormCore::defaultOpen() {}

// A press does all its work in the button's method; the host adds nothing.
void FormCore::defaultPushButton(Button& button) {
    (void)button;
}

// The character goes in at the caret, replacing selected text; in a drop-down field the list's
// selection follows the whole text.
void FormCore::defaultKeyChar(Field& field, std::string_view character) {
    editorOf(field).insert(character);
    requestRedraw(&field);
    followSelection(field);
}

// Focus comes to the field, with the caret after its text. The list's search is made now, so
// that the user's first key does not wait for it; but a user who asked to see the list (a
// click on its arrow) sees it at once, and the search is made at the first key.
void FormCore::defaultArrive(Field& field) {
    m_focus.arrived(field);
    FieldEditor& editor = editorOf(field);
    const std::size_t end = editor.text().size();
    editor.select(end, end);
    if (const List* own = field.list(); own && !m_focus.arrivingToOpen())
        own->prepareSearch();
    requestRedraw(&field);
}

// The field lets focus go and its open list closes.
void FormCore::defaultDepart(Field& field) {
    m_focus.departed(field);
}

// Leaving is allowed unless a method refuses it.
void FormCore::defaultCanDepart(Field& field) {
    (void)field;
}

// ---- Open and press --------------------------------------------------------------------

void Form::open() {
    core().operation([&] {
        const ActionRecorder::Scope action = core().recorder().action("open", name());
        Event event(EventKind::Open, *this, [this] { core().defaultOpen(); });
        event.setPreFilter(false);
        reportHostErrors(*this, [&] {
            const FormCore::Methods* own = core().methodsOf(*this);
            core().raise(event, own ? own->open : Method{});
        });
        if (Page* first = pages().empty() ? nullptr : pages().front())
            core().showPage(*first);
    });
}

void FormCore::pushButton(Button& pressed) {
    // Every way of pressing a button (a click, Enter, Space let go) is a press in the account.
    const ActionRecorder::Scope action = m_recorder.action("press", pressed.name());
    const Methods* own = methodsOf(pressed);
    Event event(EventKind::PushButton, pressed, [this, &pressed] { defaultPushButton(pressed); });
    raise(event, own ? own->pushButton : Method{});
}

void Form::click(std::string_view name) {
    core().input([this, name = std::string(name)] {
        Button& pressed = button(name);
        core().requireShown(pressed, "click");
        core().pushButton(pressed);
    });
}

} // namespace ddl
