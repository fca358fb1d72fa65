#include "host/form/Design.h"

#include "host/form/Form.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <limits>
#include <set>
#include <string>
#include <vector>

// Sections: error wording; reading the JSON; property readers; kinds and styles; the loader.

namespace ddl {

namespace {

using Json = nlohmann::json;

// ---- Error wording ---------------------------------------------------------------------

[[noreturn]] void fail(const std::string& reason) {
    throw HostError("loadDesign", reason);
}

// How an error names the object at fault: by its name when it has one, else by its place in
// the list, so that a designer can find it either way.
class ObjectRef {
public:
    explicit ObjectRef(std::size_t index) : m_label("object " + std::to_string(index + 1)) {}
    explicit ObjectRef(std::string label) : m_label(std::move(label)) {}
    void setName(const std::string& name) { m_label = "object " + inQuotes(name); }
    [[noreturn]] void fail(const std::string& property, const std::string& what) const {
        ddl::fail(m_label + ": property " + inQuotes(property) + " " + what);
    }
    [[noreturn]] void fail(const std::string& what) const { ddl::fail(m_label + ": " + what); }

private:
    std::string m_label;
};

// ---- Reading the JSON ------------------------------------------------------------------

// Where the JSON reader is in the design while it reads: the object of "objects" (its place,
// and its name once read) or the form, and the property. A value the reader itself refuses (a
// number too large for a double, a syntax error) is then reported at its object and property,
// as every other fault of a design is.
class ReadPlace {
public:
    bool note(Json::parse_event_t event, const Json& parsed) {
        switch (event) {
        case Json::parse_event_t::object_start:
        case Json::parse_event_t::array_start:
            countItem();
            m_levels.push_back({event == Json::parse_event_t::array_start, 0, {}, {}});
            break;
        case Json::parse_event_t::object_end:
        case Json::parse_event_t::array_end:
            if (!m_levels.empty())
                m_levels.pop_back();
            break;
        case Json::parse_event_t::key:
            if (!m_levels.empty())
                m_levels.back().key = parsed.get<std::string>();
            break;
        case Json::parse_event_t::value:
            countItem();
            if (!m_levels.empty() && !m_levels.back().array && m_levels.back().key == "name" &&
                parsed.is_string())
                m_levels.back().name = parsed.get<std::string>();
            break;
        }
        return true;
    }

    // "object 3", "object \"Panel\": property \"w\"", "form: property \"width\"", or "" at the
    // design's own level.
    std::string describe() const {
        auto property = [](const Level& level) {
            return level.key.empty() ? std::string() : ": property " + inQuotes(level.key);
        };
        if (m_levels.size() >= 2 && !m_levels[1].array && m_levels[0].key == "form")
            return (m_levels[1].name.empty() ? "form" : "form " + inQuotes(m_levels[1].name)) +
                   property(m_levels[1]);
        if (m_levels.size() >= 2 && m_levels[1].array && m_levels[0].key == "objects") {
            // A value that is not an object is counted once it is read; a failing one was not.
            if (m_levels.size() == 2)
                return "object " + std::to_string(m_levels[1].items + 1);
            if (m_levels[2].array)
                return "object " + std::to_string(m_levels[1].items);
            const Level& object = m_levels[2];
            return (object.name.empty() ? "object " + std::to_string(m_levels[1].items)
                                        : "object " + inQuotes(object.name)) +
                   property(object);
        }
        if (!m_levels.empty() && !m_levels[0].key.empty())
            return "the design's property " + inQuotes(m_levels[0].key);
        return "";
    }

private:
    struct Level {
        bool array;
        std::size_t items; // items begun so far, in an array
        std::string key;   // the property being read, in an object
        std::string name;  // the object's "name", once read
    };
    void countItem() {
        if (!m_levels.empty() && m_levels.back().array)
            ++m_levels.back().items;
    }
    std::vector<Level> m_levels;
};

// The reader's own words without its "[json.exception.…] " tag, the text it read quoted by
// the one quoting rule: it may be a number of a thousand digits or bytes that are not UTF-8.
std::string readerReason(const Json::exception& error) {
    std::string_view what = error.what();
    if (const std::size_t tagEnd = what.find("] "); tagEnd != std::string_view::npos)
        what.remove_prefix(tagEnd + 2);
    // "… parsing '<text>'" or "…; last read: '<text>'", maybe followed by "; expected '}'".
    std::size_t open = std::string_view::npos;
    for (const std::string_view marker : {"last read: '", "parsing '"})
        if (open == std::string_view::npos && what.find(marker) != std::string_view::npos)
            open = what.find(marker) + marker.size();
    if (open == std::string_view::npos)
        return std::string(what);
    std::size_t close = what.find("'; expected ", open);
    if (close == std::string_view::npos)
        close = what.rfind('\'');
    if (close == std::string_view::npos || close < open)
        return std::string(what);
    return std::string(what.substr(0, open - 1)) + inQuotes(what.substr(open, close - open)) +
           std::string(what.substr(close + 1));
}

Json readDesign(std::string_view designJson) {
    std::string firstReason;
    try {
        return Json::parse(designJson);
    } catch (const Json::exception& error) {
        firstReason = readerReason(error);
    }
    // Only a design that cannot be read pays for following the place: read it again so.
    ReadPlace place;
    try {
        [[maybe_unused]] const Json again =
            Json::parse(designJson, [&place](int, Json::parse_event_t event, Json& parsed) {
                return place.note(event, parsed);
            });
    } catch (const Json::out_of_range& error) {
        // Only a number beyond a double's range gets here: nothing the form could use.
        const std::string where = place.describe();
        fail((where.empty() ? "the design" : where) + " holds a number out of range (" + readerReason(error) +
             ")");
    } catch (const Json::exception& error) {
        const std::string where = place.describe();
        fail("the design is not valid JSON" + (where.empty() ? "" : " at " + where) + ": " +
             readerReason(error));
    }
    fail("the design is not valid JSON: " + firstReason);
}

// ---- Property readers ------------------------------------------------------------------

const Json& required(const Json& object, const char* property, const ObjectRef& ref) {
    auto found = object.find(property);
    if (found == object.end())
        ref.fail(property, "is missing");
    return *found;
}

std::string stringOf(const Json& value, const char* property, const ObjectRef& ref) {
    if (!value.is_string())
        ref.fail(property, "must be a text");
    return value.get<std::string>();
}

int intOf(const Json& value, const char* property, const ObjectRef& ref, int minimum) {
    if (!value.is_number_integer())
        ref.fail(property, "must be a whole number");
    // Read through the widest signed type so that a huge unsigned number is caught, not wrapped.
    if (value.is_number_unsigned() &&
        value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
        ref.fail(property, "is out of range");
    const auto number = value.get<std::int64_t>();
    if (number < minimum || number > std::numeric_limits<int>::max())
        ref.fail(property, "is out of range");
    return static_cast<int>(number);
}

Color colorOf(const Json& value, const ObjectRef& ref) {
    if (!value.is_array() || value.size() != 3)
        ref.fail("fill", "must be [red, green, blue]");
    std::array<std::uint8_t, 3> parts{};
    for (std::size_t i = 0; i < 3; ++i) {
        const Json& part = value[i];
        if (!part.is_number_integer() || part.get<std::int64_t>() < 0 || part.get<std::int64_t>() > 255)
            ref.fail("fill", "must hold three whole numbers from 0 to 255");
        parts[i] = static_cast<std::uint8_t>(part.get<std::int64_t>());
    }
    return Color{parts[0], parts[1], parts[2]};
}

std::vector<std::string> itemsOf(const Json& value, const ObjectRef& ref) {
    if (!value.is_array())
        ref.fail("items", "must be a list of texts");
    std::vector<std::string> items;
    items.reserve(value.size());
    for (const Json& item : value) {
        if (!item.is_string())
            ref.fail("items", "must be a list of texts");
        items.push_back(item.get<std::string>());
    }
    return items;
}

// ---- Kinds and styles ------------------------------------------------------------------

struct KindEntry {
    std::string_view name;
    ObjectKind kind;
    std::set<std::string_view> properties; // beyond the common ones
};

const std::array<KindEntry, 7>& kinds() {
    static const std::array<KindEntry, 7> table{{
        {"Page", ObjectKind::Page, {}},
        {"Text", ObjectKind::Text, {"text", "style"}},
        {"Box", ObjectKind::Box, {"fill"}},
        {"Field", ObjectKind::Field, {"role"}},
        {"List", ObjectKind::List, {"items"}},
        {"Button", ObjectKind::Button, {}},
        {"EditRegion", ObjectKind::EditRegion, {"fill"}},
    }};
    return table;
}

const std::set<std::string_view> commonProperties{"kind", "name", "in", "x", "y", "w", "h", "visible"};

StyleRole styleOf(const std::string& name, const ObjectRef& ref) {
    for (StyleRole role : {StyleRole::Title, StyleRole::Heading, StyleRole::Caption, StyleRole::Note,
                           StyleRole::Label, StyleRole::PageLabel}) {
        if (styleRoleName(role) == name)
            return role;
    }
    ref.fail("style", "names an unknown style " + inQuotes(name));
}

std::unique_ptr<UIObject> makeObject(ObjectKind kind, std::string name) {
    switch (kind) {
    case ObjectKind::Page:
        return std::make_unique<Page>(std::move(name));
    case ObjectKind::Text:
        return std::make_unique<Text>(std::move(name));
    case ObjectKind::Box:
        return std::make_unique<Box>(std::move(name));
    case ObjectKind::Field:
        return std::make_unique<Field>(std::move(name));
    case ObjectKind::List:
        return std::make_unique<List>(std::move(name));
    case ObjectKind::Button:
        return std::make_unique<Button>(std::move(name));
    case ObjectKind::EditRegion:
        return std::make_unique<EditRegion>(std::move(name));
    case ObjectKind::Form:
        break;
    }
    return nullptr; // not reached: the kind table holds no Form
}

// A field's declared role must match what it holds; checked once all objects are built.
struct DeclaredRole {
    ObjectRef ref;
    Field* field;
    bool dropDown;
};

// ---- The loader ------------------------------------------------------------------------

void loadObject(Form& form, const std::string& formName, const Json& entry, std::size_t index,
                std::vector<DeclaredRole>& roles) {
    ObjectRef ref(index);
    if (!entry.is_object())
        ref.fail("is not a JSON object");

    std::string name = stringOf(required(entry, "name", ref), "name", ref);
    if (name.empty())
        ref.fail("name", "is empty");
    ref.setName(name);

    const std::string kindText = stringOf(required(entry, "kind", ref), "kind", ref);
    const auto& table = kinds();
    const auto kindEntry =
        std::find_if(table.begin(), table.end(), [&](const KindEntry& k) { return k.name == kindText; });
    if (kindEntry == table.end())
        ref.fail("kind", "names an unknown kind " + inQuotes(kindText));

    for (const auto& [property, value] : entry.items()) {
        if (!commonProperties.contains(property) && !kindEntry->properties.contains(property))
            ref.fail(property, "is not a property of a " + kindText);
    }

    if (equalsIgnoringAsciiCase(name, formName) || form.find(name))
        ref.fail("name", "is already taken by another object");

    const std::string parentName = stringOf(required(entry, "in", ref), "in", ref);
    UIObject* parent = equalsIgnoringAsciiCase(parentName, formName) ? &form : form.find(parentName);
    if (!parent)
        ref.fail("in", "names no object listed before it: " + inQuotes(parentName));

    // The containment rules the rest of the host relies on: pages stand in the form and nothing
    // else does; a list and an edit region stand in a field, and a field holds one list at most.
    const ObjectKind kind = kindEntry->kind;
    if ((kind == ObjectKind::Page) != (parent == &form))
        ref.fail("in", kind == ObjectKind::Page ? "must name the form" : "must not name the form");
    if ((kind == ObjectKind::List || kind == ObjectKind::EditRegion) && parent->kind() != ObjectKind::Field)
        ref.fail("in", "must name a field");
    if (kind == ObjectKind::List && static_cast<Field*>(parent)->list())
        ref.fail("in", "names a field that already holds a list");

    const Rect rect{intOf(required(entry, "x", ref), "x", ref, std::numeric_limits<int>::min()),
                    intOf(required(entry, "y", ref), "y", ref, std::numeric_limits<int>::min()),
                    intOf(required(entry, "w", ref), "w", ref, 0),
                    intOf(required(entry, "h", ref), "h", ref, 0)};

    auto object = makeObject(kind, std::move(name));
    object->setRect(rect);
    if (auto visible = entry.find("visible"); visible != entry.end()) {
        if (!visible->is_boolean())
            ref.fail("visible", "must be true or false");
        object->setVisible(visible->get<bool>());
    }
    if (auto fill = entry.find("fill"); fill != entry.end())
        object->setFill(colorOf(*fill, ref));

    switch (kind) {
    case ObjectKind::Text: {
        auto& text = static_cast<Text&>(*object);
        text.setText(stringOf(required(entry, "text", ref), "text", ref));
        const StyleRole style = styleOf(stringOf(required(entry, "style", ref), "style", ref), ref);
        text.setStyle(style);
        // A Text's fill is its style's: only the heading style has one.
        text.setFill(textStyle(style).fill);
        break;
    }
    case ObjectKind::List:
        if (auto items = entry.find("items"); items != entry.end())
            static_cast<List&>(*object).setItems(itemsOf(*items, ref));
        break;
    default:
        break;
    }

    std::optional<bool> dropDown;
    if (auto role = entry.find("role"); role != entry.end()) {
        const std::string roleText = stringOf(*role, "role", ref);
        if (roleText != "dropDown" && roleText != "labeled")
            ref.fail("role", "must be \"dropDown\" or \"labeled\", not " + inQuotes(roleText));
        dropDown = roleText == "dropDown";
    }

    UIObject& added = form.add(*parent, std::move(object));
    if (dropDown)
        roles.push_back({ref, static_cast<Field*>(&added), *dropDown});
}

} // namespace

void loadDesign(Form& form, std::string_view designJson) {
    const Json design = readDesign(designJson);
    if (!design.is_object())
        fail("the design must be a JSON object with \"form\" and \"objects\"");

    const auto formEntry = design.find("form");
    if (formEntry == design.end() || !formEntry->is_object())
        fail("the design has no \"form\" object");
    const std::string formName = [&] {
        auto name = formEntry->find("name");
        if (name == formEntry->end() || !name->is_string())
            fail("the form's property \"name\" is missing or not a text");
        return name->get<std::string>();
    }();
    const ObjectRef formRef("form " + inQuotes(formName));
    if (!equalsIgnoringAsciiCase(formName, form.name()))
        fail("the design is for the form " + inQuotes(formName) + ", not " + inQuotes(form.name()));
    form.setRect({0, 0, intOf(required(*formEntry, "width", formRef), "width", formRef, 0),
                  intOf(required(*formEntry, "height", formRef), "height", formRef, 0)});

    const auto objects = design.find("objects");
    if (objects == design.end() || !objects->is_array())
        fail("the design has no \"objects\" list");

    std::vector<DeclaredRole> roles;
    for (std::size_t i = 0; i < objects->size(); ++i)
        loadObject(form, formName, (*objects)[i], i, roles);

    for (const DeclaredRole& declared : roles) {
        const bool holdsList = declared.field->list() != nullptr;
        if (declared.dropDown && !holdsList)
            declared.ref.fail("role", "says drop-down, but the field holds no list");
        if (!declared.dropDown && holdsList)
            declared.ref.fail("role", "says labeled, but the field holds a list");
    }
}

} // namespace ddl
