// The form: building and lookup, the running of methods and of the default handling of each
// event, the services that methods call, and the user's input.
//
// Sections: text positions; names; building and lookup; methods and events; default
// handling; posted actions, queued input and redraws; focus, pages and lists; text editing;
// services for methods; user input.

#include "host/form/Form.h"

#include "host/data/DataServices.h"
#include "host/form/FormImpl.h"
#include "host/form/FormView.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace ddl {

// ---- Text positions --------------------------------------------------------------------

namespace {

bool isContinuation(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

// True when `text` is exactly one well-formed UTF-8 character that a user can type. Overlong
// forms, UTF-16 surrogates and numbers beyond U+10FFFF are not characters: letting them into a
// field would hand broken text to every comparison and to the window.
bool isOneTypedCharacter(std::string_view text) {
    const std::size_t length = characterLength(text);
    if (length == 0 || text.size() != length)
        return false;
    // Control characters arrive as keys (Enter, Tab, Backspace), never as typed text.
    const auto lead = static_cast<unsigned char>(text[0]);
    return !(length == 1 && (lead < 0x20 || lead == 0x7F));
}

} // namespace

std::int64_t characterCount(std::string_view text) {
    return static_cast<std::int64_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return !isContinuation(c); }));
}

std::size_t byteOffset(std::string_view text, std::int64_t characters) {
    std::int64_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (isContinuation(text[i]))
            continue;
        if (seen == characters)
            return i;
        ++seen;
    }
    return text.size();
}

// ---- Names -----------------------------------------------------------------------------

std::string Form::Impl::nameKey(std::string_view name) {
    return upper(name);
}

namespace {

// "#BUTTON99" gives 99; a name of one's own gives nothing.
std::optional<std::int64_t> defaultNameNumber(std::string_view name) {
    if (name.size() < 3 || name.front() != '#')
        return std::nullopt;
    std::size_t i = 1;
    while (i < name.size() && name[i] >= 'A' && name[i] <= 'Z')
        ++i;
    if (i == 1 || i == name.size())
        return std::nullopt;
    std::int64_t number = 0;
    const auto [end, error] = std::from_chars(name.data() + i, name.data() + name.size(), number);
    if (error != std::errc() || end != name.data() + name.size())
        return std::nullopt;
    return number;
}

void collect(UIObject& object, std::vector<UIObject*>& into) {
    into.push_back(&object);
    for (const auto& child : object.children())
        collect(*child, into);
}

} // namespace

void Form::Impl::registerNames(UIObject& object) {
    std::vector<UIObject*> subtree;
    collect(object, subtree);
    std::vector<std::string> keys;
    for (UIObject* each : subtree) {
        std::string key = nameKey(each->name());
        if (names.contains(key) || std::find(keys.begin(), keys.end(), key) != keys.end())
            throw HostError("add", "an object named \"" + each->name() + "\" is already on the form");
        keys.push_back(std::move(key));
    }
    for (std::size_t i = 0; i < subtree.size(); ++i) {
        names.emplace(std::move(keys[i]), subtree[i]);
        if (auto number = defaultNameNumber(subtree[i]->name()))
            highestDefaultNumber = std::max(highestDefaultNumber, *number);
    }
}

void Form::Impl::unregisterNames(UIObject& object) {
    std::vector<UIObject*> subtree;
    collect(object, subtree);
    for (UIObject* each : subtree) {
        auto found = names.find(nameKey(each->name()));
        if (found != names.end() && found->second == each)
            names.erase(found);
        methods.erase(each);
    }
}

// ---- Building and lookup ---------------------------------------------------------------

Form::Form(std::string name, DataServices& data)
    : UIObject(ObjectKind::Form, std::move(name)), m_data(data), m_impl(std::make_unique<Impl>(*this)) {
    m_form = this;
    m_impl->names.emplace(Impl::nameKey(this->name()), this);
}

Form::~Form() = default;

UIObject& Form::add(UIObject& container, std::unique_ptr<UIObject> child) {
    if (!child)
        throw HostError("add", "no object given");
    if (container.m_form != this || m_impl->isDeleted(&container))
        throw HostError("add", container.name() + " is not on the form " + name());
    const ObjectKind kind = child->kind();
    const ObjectKind into = container.kind();
    if (kind == ObjectKind::Form)
        throw HostError("add", "the form " + child->name() + " cannot stand in another object");
    if ((kind == ObjectKind::Page) != (into == ObjectKind::Form))
        throw HostError("add", std::string(kindName(kind)) + " " + child->name() + " cannot stand in " +
                                   std::string(kindName(into)) + " " + container.name() +
                                   ": the form holds pages, and pages stand only on the form");
    if (kind == ObjectKind::List) {
        if (into != ObjectKind::Field)
            throw HostError("add", "the list " + child->name() + " must stand in a field, not in " +
                                       container.name());
        if (static_cast<Field&>(container).list())
            throw HostError("add", "the field " + container.name() + " already holds a list");
    }
    if (child->name().empty()) {
        child->m_name = "#" + upper(kindName(kind)) + std::to_string(m_impl->highestDefaultNumber + 1);
    }
    m_impl->registerNames(*child);

    std::vector<UIObject*> subtree;
    collect(*child, subtree);
    for (UIObject* each : subtree)
        each->m_form = this;
    child->m_parent = &container;
    UIObject& added = *child;
    container.m_children.push_back(std::move(child));
    if (added.kind() == ObjectKind::Page && !m_impl->shown)
        m_impl->shown = static_cast<Page*>(&added);
    m_impl->requestRedraw();
    return added;
}

UIObject* Form::find(std::string_view name) const {
    auto found = m_impl->names.find(Impl::nameKey(name));
    return found == m_impl->names.end() ? nullptr : found->second;
}

UIObject& Form::object(std::string_view name) const {
    if (UIObject* found = find(name))
        return *found;
    throw HostError("object", "no object is named \"" + std::string(name) + "\"");
}

namespace {

template <class T>
T& typedObject(const Form& form, std::string_view name, ObjectKind kind, const char* operation) {
    UIObject* found = form.find(name);
    if (!found)
        throw HostError(operation, "no object is named \"" + std::string(name) + "\"");
    if (found->kind() != kind)
        throw HostError(operation, "\"" + found->name() + "\" is a " + std::string(kindName(found->kind())) +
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
    std::vector<Page*> all;
    for (const auto& child : children())
        if (child->kind() == ObjectKind::Page)
            all.push_back(static_cast<Page*>(child.get()));
    return all;
}

Page& Form::shownPage() const {
    if (!m_impl->shown)
        throw HostError("shownPage", "the form " + name() + " has no pages");
    return *m_impl->shown;
}

// ---- Methods and events ----------------------------------------------------------------

void Form::onOpen(Method method) {
    m_impl->methods[this].open = std::move(method);
}
void Form::onPushButton(std::string_view name, Method method) {
    m_impl->methods[&button(name)].pushButton = std::move(method);
}
void Form::onKeyChar(std::string_view name, KeyMethod method) {
    m_impl->methods[&field(name)].keyChar = std::move(method);
}
void Form::onArrive(std::string_view name, MoveMethod method) {
    m_impl->methods[&field(name)].arrive = std::move(method);
}
void Form::onDepart(std::string_view name, MoveMethod method) {
    m_impl->methods[&field(name)].depart = std::move(method);
}
void Form::onCanDepart(std::string_view name, MoveMethod method) {
    m_impl->methods[&field(name)].canDepart = std::move(method);
}

const Form::Impl::Methods* Form::Impl::methodsOf(const UIObject& object) const {
    auto found = methods.find(&object);
    return found == methods.end() ? nullptr : &found->second;
}

void Form::Impl::runMethod(UIObject& object, EventKind kind, const std::function<void()>& call) {
    if (form.m_view)
        form.m_view->eventRun(object, eventName(kind));
    struct Depth {
        int& depth;
        explicit Depth(int& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    try {
        Depth depth(methodDepth);
        call();
    } catch (const HostError& error) {
        // The error ends the method, not the form: the user sees it and goes on.
        showBox("Error", error.what());
    }
}

void Form::Impl::raise(Event& event, const std::function<void()>& call) {
    if (call)
        runMethod(event.self(), event.kind(), call);
    event.finish();
    if (methodDepth == 0)
        carryOutPosted();
}

namespace {

// Raises `event` on its object with the method `method` (which may be empty).
template <class E, class M> void raiseWith(Form::Impl& impl, E& event, const M& method) {
    if (!method) {
        impl.raise(event, {});
        return;
    }
    M call = method; // a copy: the method may replace or delete what it was attached to
    impl.raise(event, [&] { call(impl.form, event); });
}

} // namespace

// ---- Default handling ------------------------------------------------------------------

// Opening has nothing left for a method to suppress: the objects are built before `open`
// and the first page is shown after it in any case.
void defaultOpen(Form& form) {
    (void)form;
}

// A press does all its work in the button's method; the host adds nothing.
void defaultPushButton(Button& button) {
    (void)button;
}

// The character goes in at the caret, replacing selected text; in a drop-down field the list's
// selection follows the whole text.
void defaultKeyChar(Field& field, std::string_view character) {
    Form::Impl& impl = field.form().impl();
    impl.replaceSelection(field, character);
    impl.followSelection(field);
}

// Focus comes to the field, with the caret after its text.
void defaultArrive(Field& field) {
    Form::Impl& impl = field.form().impl();
    impl.setFocus(&field);
    const std::int64_t end = characterCount(field.value());
    impl.setText(field, field.value(), end, end);
}

// The field lets focus go and its open list closes.
void defaultDepart(Field& field) {
    Form::Impl& impl = field.form().impl();
    if (impl.openedList() && impl.openedList()->parent() == &field)
        impl.closeList();
    if (impl.focus() == &field)
        impl.setFocus(nullptr);
}

// Leaving is allowed unless a method refuses it.
void defaultCanDepart(Field& field) {
    (void)field;
}

// ---- Posted actions, queued input and redraws ------------------------------------------

void Form::Impl::post(Field& field, FieldAction action) {
    if (methodDepth == 0 && busy == 0)
        carryOut(field, action);
    else
        posted.emplace_back(&field, action);
}

void Form::Impl::carryOutPosted() {
    while (!posted.empty()) {
        auto batch = std::move(posted);
        posted.clear();
        for (auto& [field, action] : batch)
            if (!isDeleted(field))
                carryOut(*field, action);
    }
}

void Form::Impl::carryOut(Field& field, FieldAction action) {
    switch (action) {
    case FieldAction::EditDropDownList:
        openList(field.dropDownList());
        if (form.m_view)
            form.m_view->actionCarriedOut(field, "EditDropDownList");
        break;
    case FieldAction::DataRefresh:
        if (form.m_view)
            form.m_view->actionCarriedOut(field, "DataRefresh");
        requestRedraw();
        break;
    }
}

bool Form::Impl::input(std::function<void()> body) {
    if (busy > 0) {
        pendingInput.push_back(std::move(body));
        return false;
    }
    operation(body);
    return true;
}

void Form::Impl::settle() {
    while (!pendingInput.empty()) {
        std::function<void()> next = std::move(pendingInput.front());
        pendingInput.pop_front();
        ++busy;
        try {
            reportHostErrors(form, next);
        } catch (...) {
            --busy;
            throw;
        }
        --busy;
    }
    carryOutPosted();
    if (form.m_hold && holdFromOperation) {
        // A method that held redraws and ended without releasing them (an error, say) must not
        // freeze the window.
        form.m_hold = false;
        holdFromOperation = false;
        dirty = true;
    }
    graveyard.clear();
    deleted.clear();
    flushRedraw();
}

void Form::Impl::requestRedraw() {
    dirty = true;
    if (busy == 0)
        flushRedraw();
}

void Form::Impl::flushRedraw() {
    if (!dirty || form.m_hold)
        return;
    dirty = false;
    if (form.m_view)
        form.m_view->redraw();
}

void Form::Impl::showBox(std::string_view title, std::string_view text) {
    operation([&] {
        // The window behind the box shows the state so far, unless redraws are held.
        flushRedraw();
        if (form.m_view)
            form.m_view->msgInfo(std::string(title), std::string(text));
    });
}

void reportHostErrors(Form& form, const std::function<void()>& body) {
    try {
        body();
    } catch (const HostError& error) {
        form.impl().showBox("Error", error.what());
    }
}

// ---- Focus, pages and lists ------------------------------------------------------------

bool Form::Impl::onShownPage(const UIObject& object) const {
    if (!shown || object.page() != shown || isDeleted(&object))
        return false;
    for (const UIObject* up = &object; up && up != shown; up = up->parent())
        if (!up->visible())
            return false;
    return true;
}

void Form::Impl::showPage(Page& page) {
    if (form.m_focus) {
        form.m_focus = nullptr;
        if (form.m_view)
            form.m_view->focusChanged(nullptr);
    }
    shown = &page;
    for (Page* each : form.pages())
        each->setVisible(each == &page);
    // A list dropped down on a page that is no longer seen closes with it.
    if (form.m_openList && form.m_openList->page() != &page)
        closeList();
    if (form.m_view)
        form.m_view->pageShown(page);
    requestRedraw();
}

bool Form::Impl::departFocus() {
    Field* from = form.m_focus;
    if (!from)
        return true;
    const Methods* own = methodsOf(*from);

    MoveEvent canDepart(EventKind::CanDepart, *from, [from] { defaultCanDepart(*from); });
    raiseWith(*this, canDepart, own ? own->canDepart : MoveMethod{});
    if (canDepart.errorCode() == ErrorCode::CanNotDepart) {
        if (form.m_view)
            form.m_view->refused(*from);
        return false;
    }
    if (isDeleted(from) || form.m_focus != from)
        return true; // the method itself took focus away

    own = methodsOf(*from);
    MoveEvent depart(EventKind::Depart, *from, [from] { defaultDepart(*from); });
    raiseWith(*this, depart, own ? own->depart : MoveMethod{});
    // Whatever the method did with the default, focus has left and the list goes with it.
    if (form.m_openList && form.m_openList->parent() == from)
        closeList();
    if (form.m_focus == from)
        form.m_focus = nullptr;
    return true;
}

bool Form::Impl::moveFocus(Field* target) {
    Field* before = form.m_focus;
    if (target == before)
        return true;
    if (target && !onShownPage(*target))
        throw HostError("focus", target->name() + " is not a field of the shown page " +
                                     (shown ? shown->name() : std::string("(none)")));
    const bool moved = [&] {
        if (!departFocus())
            return false;
        if (target && onShownPage(*target)) {
            const Methods* own = methodsOf(*target);
            MoveEvent arrive(EventKind::Arrive, *target, [target] { defaultArrive(*target); });
            raiseWith(*this, arrive, own ? own->arrive : MoveMethod{});
        }
        return true;
    }();
    if (form.m_focus != before && form.m_view)
        form.m_view->focusChanged(form.m_focus);
    requestRedraw();
    return moved;
}

void Form::Impl::openList(List& list) {
    if (form.m_openList == &list)
        return;
    if (form.m_openList)
        closeList();
    form.m_openList = &list;
    list.m_open = true;
    if (form.m_view)
        form.m_view->listOpened(list);
    requestRedraw();
}

void Form::Impl::closeList() {
    List* open = form.m_openList;
    if (!open)
        return;
    open->m_open = false;
    form.m_openList = nullptr;
    if (form.m_view)
        form.m_view->listClosed(*open);
    requestRedraw();
}

std::vector<Field*> Form::Impl::tabOrder() const {
    std::vector<Field*> order;
    if (!shown)
        return order;
    std::vector<UIObject*> all;
    collect(*shown, all);
    for (UIObject* each : all)
        if (each->kind() == ObjectKind::Field && onShownPage(*each))
            order.push_back(static_cast<Field*>(each));
    return order;
}

void Form::Impl::deleteField(Field& field) {
    if (isDeleted(&field))
        return;
    if (form.m_openList && form.m_openList->parent() == &field)
        closeList();
    if (form.m_focus == &field) {
        form.m_focus = nullptr;
        if (form.m_view)
            form.m_view->focusChanged(nullptr);
    }
    if (keyCharField == &field)
        keyCharField = nullptr;
    std::erase_if(posted, [&](const auto& entry) { return entry.first == &field; });
    unregisterNames(field);

    const std::string name = field.name();
    std::vector<UIObject*> subtree;
    collect(field, subtree);
    auto& siblings = field.parent()->m_children;
    auto found = std::find_if(siblings.begin(), siblings.end(),
                              [&](const auto& child) { return child.get() == &field; });
    std::unique_ptr<UIObject> removed = std::move(*found);
    siblings.erase(found);
    removed->m_parent = nullptr;
    if (busy > 0) {
        // Someone up the stack may still hold the field: it goes when the operation ends.
        deleted.insert(subtree.begin(), subtree.end());
        graveyard.push_back(std::move(removed));
    } else {
        removed.reset();
    }
    if (form.m_view)
        form.m_view->objectDeleted(name);
    requestRedraw();
}

// ---- Text editing ----------------------------------------------------------------------

void Form::Impl::setText(Field& field, std::string text, std::int64_t caret, std::int64_t anchor) {
    field.m_value = std::move(text);
    field.m_caret = caret;
    field.m_anchor = anchor;
    requestRedraw();
}

void Form::Impl::replaceSelection(Field& field, std::string_view text) {
    const std::string& value = field.m_value;
    const std::int64_t from = std::min(field.m_caret, field.m_anchor);
    const std::int64_t to = std::max(field.m_caret, field.m_anchor);
    const std::size_t fromByte = byteOffset(value, from);
    const std::size_t toByte = byteOffset(value, to);
    std::string edited;
    edited.reserve(value.size() - (toByte - fromByte) + text.size());
    edited.append(value, 0, fromByte).append(text).append(value, toByte);
    const std::int64_t caret = from + characterCount(text);
    setText(field, std::move(edited), caret, caret);
}

void Form::Impl::followSelection(Field& field) {
    List* list = field.list();
    if (!list || field.m_value.empty())
        return;
    const auto& items = list->items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (textStartsWith(items[i], field.m_value)) {
            const auto number = static_cast<std::int64_t>(i + 1);
            if (list->m_selection != number) {
                list->m_selection = number;
                requestRedraw();
            }
            return;
        }
    }
}

// ---- Services for methods --------------------------------------------------------------

bool Form::IsTable(std::string_view tableRef) const {
    return m_data.IsTable(tableRef);
}
void Form::executeQBEString(std::string_view queryText) const {
    m_data.executeQBEString(queryText);
}
void Form::dmAddTable(std::string_view tableRef) const {
    m_data.dataModel().dmAddTable(tableRef);
}
void Form::dmRemoveTable(std::string_view tableRef) const {
    m_data.dataModel().dmRemoveTable(tableRef);
}

void Form::message(std::string_view text) {
    m_status = std::string(text);
    if (m_view)
        m_view->statusChanged(m_status);
}

void Form::msgInfo(std::string_view title, std::string_view text) {
    m_impl->showBox(title, text);
}

void Form::delayScreenUpdates(Hold hold) {
    if (hold == Hold::Yes) {
        m_hold = true;
        if (m_impl->busy > 0)
            m_impl->holdFromOperation = true;
        return;
    }
    const bool wasHeld = m_hold;
    m_hold = false;
    m_impl->holdFromOperation = false;
    // What changed under the hold is shown at once, in one redraw.
    if (wasHeld)
        m_impl->requestRedraw();
}

Field& Form::create(ObjectTool tool, int x, int y, int width, int height, Page& container) {
    (void)tool; // FieldTool is the only tool
    if (width < 0 || height < 0)
        throw HostError("create", "a field cannot be " + std::to_string(width) + " by " +
                                      std::to_string(height) + " twips");
    auto made = std::make_unique<Field>("#FIELD" + std::to_string(m_impl->highestDefaultNumber + 1));
    made->m_rect = Rect{x, y, width, height};
    made->m_visible = false;
    Field& field = static_cast<Field&>(add(container, std::move(made)));
    if (m_view)
        m_view->objectCreated(field);
    return field;
}

void Form::open() {
    m_impl->operation([&] {
        Event event(EventKind::Open, *this, [this] { defaultOpen(*this); });
        event.setPreFilter(false);
        reportHostErrors(*this, [&] {
            const Impl::Methods* own = m_impl->methodsOf(*this);
            raiseWith(*m_impl, event, own ? own->open : Method{});
        });
        if (Page* first = pages().empty() ? nullptr : pages().front())
            m_impl->showPage(*first);
    });
}

// ---- User input ------------------------------------------------------------------------

namespace {

void requireShown(const Form::Impl& impl, const UIObject& object, const char* operation) {
    if (!impl.onShownPage(object))
        throw HostError(operation, object.name() + " is not on the shown page");
}

Field& focusedOrFail(Form& form, const char* operation) {
    if (!form.focusedField())
        throw HostError(operation, "no field has focus");
    return *form.focusedField();
}

} // namespace

void Form::click(std::string_view name) {
    m_impl->input([this, name = std::string(name)] {
        Button& pressed = button(name);
        requireShown(*m_impl, pressed, "click");
        const Impl::Methods* own = m_impl->methodsOf(pressed);
        Event event(EventKind::PushButton, pressed, [&pressed] { defaultPushButton(pressed); });
        raiseWith(*m_impl, event, own ? own->pushButton : Method{});
    });
}

void Form::clickInto(std::string_view name) {
    m_impl->input([this, name = std::string(name)] {
        Field& target = field(name);
        requireShown(*m_impl, target, "clickInto");
        m_impl->moveFocus(&target);
    });
}

bool Form::moveFocus(Field* target) {
    if (m_impl->busy > 0) {
        m_impl->pendingInput.push_back([this, target] {
            if (!m_impl->isDeleted(target))
                m_impl->moveFocus(target);
        });
        return false;
    }
    return m_impl->operation([&] { return m_impl->moveFocus(target); });
}

namespace {

void tabStep(Form::Impl& impl, int step) {
    const std::vector<Field*> order = impl.tabOrder();
    if (order.empty())
        return;
    const auto count = static_cast<std::ptrdiff_t>(order.size());
    const auto at = std::find(order.begin(), order.end(), impl.form.focusedField());
    std::ptrdiff_t next = 0;
    if (at == order.end())
        next = step > 0 ? 0 : count - 1;
    else
        next = ((at - order.begin()) + step + count) % count;
    impl.moveFocus(order[static_cast<std::size_t>(next)]);
}

} // namespace

void Form::tab() {
    m_impl->input([this] { tabStep(*m_impl, +1); });
}

void Form::backTab() {
    m_impl->input([this] { tabStep(*m_impl, -1); });
}

void Form::typeChar(std::string_view character) {
    m_impl->input([this, typed = std::string(character)] {
        Field& into = focusedOrFail(*this, "type");
        if (!isOneTypedCharacter(typed))
            throw HostError("type", "\"" + typed + "\" is not one character that can be typed");
        const Impl::Methods* own = m_impl->methodsOf(into);
        KeyEvent event(into, typed, [&into, &typed] { defaultKeyChar(into, typed); });
        if (!own || !own->keyChar) {
            m_impl->raise(event, {});
            return;
        }
        KeyMethod call = own->keyChar;
        m_impl->raise(event, [&] {
            // While the method runs, its setValue on this field follows the completion rule.
            struct Scope {
                Field*& slot;
                Field* saved;
                Scope(Field*& s, Field* now) : slot(s), saved(s) { slot = now; }
                ~Scope() { slot = saved; }
            } scope(m_impl->keyCharField, &into);
            call(*this, event);
        });
    });
}

void Form::key(Key pressed) {
    m_impl->input([this, pressed] {
        Impl& impl = *m_impl;
        switch (pressed) {
        case Key::Tab:
            tabStep(impl, +1);
            return;
        case Key::BackTab:
            tabStep(impl, -1);
            return;
        case Key::Escape:
            impl.closeList();
            return;
        case Key::Up:
        case Key::Down:
            // A dropped-down list takes the arrow keys, whichever field it belongs to.
            if (List* open = m_openList; open && open->count() > 0) {
                const std::int64_t step = pressed == Key::Down ? 1 : -1;
                open->m_selection = std::clamp(open->m_selection + step, std::int64_t{1}, open->count());
                impl.requestRedraw();
            }
            return;
        case Key::Enter:
            if (List* open = m_openList) {
                if (open->m_selection >= 1 && open->m_selection <= open->count())
                    open->field().setValue(open->value());
                impl.closeList();
            }
            return;
        case Key::AltDown: {
            Field& focused = focusedOrFail(*this, "key");
            if (List* own = focused.list())
                impl.openList(*own);
            return;
        }
        case Key::Backspace:
        case Key::Delete:
        case Key::Left:
        case Key::Right:
        case Key::Home:
        case Key::End:
        case Key::ShiftLeft:
        case Key::ShiftRight:
        case Key::ShiftHome:
        case Key::ShiftEnd:
        case Key::SelectAll:
            break;
        }

        Field& focused = focusedOrFail(*this, "key");
        const std::int64_t length = characterCount(focused.m_value);
        const std::int64_t from = std::min(focused.m_caret, focused.m_anchor);
        const std::int64_t to = std::max(focused.m_caret, focused.m_anchor);
        const bool selected = from != to;
        switch (pressed) {
        case Key::Backspace:
        case Key::Delete:
            if (!selected) {
                const std::int64_t other =
                    pressed == Key::Backspace ? focused.m_caret - 1 : focused.m_caret + 1;
                if (other < 0 || other > length)
                    return; // nothing to remove
                focused.m_anchor = other;
            }
            impl.replaceSelection(focused, "");
            impl.followSelection(focused);
            return;
        case Key::Left: {
            const std::int64_t caret = selected ? from : std::max<std::int64_t>(focused.m_caret - 1, 0);
            impl.setText(focused, focused.m_value, caret, caret);
            return;
        }
        case Key::Right: {
            const std::int64_t caret = selected ? to : std::min(focused.m_caret + 1, length);
            impl.setText(focused, focused.m_value, caret, caret);
            return;
        }
        case Key::Home:
            impl.setText(focused, focused.m_value, 0, 0);
            return;
        case Key::End:
            impl.setText(focused, focused.m_value, length, length);
            return;
        // Extending a selection changes no text, so the list's selection stays where it is.
        case Key::ShiftLeft:
            impl.setText(focused, focused.m_value, std::max<std::int64_t>(focused.m_caret - 1, 0),
                         focused.m_anchor);
            return;
        case Key::ShiftRight:
            impl.setText(focused, focused.m_value, std::min(focused.m_caret + 1, length), focused.m_anchor);
            return;
        case Key::ShiftHome:
            impl.setText(focused, focused.m_value, 0, focused.m_anchor);
            return;
        case Key::ShiftEnd:
            impl.setText(focused, focused.m_value, length, focused.m_anchor);
            return;
        case Key::SelectAll:
            impl.setText(focused, focused.m_value, length, 0);
            return;
        default:
            return;
        }
    });
}

void Form::dropDown(std::string_view name) {
    m_impl->input([this, name = std::string(name)] {
        Field& target = field(name);
        requireShown(*m_impl, target, "dropDown");
        List& own = target.dropDownList();
        if (m_focus != &target && !m_impl->moveFocus(&target))
            return; // refused: focus and the list stay as they were
        if (!m_impl->isDeleted(&target))
            m_impl->openList(own);
    });
}

void Form::pick(std::int64_t item) {
    m_impl->input([this, item] {
        List* open = m_openList;
        if (!open)
            throw HostError("pick", "no list is open");
        if (item < 1 || item > open->count())
            throw HostError("pick", open->name() + " has " + std::to_string(open->count()) + " items; " +
                                        std::to_string(item) + " is out of range");
        open->m_selection = item;
        open->field().setValue(open->value());
        m_impl->closeList();
    });
}

} // namespace ddl
