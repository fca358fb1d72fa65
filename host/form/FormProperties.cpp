// The inspector's edits: a property of an object set by the user, through the host's own
// operation (the one a method would call), as a user action of its own in the account.

#include "host/form/internal/FormCore.h"

#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string>

namespace ddl {

namespace {

constexpr std::string_view setOperation = "set";

[[noreturn]] void refuse(const std::string& reason) {
    throw HostError(std::string(setOperation), reason);
}

// A number written in plain digits, with a minus sign at most.
std::int64_t numberIn(std::string_view text, const std::string& what) {
    std::int64_t number = 0;
    const auto [end, status] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || status != std::errc() || end != text.data() + text.size())
        refuse(what + ": " + inQuotes(text) + " is not a number");
    return number;
}

bool truthIn(std::string_view text, const std::string& what) {
    if (equalsIgnoringAsciiCase(text, "true") || equalsIgnoringAsciiCase(text, "yes"))
        return true;
    if (equalsIgnoringAsciiCase(text, "false") || equalsIgnoringAsciiCase(text, "no"))
        return false;
    refuse(what + ": " + inQuotes(text) + " is neither true nor false");
}

// A text for a field or an item: UTF-8, on one line, with no control characters, as a user
// could type it.
void requireOneLine(std::string_view text, const std::string& what) {
    if (!isValidText(text))
        refuse(what + ": the text is not valid UTF-8");
    // Each control character is a byte of its own in UTF-8, so the bytes tell.
    if (std::any_of(text.begin(), text.end(),
                    [](char c) { return isControlCharacter(static_cast<unsigned char>(c)); }))
        refuse(what + ": the text holds a control character; a field holds one line");
}

// "list.item.3" and the like: the item number after `prefix`, which must stand within
// 1..`last`.
std::optional<std::int64_t> itemNumber(std::string_view property, std::string_view prefix, std::int64_t last,
                                       const std::string& what) {
    if (!property.starts_with(prefix))
        return std::nullopt;
    const std::int64_t item = numberIn(property.substr(prefix.size()), what);
    if (item < 1 || item > last)
        refuse(what + ": the list has " + std::to_string(last) + " items; " + std::to_string(item) +
               " is out of range");
    return item;
}

// Item `item` of `list` gets `text`, as a method writes an item: the list's selection moves
// there and its value is set. The selection is put back afterwards by the caller.
void writeItem(List& list, std::int64_t item, std::string_view text) {
    list.setSelection(item);
    list.setValue(text);
}

void setListProperty(List& list, std::string_view property, std::string_view value, const std::string& what) {
    const std::int64_t count = list.count();
    const std::int64_t selection = list.selection();
    if (property == "list.selection") {
        list.setSelection(numberIn(value, what));
    } else if (property == "list.value") {
        requireOneLine(value, what);
        list.setValue(value);
    } else if (property == "list.count") {
        list.setCount(numberIn(value, what));
    } else if (auto item = itemNumber(property, "list.item.", count, what)) {
        requireOneLine(value, what);
        writeItem(list, *item, value);
        list.setSelection(selection);
    } else if (auto before = itemNumber(property, "list.insert.", count + 1, what)) {
        // A new empty last item, the items from `before` on moved one down, then the new text.
        requireOneLine(value, what);
        list.setCount(count + 1);
        for (std::int64_t at = count + 1; at > *before; --at) {
            const std::string above(list.items()[static_cast<std::size_t>(at - 2)]);
            writeItem(list, at, above);
        }
        writeItem(list, *before, value);
        list.setSelection(selection >= *before ? selection + 1 : std::max<std::int64_t>(selection, 1));
    } else if (auto removed = itemNumber(property, "list.remove.", count, what)) {
        if (!value.empty())
            refuse(what + ": takes no value");
        for (std::int64_t at = *removed; at < count; ++at) {
            const std::string below(list.items()[static_cast<std::size_t>(at)]);
            writeItem(list, at, below);
        }
        list.setCount(count - 1);
        if (count - 1 > 0)
            list.setSelection(std::min(selection > *removed ? selection - 1 : selection, count - 1));
    } else {
        refuse(what + ": a list has no such property (visible, list.selection, list.value, list.count, "
                      "list.item.N, list.insert.N, list.remove.N)");
    }
}

// The Text that shows a button's label.
Text* labelOf(Button& button) {
    for (const auto& child : button.children())
        if (child->kind() == ObjectKind::Text)
            return static_cast<Text*>(child.get());
    return nullptr;
}

} // namespace

void Form::setProperty(std::string_view name, std::string_view property, std::string_view value) {
    const UIObject& named = object(name);
    const std::string what = named.name() + "." + std::string(property);
    // The property is checked before the action begins, so that the account holds no edit of
    // a property the object does not have.
    const ObjectKind kind = named.kind();
    const bool known = property == "visible" || (kind == ObjectKind::Field && property == "value") ||
                       (kind == ObjectKind::List && property.starts_with("list.")) ||
                       ((kind == ObjectKind::Button || kind == ObjectKind::Text) && property == "caption");
    if (!known)
        refuse(what + ": a " + std::string(kindName(kind)) + " has no such property that can be set");
    // So is the value's form; what the setter itself refuses (an item beyond the list) it says.
    if (property == "visible")
        truthIn(value, what);
    else if (property == "list.selection" || property == "list.count")
        numberIn(value, what);
    else if (!property.starts_with("list.remove."))
        requireOneLine(value, what);
    // Queued behind a method under way, the edit finds its object again by name.
    core().input([this, name = named.name(), property = std::string(property), value = std::string(value),
                  what] {
        UIObject* found = find(name);
        if (!found || core().isDeleted(found))
            refuse(name + " is no longer on the form");
        UIObject& target = *found;
        const bool removal = property.starts_with("list.remove.") && value.empty();
        const ActionRecorder::Scope action =
            core().recorder().action("inspector", name, removal ? property : property + " = " + value);
        if (property == "visible") {
            target.setVisible(truthIn(value, what));
        } else if (target.kind() == ObjectKind::Field) {
            requireOneLine(value, what);
            static_cast<Field&>(target).setValue(value);
        } else if (target.kind() == ObjectKind::List) {
            setListProperty(static_cast<List&>(target), property, value, what);
        } else if (target.kind() == ObjectKind::Button) {
            requireOneLine(value, what);
            Text* label = labelOf(static_cast<Button&>(target));
            if (!label)
                refuse(what + ": the button has no label to set");
            label->setText(value);
            // A text is set without a redraw of its own (the design sets it before any is
            // drawn); setting what it shows again asks for one.
            label->setVisible(label->visible());
        } else {
            requireOneLine(value, what);
            static_cast<Text&>(target).setText(value);
            target.setVisible(target.visible());
        }
    });
}

} // namespace ddl
