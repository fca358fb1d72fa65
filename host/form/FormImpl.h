#pragma once

// The form's private state and the routines shared by Form.cpp and Object.cpp: name lookup,
// attached methods, the run of events and their default handling, the queue of posted actions
// and of input that arrives while a method runs, the open list, and coalesced redraws.

#include "host/form/Event.h"
#include "host/form/Form.h"
#include "host/form/Object.h"

#include <array>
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

class HostError;

struct Form::Impl {
    explicit Impl(Form& owner) : form(owner) {}

    Form& form;

    // ---- Names ----
    // Keyed by the upper-case name, so that lookups ignore case.
    std::unordered_map<std::string, UIObject*> names;
    // The highest number of a default name ("#BUTTON99" counts 99); create() goes one past it.
    std::int64_t highestDefaultNumber = 0;
    static std::string nameKey(std::string_view name);
    void registerNames(UIObject& object);
    void unregisterNames(UIObject& object);

    // ---- Methods ----
    struct Methods {
        Method open;
        Method pushButton;
        KeyMethod keyChar;
        MoveMethod arrive;
        MoveMethod depart;
        MoveMethod canDepart;
    };
    std::unordered_map<const UIObject*, Methods> methods;
    const Methods* methodsOf(const UIObject& object) const;

    // ---- Running operations and methods ----
    // Depth of host operations under way (user input, page moves, boxes). Input that arrives
    // while it is above 0 waits in `pendingInput`, so that one method runs at a time.
    int busy = 0;
    int methodDepth = 0;
    std::deque<std::function<void()>> pendingInput;
    // The field whose keyChar method is running: its setValue follows the completion rule.
    Field* keyCharField = nullptr;

    // Runs `body` as one host operation; when the outermost one ends, the waiting input runs,
    // deleted objects go, and one redraw shows the result.
    template <class Body> auto operation(Body&& body) -> decltype(body());
    // Runs `body` now, or queues it when an operation is under way (its errors then become
    // boxes titled "Error", as nobody waits for them). True when it ran now.
    bool input(std::function<void()> body);
    void settle();

    // Reports the method to the view and runs it; a HostError ends it and is shown.
    void runMethod(UIObject& object, EventKind kind, const std::function<void()>& call);
    // Runs the method (if any) and then the default, unless it ran or was disabled. At the
    // outermost method, the actions that methods posted are carried out.
    void raise(Event& event, const std::function<void()>& call);

    // ---- Posted actions ----
    std::vector<std::pair<Field*, FieldAction>> posted;
    void post(Field& field, FieldAction action);
    void carryOutPosted();
    void carryOut(Field& field, FieldAction action);

    // ---- Deleted objects ----
    // Kept alive until the outermost operation ends, since callers up the stack may still hold
    // references to them.
    std::vector<std::unique_ptr<UIObject>> graveyard;
    std::unordered_set<const UIObject*> deleted;
    void deleteField(Field& field);
    bool isDeleted(const UIObject* object) const { return deleted.contains(object); }

    // ---- Pages, focus and lists ----
    Page* shown = nullptr;
    Field* focus() const { return form.m_focus; }
    void setFocus(Field* field) { form.m_focus = field; }
    List* openedList() const { return form.m_openList; }
    void showPage(Page& page);
    // canDepart, then depart, of the focused field. False when refused.
    bool departFocus();
    bool moveFocus(Field* target);
    void openList(List& list);
    void closeList();
    std::vector<Field*> tabOrder() const;
    bool onShownPage(const UIObject& object) const;

    // ---- Text editing ----
    void replaceSelection(Field& field, std::string_view text);
    void followSelection(Field& field);
    void setText(Field& field, std::string text, std::int64_t caret, std::int64_t anchor);

    // ---- Redraws ----
    bool dirty = false;
    // The hold was set by a method, so it ends with the operation at the latest.
    bool holdFromOperation = false;
    void requestRedraw();
    void flushRedraw();
    void showBox(std::string_view title, std::string_view text);
};

template <class Body> auto Form::Impl::operation(Body&& body) -> decltype(body()) {
    // On an error the caller gets it; what waited behind the failed operation still runs.
    ++busy;
    const auto end = [this] {
        if (--busy == 0)
            settle();
    };
    if constexpr (std::is_void_v<decltype(body())>) {
        try {
            body();
        } catch (...) {
            end();
            throw;
        }
        end();
    } else {
        auto result = [&] {
            try {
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

// One default handling per event kind: what the host does when no method takes its place.
void defaultOpen(Form& form);
void defaultPushButton(Button& button);
void defaultKeyChar(Field& field, std::string_view character);
void defaultArrive(Field& field);
void defaultDepart(Field& field);
void defaultCanDepart(Field& field);

// Character positions in UTF-8 text: the caret counts characters, the text stores bytes.
std::int64_t characterCount(std::string_view text);
std::size_t byteOffset(std::string_view text, std::int64_t characters);

} // namespace ddl
