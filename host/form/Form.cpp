// The form's public face: construction, lookup by kind, the services that methods call and
// the state that views read. The work behind them is the FormCore's, one file per concern
// (see internal/FormCore.h); the user's input is defined with the concern it belongs to.

#include "host/form/Form.h"

#include "host/data/DataServices.h"
#include "host/form/internal/FormCore.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

namespace ddl {

// The core receives a reference to a form whose constructor is still running: the UIObject base
// with its kind and name is complete by then, but m_ownCore is not yet set.
Form::Form(std::string name, DataServices& data)
    : UIObject(ObjectKind::Form, std::move(name)), m_ownCore(std::make_unique<FormCore>(*this, data)) {}

// Defined here because Form.h only declares FormCore, and the unique_ptr needs the complete type
// to delete it.
Form::~Form() = default;

// ---- Building and lookup ---------------------------------------------------------------

UIObject& Form::add(UIObject& container, std::unique_ptr<UIObject> child) {
    return core().add(container, std::move(child));
}

UIObject* Form::find(std::string_view name) const {
    return core().find(name);
}

UIObject& Form::object(std::string_view name) const {
    // For callers that cannot go on without the object: absence becomes a HostError here, while
    // find leaves the nullptr to its caller.
    if (UIObject* found = find(name))
        return *found;
    throw HostError("object", "no object is named " + inQuotes(name));
}

namespace {

// Shared by the lookups that return one kind of object. `operation` is the name of the calling
// lookup, so the error tells which one failed. An absent name and a name of another kind give
// different messages.
template <class T>
T& typedObject(const Form& form, std::string_view name, ObjectKind kind, const char* operation) {
    UIObject* found = form.find(name);
    if (!found)
        throw HostError(operation, "no object is named " + inQuotes(name));
    // This test is what makes the static_cast below valid, since the cast itself checks nothing at
    // run time. Asking button() for a name that a field carries ends here. The message quotes the
    // object's own name, which may differ in case from the one asked for.
    if (found->kind() != kind)
        throw HostError(operation, inQuotes(found->name()) + " is a " + std::string(kindName(found->kind())) +
                                       ", not a " + std::string(kindName(kind)));
    return static_cast<T&>(*found);
}

} // namespace

Field& Form::field(std::string_view name) const {
    return typedObject<Field>(*this, name, ObjectKind::Field, "field");
}
List& Form::list(std::string_view name) const {
    return typedObject<List>(*this, name, ObjectKind::List, "list");
}
Button& Form::button(std::string_view name) const {
    return typedObject<Button>(*this, name, ObjectKind::Button, "button");
}
Page& Form::page(std::string_view name) const {
    return typedObject<Page>(*this, name, ObjectKind::Page, "page");
}
Text& Form::text(std::string_view name) const {
    return typedObject<Text>(*this, name, ObjectKind::Text, "text");
}

std::vector<Page*> Form::pages() const {
    return core().pages();
}

// ---- Services for methods --------------------------------------------------------------

DataServices& Form::data() const {
    return core().data();
}
namespace {

// The account's entry for a form service that a method called; none for the host's own calls.
ActionRecorder::Scope recorded(const Form& form, std::string_view operation, std::string_view text,
                               const CallSite& where, std::string_view detail = {}) {
    // No core, or a recorder that takes no operation now, gives an empty Scope, and the caller
    // goes on with its work unrecorded.
    FormCore* core = FormCore::coreOf(form);
    if (!core || !core->recorder().takesOperation())
        return {};
    return core->recorder().operation(operation, form.name(), text, std::nullopt, where, detail);
}

} // namespace

bool Form::IsTable(std::string_view tableRef, CallSite where) const {
    // The entry is made before the work in each of these services. A requested stop is looked for
    // where the account records an operation, so recording afterwards would let the operation run
    // before the stop took effect. The Scope is a named local and therefore lasts until the
    // service returns.
    const ActionRecorder::Scope operation = recorded(*this, "IsTable", tableRef, where);
    return data().IsTable(tableRef);
}
void Form::executeQBEString(std::string_view queryText, CallSite where) const {
    const ActionRecorder::Scope operation = recorded(*this, "executeQBEString", queryText, where);
    data().executeQBEString(queryText);
}
void Form::dmAddTable(std::string_view tableRef, CallSite where) const {
    const ActionRecorder::Scope operation = recorded(*this, "dmAddTable", tableRef, where);
    // Table changes go to the data model, one step further than IsTable and executeQBEString,
    // which the data services answer themselves.
    data().dataModel().dmAddTable(tableRef);
}
void Form::dmRemoveTable(std::string_view tableRef, CallSite where) const {
    const ActionRecorder::Scope operation = recorded(*this, "dmRemoveTable", tableRef, where);
    data().dataModel().dmRemoveTable(tableRef);
}

void Form::message(std::string_view text, CallSite where) {
    const ActionRecorder::Scope operation = recorded(*this, "message", text, where);
    core().message(text);
}
const std::string& Form::status() const {
    return core().status();
}

void Form::msgInfo(std::string_view title, std::string_view text, CallSite where) {
    // The title is recorded as the operation's text and the body as its detail. The entry stays
    // open while showBox runs.
    const ActionRecorder::Scope operation = recorded(*this, "msgInfo", title, where, text);
    core().showBox(title, text, BoxKind::Information);
}
// Takes no call site and records no operation, unlike msgInfo: reportHostErrors calls it from the
// host's side, after a method or a user action has failed.
void Form::showError(std::string_view text) {
    core().showBox("Error", text, BoxKind::Error);
}

void Form::delayScreenUpdates(Hold hold, CallSite where) {
    // The account gets the argument as the word a method would write, "Yes" or "No".
    const ActionRecorder::Scope operation =
        recorded(*this, "delayScreenUpdates", hold == Hold::Yes ? "Yes" : "No", where);
    core().delayScreenUpdates(hold);
}
bool Form::redrawsHeld() const {
    return core().redrawsHeld();
}

Field& Form::create(ObjectTool tool, int x, int y, int width, int height, Page& container, CallSite where) {
    (void)tool; // FieldTool is the only tool
    // Only the container's name goes into the entry; the position and size are passed to the core
    // alone.
    const ActionRecorder::Scope operation = recorded(*this, "create", container.name(), where);
    return core().create(x, y, width, height, container);
}

// ---- State for views -------------------------------------------------------------------

Page& Form::shownPage() const {
    // The return type is a reference, so a form without pages has to throw. The other getters
    // below that look up an object return a pointer and can answer nullptr.
    if (Page* shown = core().shownPage())
        return *shown;
    throw HostError("shownPage", "the form " + name() + " has no pages");
}
UIObject* Form::focusedObject() const {
    return core().focus();
}
Field* Form::focusedField() const {
    return core().focusedField();
}
Button* Form::buttonDown() const {
    return core().buttonDown();
}
List* Form::openList() const {
    return core().openList();
}
void Form::setView(FormView* view) {
    core().setView(view);
}
FormView* Form::view() const {
    return core().view();
}
ActionLog& Form::actionLog() const {
    return core().log();
}

// Only a HostError is turned into a box; any other exception passes through to the caller. Nothing
// that `body` did before it threw is undone here, and the rest of `body` is skipped.
void reportHostErrors(Form& form, const std::function<void()>& body) {
    try {
        body();
    } catch (const HostError& error) {
        form.showError(error.what());
    }
}

} // namespace ddl
