// The Lua methods: one sandboxed state per method, the host's operations bound into it, and the
// run of a method as the form calls it (limits, stops at lines, errors as the host shows them).
//
// Lua is the build of it that raises its errors as C++ exceptions, so that an error crossing a
// C++ frame of the binding still runs that frame's destructors. No C++ exception may cross into
// Lua: every bound function catches the host's errors and raises them again as Lua errors.
//
// Sections: file names; the state of a method; handles; values; the bound functions (text, the
// form, objects, the event, cursors and tables); the sandbox; a run; the methods of one form.

#include "script/LuaMethods.h"

#include "host/data/Cursor.h"
#include "host/data/DataServices.h"
#include "host/data/Value.h"
#include "host/form/ActionLog.h"
#include "host/form/Form.h"
#include "host/form/Object.h"
#include "host/text/HostError.h"
#include "host/text/Text.h"

#include <lua.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <set>
#include <unordered_set>

namespace ddl {

namespace {

// ---- File names --------------------------------------------------------------------------

// The account keeps a source file as a pointer to static text; a Lua file's name is kept once
// here for the life of the program.
const char* internedFileName(std::string_view name) {
    static std::mutex lock;
    static std::set<std::string, std::less<>> names;
    const std::lock_guard<std::mutex> held(lock);
    auto found = names.find(name);
    if (found == names.end())
        found = names.emplace(name).first;
    return found->c_str();
}

constexpr const char* listMeta = "ddl.List";
constexpr const char* fieldMeta = "ddl.Field";
constexpr const char* pageMeta = "ddl.Page";
constexpr const char* buttonMeta = "ddl.Button";
constexpr const char* objectMeta = "ddl.Object";
constexpr const char* eventMeta = "ddl.Event";
constexpr const char* cursorMeta = "ddl.TCursor";
constexpr const char* buildMeta = "ddl.TableBuild";
constexpr const char* moneyMeta = "ddl.Money";

// A Lua error raised from inside a host call the binding made (a scan's body): carried as a C++
// exception through the host's frames back to the bound function, which raises it again.
struct LuaCallbackFailed {};

std::string sizeText(std::size_t bytes) {
    return std::to_string(bytes >> 20) + " MiB";
}

std::string secondsText(std::chrono::nanoseconds time) {
    const double seconds = std::chrono::duration<double>(time).count();
    return String(std::round(seconds * 10) / 10) + " s";
}

} // namespace

// ---- The state of a method -------------------------------------------------------------------

class ScriptMethods::LuaMethod {
public:
    LuaMethod(ScriptMethods& owner, std::string title, EventKind event, UIObject& object)
        : m_owner(owner), m_form(owner.m_form), m_title(std::move(title)), m_event(event), m_object(object) {}
    ~LuaMethod() {
        if (m_lua)
            lua_close(m_lua);
    }
    LuaMethod(const LuaMethod&) = delete;
    LuaMethod& operator=(const LuaMethod&) = delete;

    // Makes the state and loads each file into it, in order; the last one must define the
    // event's function.
    std::optional<LoadError> load(const std::vector<std::pair<std::string, std::string>>& files);
    // One run, as the form calls the method.
    void run(Event& event);

    Form& form() const { return m_form; }
    const std::string& title() const { return m_title; }
    bool running() const { return m_depth > 0; }

    // The line of the method's source that is calling the host now.
    CallSite callSite(lua_State* L);
    // "examples/lua/Example9.lua:23", or "" when no Lua line is running.
    std::string place(lua_State* L, int level);

    // A bound function failed: the error, and what to raise in Lua for it.
    void hostFailed(lua_State* L, const HostError& error);
    void otherFailed(lua_State* L, const std::string& what);
    // Raises the error noted last (the top of the stack for a failed callback).
    [[noreturn]] void raise(lua_State* L);
    // A scan's body failed with a Lua error (on the stack): kept, and carried out as a C++
    // exception.
    [[noreturn]] void callbackFailed(lua_State* L);

    // Checks made by every bound function that works on the form.
    void requireRun(lua_State* L, const char* operation);

    // Handles of objects and events, valid for the run that made them.
    struct ObjectRef {
        UIObject* object;
        std::uint64_t run;
    };
    struct EventRef {
        Event* event;
        std::uint64_t serial;
    };
    struct CursorBox {
        TCursor* cursor;
    };
    struct BuildBox {
        TableBuild* build;
    };
    void pushObject(lua_State* L, UIObject& object);
    UIObject& checkObject(lua_State* L, int index, const char* meta, const char* operation);
    Event& checkEvent(lua_State* L, int index, const char* operation);
    TCursor& checkCursor(lua_State* L, int index, const char* operation);
    void pushEvent(lua_State* L, Event& event);
    CursorBox& newCursor(lua_State* L);
    BuildBox& newBuild(lua_State* L);
    void deleted(const UIObject& object) { m_deleted.insert(&object); }

    // The hooks.
    void tick(lua_State* L);
    void line(lua_State* L, lua_Debug* ar);

    // The allocator: the state's memory, capped.
    static void* allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize);

    // The host's metatables in this state, by their names' constants.
    void keepMetatable(const char* name, const void* table) { m_metatables.push_back({name, table}); }
    const void* metatable(const char* name) const {
        for (const auto& [each, table] : m_metatables)
            if (each == name)
                return table;
        return nullptr;
    }

private:
    enum class Fatal { None, Time, Memory, Stop };
    void setHook(lua_State* L, bool lines);
    [[noreturn]] void raiseFatal(lua_State* L);
    void endRun();
    HostError failure(lua_State* L, int status);
    std::vector<LocalValue> locals(lua_State* L, lua_Debug* ar);
    std::string describe(lua_State* L, int index);

    ScriptMethods& m_owner;
    Form& m_form;
    std::string m_title;
    EventKind m_event;
    UIObject& m_object;
    lua_State* m_lua = nullptr;

    // Memory.
    std::size_t m_used = 0;
    std::size_t m_limit = std::size_t{64} << 20;
    bool m_allocationFailed = false;

    // The run under way (depth > 0): its number, the events of its nested runs, the clock.
    int m_depth = 0;
    std::uint64_t m_run = 0;
    std::uint64_t m_nextEventSerial = 1;
    std::vector<EventRef> m_events;
    std::chrono::steady_clock::time_point m_started;
    std::chrono::nanoseconds m_pausedAtStart{0};
    std::chrono::nanoseconds m_timeLimit = std::chrono::seconds(10);
    std::vector<CursorBox*> m_cursors;
    std::vector<BuildBox*> m_builds;
    std::unordered_set<const UIObject*> m_deleted;
    bool m_linesOn = false;

    Fatal m_fatal = Fatal::None;
    std::optional<HostError> m_stop;
    std::string m_fatalPlace;
    // The host error raised last, and the text it was raised with, so that the run's end can
    // tell it from a Lua error.
    std::optional<HostError> m_hostError;
    std::string m_raised;
    // The last Lua source looked up, and its name as the account keeps it.
    const char* m_lastSource = nullptr;
    const char* m_lastFile = "";
    // The method's one file, when it has one: its lines need no look-up of their source.
    const char* m_onlyFile = nullptr;
    std::vector<std::pair<const char*, const void*>> m_metatables;
};

namespace {

using LuaMethod = ScriptMethods::LuaMethod;

LuaMethod& methodOf(lua_State* L) {
    return **static_cast<LuaMethod**>(lua_getextraspace(L));
}

// Runs a bound function's body: the host's errors become Lua errors naming the method's line.
// Lua's own errors pass through untouched.
template <class Body> int guarded(lua_State* L, const char* operation, Body&& body) {
    LuaMethod& method = methodOf(L);
    try {
        method.requireRun(L, operation);
        return body(method);
    } catch (const HostError& error) {
        method.hostFailed(L, error);
    } catch (const LuaCallbackFailed&) {
        // The body's error is on the stack already.
    } catch (const std::exception& error) {
        method.otherFailed(L, error.what());
    }
    method.raise(L);
}

// The userdata at `index` when its metatable is the host's `meta`: compared by the tables'
// addresses, kept when the state was made, rather than looked up by name on every call.
void* testUserdata(lua_State* L, int index, const char* meta) {
    void* data = lua_touserdata(L, index);
    if (!data || !lua_getmetatable(L, index))
        return nullptr;
    const void* table = lua_topointer(L, -1);
    lua_pop(L, 1);
    return table == methodOf(L).metatable(meta) ? data : nullptr;
}

// ---- Checking arguments ----------------------------------------------------------------------

// An assignment (list.count = "ten") names the property rather than an argument.
[[noreturn]] void propertyError(lua_State* L, const char* property, const char* wanted) {
    luaL_where(L, 1);
    lua_pushfstring(L, "%s must be set to %s, not %s", property, wanted, luaL_typename(L, 3));
    lua_concat(L, 2);
    lua_error(L);
    std::abort();
}

[[noreturn]] void argumentError(lua_State* L, const char* operation, int index, const char* wanted) {
    if (index == 3 && std::strchr(operation, '.') && !std::strchr(operation, ':') &&
        std::string_view(operation).substr(0, 5) != "form.")
        propertyError(L, operation, wanted);
    luaL_where(L, 1);
    lua_pushfstring(L, "%s: argument %d must be %s, not %s", operation, index, wanted, luaL_typename(L, index));
    lua_concat(L, 2);
    lua_error(L);
    std::abort(); // lua_error does not return
}

std::string_view checkText(lua_State* L, int index, const char* operation) {
    if (lua_type(L, index) != LUA_TSTRING)
        argumentError(L, operation, index, "a text");
    std::size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return {text, length};
}

std::int64_t checkWhole(lua_State* L, int index, const char* operation) {
    if (lua_type(L, index) != LUA_TNUMBER)
        argumentError(L, operation, index, "a whole number");
    int isInteger = 0;
    const lua_Integer number = lua_tointegerx(L, index, &isInteger);
    if (!isInteger)
        argumentError(L, operation, index, "a whole number");
    return number;
}

bool checkBoolean(lua_State* L, int index, const char* operation) {
    if (lua_type(L, index) != LUA_TBOOLEAN)
        argumentError(L, operation, index, "true or false");
    return lua_toboolean(L, index) != 0;
}

FieldAction checkAction(lua_State* L, int index, const char* operation) {
    const std::string_view name = lua_type(L, index) == LUA_TSTRING ? checkText(L, index, operation) : "";
    if (name == fieldActionName(FieldAction::EditDropDownList))
        return FieldAction::EditDropDownList;
    if (name == fieldActionName(FieldAction::DataRefresh))
        return FieldAction::DataRefresh;
    argumentError(L, operation, index, "EditDropDownList or DataRefresh");
}

// A method of an object called with a dot (list.action(x)) has no object to work on.
void colon(lua_State* L, const char* meta, const char* operation) {
    if (testUserdata(L, 1, meta))
        return;
    const char* name = std::strchr(operation, ':');
    luaL_where(L, 1);
    lua_pushfstring(L, "%s: argument 1 must be the object itself, not %s (call it with a colon: object:%s(...))",
                    operation, luaL_typename(L, 1), name ? name + 1 : operation);
    lua_concat(L, 2);
    lua_error(L);
}

// ---- Values ----------------------------------------------------------------------------------

void pushMoney(lua_State* L, Money money) {
    auto* box = static_cast<Money*>(lua_newuserdatauv(L, sizeof(Money), 0));
    *box = money;
    luaL_setmetatable(L, moneyMeta);
}

void pushValue(lua_State* L, const Value& value) {
    if (const auto* text = std::get_if<std::string>(&value))
        lua_pushlstring(L, text->data(), text->size());
    else if (const auto* whole = std::get_if<std::int64_t>(&value))
        lua_pushinteger(L, *whole);
    else if (const auto* number = std::get_if<double>(&value))
        lua_pushnumber(L, *number);
    else if (const auto* money = std::get_if<Money>(&value))
        pushMoney(L, *money);
    else
        lua_pushnil(L);
}

Value checkValue(lua_State* L, int index, const char* operation) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
    case LUA_TNONE:
        return Value{};
    case LUA_TSTRING:
        return Value{std::string(checkText(L, index, operation))};
    case LUA_TNUMBER:
        if (lua_isinteger(L, index))
            return Value{static_cast<std::int64_t>(lua_tointeger(L, index))};
        return Value{static_cast<double>(lua_tonumber(L, index))};
    case LUA_TUSERDATA:
        if (auto* money = static_cast<Money*>(testUserdata(L, index, moneyMeta)))
            return Value{*money};
        break;
    default:
        break;
    }
    argumentError(L, operation, index, "a text, a number or nil");
}

// ---- The text functions ----------------------------------------------------------------------

int luaUpper(lua_State* L) {
    const std::string_view text = checkText(L, 1, "upper");
    const std::string result = upper(text);
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int luaSubstr(lua_State* L) {
    const std::string_view text = checkText(L, 1, "substr");
    const std::int64_t start = checkWhole(L, 2, "substr");
    const std::int64_t length = checkWhole(L, 3, "substr");
    const std::string result = substr(text, start, length);
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int luaSize(lua_State* L) {
    lua_pushinteger(L, size(checkText(L, 1, "size")));
    return 1;
}

int luaIsBlank(lua_State* L) {
    lua_pushboolean(L, isBlank(checkText(L, 1, "isBlank")));
    return 1;
}

int luaTextEqual(lua_State* L) {
    const std::string_view a = checkText(L, 1, "textEqual");
    lua_pushboolean(L, textEqual(a, checkText(L, 2, "textEqual")));
    return 1;
}

int luaCompareText(lua_State* L) {
    const std::string_view a = checkText(L, 1, "compareText");
    const int order = compareText(a, checkText(L, 2, "compareText"));
    lua_pushinteger(L, order < 0 ? -1 : (order > 0 ? 1 : 0));
    return 1;
}

int luaString(lua_State* L) {
    std::string result;
    switch (lua_type(L, 1)) {
    case LUA_TNIL:
        break;
    case LUA_TSTRING:
        lua_settop(L, 1);
        return 1;
    case LUA_TNUMBER:
        result = lua_isinteger(L, 1) ? String(static_cast<std::int64_t>(lua_tointeger(L, 1)))
                                     : String(static_cast<double>(lua_tonumber(L, 1)));
        break;
    default:
        if (auto* money = static_cast<Money*>(testUserdata(L, 1, moneyMeta))) {
            result = String(*money);
            break;
        }
        argumentError(L, "String", 1, "a number, a text or nil");
    }
    lua_pushlstring(L, result.data(), result.size());
    return 1;
}

int luaSmallInt(lua_State* L) {
    const std::int64_t number = checkWhole(L, 1, "SmallInt");
    return guarded(L, nullptr, [&](LuaMethod&) {
        lua_pushinteger(L, SmallInt(number));
        return 1;
    });
}

int moneyToString(lua_State* L) {
    const std::string text = String(*static_cast<Money*>(luaL_checkudata(L, 1, moneyMeta)));
    lua_pushlstring(L, text.data(), text.size());
    return 1;
}

// ---- The form ----------------------------------------------------------------------------------

int formField(lua_State* L) {
    const std::string_view name = checkText(L, 1, "form.field");
    return guarded(L, "form.field", [&](LuaMethod& m) {
        m.pushObject(L, m.form().field(name));
        return 1;
    });
}

int formList(lua_State* L) {
    const std::string_view name = checkText(L, 1, "form.list");
    return guarded(L, "form.list", [&](LuaMethod& m) {
        m.pushObject(L, m.form().list(name));
        return 1;
    });
}

int formPage(lua_State* L) {
    const std::string_view name = checkText(L, 1, "form.page");
    return guarded(L, "form.page", [&](LuaMethod& m) {
        m.pushObject(L, m.form().page(name));
        return 1;
    });
}

int formMessage(lua_State* L) {
    const std::string_view text = checkText(L, 1, "form.message");
    return guarded(L, "form.message", [&](LuaMethod& m) {
        m.form().message(text, m.callSite(L));
        return 0;
    });
}

int formMsgInfo(lua_State* L) {
    const std::string_view title = checkText(L, 1, "form.msgInfo");
    const std::string_view text = checkText(L, 2, "form.msgInfo");
    return guarded(L, "form.msgInfo", [&](LuaMethod& m) {
        m.form().msgInfo(title, text, m.callSite(L));
        return 0;
    });
}

int formDelayScreenUpdates(lua_State* L) {
    const bool hold = checkBoolean(L, 1, "form.delayScreenUpdates");
    return guarded(L, "form.delayScreenUpdates", [&](LuaMethod& m) {
        m.form().delayScreenUpdates(hold ? Hold::Yes : Hold::No, m.callSite(L));
        return 0;
    });
}

int formExecuteQBEString(lua_State* L) {
    const std::string_view text = checkText(L, 1, "form.executeQBEString");
    return guarded(L, "form.executeQBEString", [&](LuaMethod& m) {
        m.form().executeQBEString(text, m.callSite(L));
        return 0;
    });
}

int formDmAddTable(lua_State* L) {
    const std::string_view table = checkText(L, 1, "form.dmAddTable");
    return guarded(L, "form.dmAddTable", [&](LuaMethod& m) {
        m.form().dmAddTable(table, m.callSite(L));
        return 0;
    });
}

int formDmRemoveTable(lua_State* L) {
    const std::string_view table = checkText(L, 1, "form.dmRemoveTable");
    return guarded(L, "form.dmRemoveTable", [&](LuaMethod& m) {
        m.form().dmRemoveTable(table, m.callSite(L));
        return 0;
    });
}

int formIsTable(lua_State* L) {
    const std::string_view table = checkText(L, 1, "form.IsTable");
    return guarded(L, "form.IsTable", [&](LuaMethod& m) {
        lua_pushboolean(L, m.form().IsTable(table, m.callSite(L)));
        return 1;
    });
}

int formCreate(lua_State* L) {
    if (checkText(L, 1, "form.create") != "FieldTool")
        argumentError(L, "form.create", 1, "FieldTool");
    const std::int64_t x = checkWhole(L, 2, "form.create");
    const std::int64_t y = checkWhole(L, 3, "form.create");
    const std::int64_t width = checkWhole(L, 4, "form.create");
    const std::int64_t height = checkWhole(L, 5, "form.create");
    return guarded(L, "form.create", [&](LuaMethod& m) {
        auto& page = static_cast<Page&>(m.checkObject(L, 6, pageMeta, "form.create"));
        auto clip = [](std::int64_t n) { return static_cast<int>(std::clamp<std::int64_t>(n, -1'000'000, 1'000'000)); };
        m.pushObject(L, m.form().create(ObjectTool::FieldTool, clip(x), clip(y), clip(width), clip(height), page,
                                        m.callSite(L)));
        return 1;
    });
}

// form.createTable(NAME, {{FIELD, TYPE}, ...}, KEY)
int formCreateTable(lua_State* L) {
    const std::string_view table = checkText(L, 1, "form.createTable");
    luaL_checktype(L, 2, LUA_TTABLE);
    const std::string_view key = checkText(L, 3, "form.createTable");
    std::vector<FieldSpec> fields;
    const lua_Integer count = luaL_len(L, 2);
    for (lua_Integer i = 1; i <= std::min<lua_Integer>(count, 255); ++i) {
        lua_geti(L, 2, i);
        if (!lua_istable(L, -1))
            argumentError(L, "form.createTable", 2, "a table of {name, type} pairs");
        lua_geti(L, -1, 1);
        lua_geti(L, -2, 2);
        if (lua_type(L, -2) != LUA_TSTRING || lua_type(L, -1) != LUA_TSTRING)
            argumentError(L, "form.createTable", 2, "a table of {name, type} pairs");
        fields.push_back({lua_tostring(L, -2), lua_tostring(L, -1)});
        lua_pop(L, 3);
    }
    return guarded(L, "form.createTable", [&](LuaMethod& m) {
        m.form().data().createTable(table, std::move(fields), key, m.callSite(L));
        return 0;
    });
}

int formCreateIndex(lua_State* L) {
    const std::string_view table = checkText(L, 1, "form.createIndex");
    const std::string_view field = checkText(L, 2, "form.createIndex");
    const std::string_view index = checkText(L, 3, "form.createIndex");
    return guarded(L, "form.createIndex", [&](LuaMethod& m) {
        m.form().data().createIndex(table, field, index, m.callSite(L));
        return 0;
    });
}

// ---- Objects -----------------------------------------------------------------------------------

// A key against a name written in the binding: the length is known when compiled, so that most
// names are told apart by it alone.
template <std::size_t N> bool is(std::string_view key, const char (&name)[N]) {
    return key.size() == N - 1 && std::memcmp(key.data(), name, N - 1) == 0;
}

[[noreturn]] void noSuchProperty(lua_State* L, const char* kind, std::string_view key) {
    luaL_where(L, 1);
    lua_pushfstring(L, "a %s has no property or method %s", kind, inQuotes(key).c_str());
    lua_concat(L, 2);
    lua_error(L);
    std::abort();
}

std::string_view checkKey(lua_State* L, const char* kind) {
    if (lua_type(L, 2) != LUA_TSTRING) {
        luaL_where(L, 1);
        lua_pushfstring(L, "a %s is indexed by a name, not by %s", kind, luaL_typename(L, 2));
        lua_concat(L, 2);
        lua_error(L);
    }
    std::size_t length = 0;
    const char* key = lua_tolstring(L, 2, &length);
    return {key, length};
}

int listIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "list");
    return guarded(L, "list", [&](LuaMethod& m) {
        auto& list = static_cast<List&>(m.checkObject(L, 1, listMeta, "list"));
        if (is(key, "value")) {
            const ItemText value = list.value();
            lua_pushlstring(L, value.data(), value.size());
        } else if (is(key, "selection")) {
            lua_pushinteger(L, list.selection());
        } else if (is(key, "count")) {
            lua_pushinteger(L, list.count());
        } else if (is(key, "dataSource")) {
            lua_pushlstring(L, list.dataSource().data(), list.dataSource().size());
        } else if (is(key, "name")) {
            lua_pushlstring(L, list.name().data(), list.name().size());
        } else {
            noSuchProperty(L, "list", key);
        }
        return 1;
    });
}

int listNewIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "list");
    if (is(key, "value") || is(key, "dataSource")) {
        const std::string_view text = checkText(L, 3, is(key, "value") ? "list.value" : "list.dataSource");
        return guarded(L, "list", [&](LuaMethod& m) {
            auto& list = static_cast<List&>(m.checkObject(L, 1, listMeta, "list"));
            if (is(key, "value"))
                list.setValue(text, m.callSite(L));
            else
                list.setDataSource(std::string(text), m.callSite(L));
            return 0;
        });
    }
    if (is(key, "selection") || is(key, "count")) {
        const std::int64_t number = checkWhole(L, 3, is(key, "selection") ? "list.selection" : "list.count");
        return guarded(L, "list", [&](LuaMethod& m) {
            auto& list = static_cast<List&>(m.checkObject(L, 1, listMeta, "list"));
            if (is(key, "selection"))
                list.setSelection(number, m.callSite(L));
            else
                list.setCount(number, m.callSite(L));
            return 0;
        });
    }
    noSuchProperty(L, "list", key);
}

int fieldAction(lua_State* L) {
    colon(L, fieldMeta, "field:action");
    const FieldAction action = checkAction(L, 2, "field:action");
    return guarded(L, "field:action", [&](LuaMethod& m) {
        static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field:action")).action(action, m.callSite(L));
        return 0;
    });
}

int fieldPostAction(lua_State* L) {
    colon(L, fieldMeta, "field:postAction");
    const FieldAction action = checkAction(L, 2, "field:postAction");
    return guarded(L, "field:postAction", [&](LuaMethod& m) {
        static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field:postAction")).postAction(action, m.callSite(L));
        return 0;
    });
}

int fieldReSync(lua_State* L) {
    return guarded(L, "field:reSync", [&](LuaMethod& m) {
        auto& field = static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field:reSync"));
        field.reSync(m.checkCursor(L, 2, "field:reSync"), m.callSite(L));
        return 0;
    });
}

int fieldDeleteObject(lua_State* L) {
    return guarded(L, "field:deleteObject", [&](LuaMethod& m) {
        auto& field = static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field:deleteObject"));
        field.deleteObject(m.callSite(L));
        m.deleted(field);
        return 0;
    });
}

int fieldIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "field");
    return guarded(L, "field", [&](LuaMethod& m) {
        auto& field = static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field"));
        if (is(key, "value"))
            lua_pushlstring(L, field.value().data(), field.value().size());
        else if (is(key, "name"))
            lua_pushlstring(L, field.name().data(), field.name().size());
        else if (is(key, "fieldName"))
            lua_pushlstring(L, field.fieldName().data(), field.fieldName().size());
        else if (is(key, "action"))
            lua_pushcfunction(L, fieldAction);
        else if (is(key, "postAction"))
            lua_pushcfunction(L, fieldPostAction);
        else if (is(key, "reSync"))
            lua_pushcfunction(L, fieldReSync);
        else if (is(key, "deleteObject"))
            lua_pushcfunction(L, fieldDeleteObject);
        else
            noSuchProperty(L, "field", key);
        return 1;
    });
}

int fieldNewIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "field");
    if (!is(key, "value") && !is(key, "fieldName"))
        noSuchProperty(L, "field", key);
    const std::string_view text = checkText(L, 3, is(key, "value") ? "field.value" : "field.fieldName");
    return guarded(L, "field", [&](LuaMethod& m) {
        auto& field = static_cast<Field&>(m.checkObject(L, 1, fieldMeta, "field"));
        if (is(key, "value"))
            field.setValue(std::string(text), m.callSite(L));
        else
            field.setFieldName(std::string(text), m.callSite(L));
        return 0;
    });
}

int pageMoveTo(lua_State* L) {
    return guarded(L, "page:moveTo", [&](LuaMethod& m) {
        auto& page = static_cast<Page&>(m.checkObject(L, 1, pageMeta, "page:moveTo"));
        lua_pushboolean(L, page.moveTo(m.callSite(L)));
        return 1;
    });
}

// Pages, buttons and the other kinds: their name, and a page's moveTo.
int objectIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "object");
    return guarded(L, "object", [&](LuaMethod& m) {
        UIObject& object = m.checkObject(L, 1, nullptr, "object");
        if (is(key, "name"))
            lua_pushlstring(L, object.name().data(), object.name().size());
        else if (is(key, "moveTo") && object.kind() == ObjectKind::Page)
            lua_pushcfunction(L, pageMoveTo);
        else if (is(key, "label") && object.kind() == ObjectKind::Button)
            lua_pushstring(L, static_cast<Button&>(object).label().c_str());
        else
            noSuchProperty(L, std::string(kindName(object.kind())).c_str(), key);
        return 1;
    });
}

int readOnly(lua_State* L) {
    const std::string_view key = checkKey(L, "object");
    noSuchProperty(L, "page or button", key);
}

// ---- The event -------------------------------------------------------------------------------

int eventDoDefault(lua_State* L) {
    return guarded(L, "eventInfo:doDefault", [&](LuaMethod& m) {
        m.checkEvent(L, 1, "eventInfo:doDefault").doDefault(m.callSite(L));
        return 0;
    });
}

int eventDisableDefault(lua_State* L) {
    return guarded(L, "eventInfo:disableDefault", [&](LuaMethod& m) {
        m.checkEvent(L, 1, "eventInfo:disableDefault").disableDefault(m.callSite(L));
        return 0;
    });
}

int eventSetErrorCode(lua_State* L) {
    colon(L, eventMeta, "eventInfo:setErrorCode");
    if (lua_type(L, 2) != LUA_TSTRING || checkText(L, 2, "eventInfo:setErrorCode") != "CanNotDepart")
        argumentError(L, "eventInfo:setErrorCode", 2, "CanNotDepart");
    return guarded(L, "eventInfo:setErrorCode", [&](LuaMethod& m) {
        Event& event = m.checkEvent(L, 1, "eventInfo:setErrorCode");
        if (event.kind() != EventKind::Arrive && event.kind() != EventKind::Depart &&
            event.kind() != EventKind::CanDepart)
            throw HostError("eventInfo:setErrorCode", "a " + std::string(eventName(event.kind())) +
                                                          " event has no error code");
        static_cast<MoveEvent&>(event).setErrorCode(ErrorCode::CanNotDepart, m.callSite(L));
        return 0;
    });
}

int eventIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "eventInfo");
    return guarded(L, "eventInfo", [&](LuaMethod& m) {
        Event& event = m.checkEvent(L, 1, "eventInfo");
        if (is(key, "self")) {
            m.pushObject(L, event.self());
        } else if (is(key, "vChar") && event.kind() == EventKind::KeyChar) {
            const std::string& character = static_cast<KeyEvent&>(event).vChar();
            lua_pushlstring(L, character.data(), character.size());
        } else if (is(key, "isPreFilter")) {
            lua_pushboolean(L, event.isPreFilter());
        } else if (is(key, "doDefault")) {
            lua_pushcfunction(L, eventDoDefault);
        } else if (is(key, "disableDefault")) {
            lua_pushcfunction(L, eventDisableDefault);
        } else if (is(key, "setErrorCode")) {
            lua_pushcfunction(L, eventSetErrorCode);
        } else {
            noSuchProperty(L, (std::string(eventName(event.kind())) + " event").c_str(), key);
        }
        return 1;
    });
}

// ---- Cursors and tables ----------------------------------------------------------------------

int newCursor(lua_State* L) {
    return guarded(L, "TCursor", [&](LuaMethod& m) {
        m.newCursor(L);
        return 1;
    });
}

template <class Body> int cursorCall(lua_State* L, const char* operation, Body&& body) {
    return guarded(L, operation, [&](LuaMethod& m) { return body(m, m.checkCursor(L, 1, operation)); });
}

int cursorOpen(lua_State* L) {
    colon(L, cursorMeta, "TCursor:open");
    const std::string_view table = checkText(L, 2, "TCursor:open");
    return cursorCall(L, "TCursor:open", [&](LuaMethod& m, TCursor& tc) {
        tc.open(table, m.callSite(L));
        return 0;
    });
}

int cursorAttach(lua_State* L) {
    return cursorCall(L, "TCursor:attach", [&](LuaMethod& m, TCursor& tc) {
        tc.attach(static_cast<Field&>(m.checkObject(L, 2, fieldMeta, "TCursor:attach")), m.callSite(L));
        return 0;
    });
}

int cursorSwitchIndex(lua_State* L) {
    colon(L, cursorMeta, "TCursor:switchIndex");
    const std::string_view index = checkText(L, 2, "TCursor:switchIndex");
    return cursorCall(L, "TCursor:switchIndex", [&](LuaMethod& m, TCursor& tc) {
        tc.switchIndex(index, m.callSite(L));
        return 0;
    });
}

int cursorSetFilter(lua_State* L) {
    colon(L, cursorMeta, "TCursor:setFilter");
    const Value low = checkValue(L, 2, "TCursor:setFilter");
    const Value high = checkValue(L, 3, "TCursor:setFilter");
    return cursorCall(L, "TCursor:setFilter", [&](LuaMethod& m, TCursor& tc) {
        tc.setFilter(low, high, m.callSite(L));
        return 0;
    });
}

int cursorScan(lua_State* L) {
    colon(L, cursorMeta, "TCursor:scan");
    if (lua_type(L, 2) != LUA_TFUNCTION)
        argumentError(L, "TCursor:scan", 2, "a function, the body run for each record");
    return cursorCall(L, "TCursor:scan", [&](LuaMethod& m, TCursor& tc) {
        tc.scan(
            [&] {
                lua_pushvalue(L, 2);
                if (lua_pcall(L, 0, 0, 0) != LUA_OK)
                    m.callbackFailed(L);
            },
            m.callSite(L));
        return 0;
    });
}

int cursorRecNo(lua_State* L) {
    return cursorCall(L, "TCursor:RecNo", [&](LuaMethod&, TCursor& tc) {
        lua_pushinteger(L, tc.RecNo());
        return 1;
    });
}

int cursorField(lua_State* L) {
    colon(L, cursorMeta, "TCursor:field");
    const std::string_view name = checkText(L, 2, "TCursor:field");
    return cursorCall(L, "TCursor:field", [&](LuaMethod&, TCursor& tc) {
        pushValue(L, tc.field(name));
        return 1;
    });
}

int cursorNRecords(lua_State* L) {
    return cursorCall(L, "TCursor:nRecords", [&](LuaMethod& m, TCursor& tc) {
        lua_pushinteger(L, tc.nRecords(m.callSite(L)));
        return 1;
    });
}

int cursorLocate(lua_State* L) {
    colon(L, cursorMeta, "TCursor:locate");
    const std::string_view name = checkText(L, 2, "TCursor:locate");
    const Value value = checkValue(L, 3, "TCursor:locate");
    return cursorCall(L, "TCursor:locate", [&](LuaMethod& m, TCursor& tc) {
        lua_pushboolean(L, tc.locate(name, value, m.callSite(L)));
        return 1;
    });
}

int cursorEdit(lua_State* L) {
    return cursorCall(L, "TCursor:edit", [&](LuaMethod& m, TCursor& tc) {
        tc.edit(m.callSite(L));
        return 0;
    });
}

int cursorInsertRecord(lua_State* L) {
    return cursorCall(L, "TCursor:insertRecord", [&](LuaMethod& m, TCursor& tc) {
        tc.insertRecord(m.callSite(L));
        return 0;
    });
}

int cursorDeleteRecord(lua_State* L) {
    return cursorCall(L, "TCursor:deleteRecord", [&](LuaMethod& m, TCursor& tc) {
        tc.deleteRecord(m.callSite(L));
        return 0;
    });
}

int cursorEndEdit(lua_State* L) {
    return cursorCall(L, "TCursor:endEdit", [&](LuaMethod& m, TCursor& tc) {
        tc.endEdit(m.callSite(L));
        return 0;
    });
}

int cursorSetField(lua_State* L) {
    colon(L, cursorMeta, "TCursor:setField");
    const std::string_view name = checkText(L, 2, "TCursor:setField");
    const Value value = checkValue(L, 3, "TCursor:setField");
    return cursorCall(L, "TCursor:setField", [&](LuaMethod& m, TCursor& tc) {
        tc.setField(name, value, m.callSite(L));
        return 0;
    });
}

// Named with their lengths, so that a field's name is told from them at a glance.
struct CursorMethod {
    std::string_view name;
    lua_CFunction function;
};
constexpr CursorMethod cursorMethods[] = {
    {"open", cursorOpen},
    {"attach", cursorAttach},
    {"switchIndex", cursorSwitchIndex},
    {"setFilter", cursorSetFilter},
    {"scan", cursorScan},
    {"RecNo", cursorRecNo},
    {"field", cursorField},
    {"nRecords", cursorNRecords},
    {"locate", cursorLocate},
    {"edit", cursorEdit},
    {"insertRecord", cursorInsertRecord},
    {"deleteRecord", cursorDeleteRecord},
    {"endEdit", cursorEndEdit},
    {"setField", cursorSetField},
};

// tc.name is a method when one is so named, else the field of that name on the current record.
int cursorIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "TCursor");
    for (const CursorMethod& entry : cursorMethods) {
        if (key == entry.name) {
            lua_pushcfunction(L, entry.function);
            return 1;
        }
    }
    return cursorCall(L, "TCursor", [&](LuaMethod&, TCursor& tc) {
        pushValue(L, tc.field(key));
        return 1;
    });
}

int cursorNewIndex(lua_State* L) {
    const std::string_view name = checkKey(L, "TCursor");
    const Value value = checkValue(L, 3, "TCursor");
    return cursorCall(L, "TCursor", [&](LuaMethod& m, TCursor& tc) {
        tc.setField(name, value, m.callSite(L));
        return 0;
    });
}

int cursorCollect(lua_State* L) {
    auto* box = static_cast<LuaMethod::CursorBox*>(luaL_checkudata(L, 1, cursorMeta));
    delete box->cursor;
    box->cursor = nullptr;
    return 0;
}

int newBuild(lua_State* L) {
    const std::string_view table = checkText(L, 1, "TableBuild");
    return guarded(L, "TableBuild", [&](LuaMethod& m) {
        LuaMethod::BuildBox& box = m.newBuild(L);
        box.build = new TableBuild(m.form().data(), table, m.callSite(L));
        return 1;
    });
}

int buildPublish(lua_State* L) {
    return guarded(L, "TableBuild:publish", [&](LuaMethod& m) {
        auto* box = static_cast<LuaMethod::BuildBox*>(luaL_checkudata(L, 1, buildMeta));
        if (!box->build)
            throw HostError("TableBuild:publish", "the build ended with the run that began it");
        box->build->publish(m.callSite(L));
        return 0;
    });
}

int buildIndex(lua_State* L) {
    const std::string_view key = checkKey(L, "TableBuild");
    if (key != "publish")
        noSuchProperty(L, "TableBuild", key);
    lua_pushcfunction(L, buildPublish);
    return 1;
}

int buildCollect(lua_State* L) {
    auto* box = static_cast<LuaMethod::BuildBox*>(luaL_checkudata(L, 1, buildMeta));
    delete box->build;
    box->build = nullptr;
    return 0;
}

// ---- The sandbox ---------------------------------------------------------------------------------

void setFunctions(lua_State* L, std::initializer_list<luaL_Reg> functions) {
    for (const luaL_Reg& entry : functions) {
        lua_pushcfunction(L, entry.func);
        lua_setfield(L, -2, entry.name);
    }
}

void makeMeta(lua_State* L, const char* name, lua_CFunction index, lua_CFunction newIndex,
              lua_CFunction collect = nullptr) {
    luaL_newmetatable(L, name);
    lua_pushcfunction(L, index);
    lua_setfield(L, -2, "__index");
    lua_pushcfunction(L, newIndex);
    lua_setfield(L, -2, "__newindex");
    if (collect) {
        lua_pushcfunction(L, collect);
        lua_setfield(L, -2, "__gc");
    }
    // getmetatable(list) gives this text, so that a script cannot reach the host's metatable.
    lua_pushstring(L, name);
    lua_setfield(L, -2, "__metatable");
    methodOf(L).keepMetatable(name, lua_topointer(L, -1));
    lua_pop(L, 1);
}

// The libraries a method may use, without what reaches files, the process, other code or the
// interpreter's inside, and without coroutines (the watchdog calls in the hook of the method's
// own thread only); then the host's names.
void openSandbox(lua_State* L) {
    static constexpr luaL_Reg libraries[] = {
        {LUA_GNAME, luaopen_base},          {LUA_TABLIBNAME, luaopen_table}, {LUA_STRLIBNAME, luaopen_string},
        {LUA_MATHLIBNAME, luaopen_math},    {LUA_UTF8LIBNAME, luaopen_utf8},
    };
    for (const luaL_Reg& library : libraries) {
        luaL_requiref(L, library.name, library.func, 1);
        lua_pop(L, 1);
    }
    lua_pushglobaltable(L);
    for (const char* name : {"dofile", "loadfile", "load", "require", "print", "collectgarbage", "rawset",
                             "rawget", "rawequal", "rawlen"}) {
        lua_pushnil(L);
        lua_setfield(L, -2, name);
    }
    lua_getfield(L, -1, "string");
    lua_pushnil(L);
    lua_setfield(L, -2, "dump");
    lua_pop(L, 1);

    setFunctions(L, {{"upper", luaUpper},
                     {"substr", luaSubstr},
                     {"size", luaSize},
                     {"isBlank", luaIsBlank},
                     {"textEqual", luaTextEqual},
                     {"compareText", luaCompareText},
                     {"String", luaString},
                     {"SmallInt", luaSmallInt},
                     {"TCursor", newCursor},
                     {"TableBuild", newBuild}});
    for (const char* constant : {"EditDropDownList", "DataRefresh", "CanNotDepart", "FieldTool"}) {
        lua_pushstring(L, constant);
        lua_setfield(L, -2, constant);
    }
    lua_newtable(L);
    setFunctions(L, {{"field", formField},
                     {"list", formList},
                     {"page", formPage},
                     {"message", formMessage},
                     {"msgInfo", formMsgInfo},
                     {"delayScreenUpdates", formDelayScreenUpdates},
                     {"executeQBEString", formExecuteQBEString},
                     {"dmAddTable", formDmAddTable},
                     {"dmRemoveTable", formDmRemoveTable},
                     {"IsTable", formIsTable},
                     {"create", formCreate},
                     {"createTable", formCreateTable},
                     {"createIndex", formCreateIndex}});
    lua_setfield(L, -2, "form");
    lua_pop(L, 1);

    makeMeta(L, listMeta, listIndex, listNewIndex);
    makeMeta(L, fieldMeta, fieldIndex, fieldNewIndex);
    makeMeta(L, pageMeta, objectIndex, readOnly);
    makeMeta(L, buttonMeta, objectIndex, readOnly);
    makeMeta(L, objectMeta, objectIndex, readOnly);
    makeMeta(L, eventMeta, eventIndex, readOnly);
    makeMeta(L, cursorMeta, cursorIndex, cursorNewIndex, cursorCollect);
    makeMeta(L, buildMeta, buildIndex, readOnly, buildCollect);
    luaL_newmetatable(L, moneyMeta);
    lua_pushcfunction(L, moneyToString);
    lua_setfield(L, -2, "__tostring");
    lua_pushstring(L, moneyMeta);
    lua_setfield(L, -2, "__metatable");
    methodOf(L).keepMetatable(moneyMeta, lua_topointer(L, -1));
    lua_pop(L, 1);
}

void hook(lua_State* L, lua_Debug* ar) {
    LuaMethod& method = methodOf(L);
    if (ar->event == LUA_HOOKLINE)
        method.line(L, ar);
    else
        method.tick(L);
}

constexpr int instructionsPerTick = 1000;

// Calls the running method's hook in every so often, from a thread of its own (lua_sethook is
// made to be called so, as from a signal handler), so that between the calls the method runs
// with no hook at all: a count hook would make every instruction slower. The hook, on the
// method's own thread, looks at the clock, the user's stop and the stepping, then takes itself
// out again. The methods running are a stack: one may run inside another.
class Watchdog {
public:
    static Watchdog& instance() {
        static Watchdog watchdog;
        return watchdog;
    }
    ~Watchdog() {
        {
            const std::lock_guard<std::mutex> held(m_lock);
            m_stopping = true;
        }
        m_wake.notify_one();
        if (m_thread.joinable())
            m_thread.join();
    }
    void enter(lua_State* L, bool lines) {
        const std::lock_guard<std::mutex> held(m_lock);
        m_running.push_back({L, lines});
        // Not woken: a method that ends within the watchdog's wait costs it nothing, and one
        // that runs on is seen at the next look.
        if (!m_thread.joinable())
            m_thread = std::thread([this] { watch(); });
    }
    void leave(lua_State* L) {
        const std::lock_guard<std::mutex> held(m_lock);
        lua_sethook(L, nullptr, 0, 0);
        if (!m_running.empty())
            m_running.pop_back();
    }
    // The hook the watchdog sets includes the line hook while `lines`.
    void setLines(lua_State* L, bool lines) {
        const std::lock_guard<std::mutex> held(m_lock);
        for (Running& each : m_running)
            if (each.lua == L)
                each.lines = lines;
    }

private:
    struct Running {
        lua_State* lua;
        bool lines;
    };
    void watch() {
        std::unique_lock<std::mutex> held(m_lock);
        while (!m_stopping) {
            // Seldom while no method runs, often while one does.
            m_wake.wait_for(held, std::chrono::milliseconds(m_running.empty() ? 250 : 20));
            if (!m_stopping && !m_running.empty()) {
                const Running& top = m_running.back();
                lua_sethook(top.lua, hook, LUA_MASKCOUNT | (top.lines ? LUA_MASKLINE : 0), 1);
            }
        }
    }
    std::mutex m_lock;
    std::condition_variable m_wake;
    std::vector<Running> m_running;
    bool m_stopping = false;
    std::thread m_thread;
};

const char* eventFunctionName(EventKind kind) {
    switch (kind) {
    case EventKind::Open:
        return "open";
    case EventKind::PushButton:
        return "pushButton";
    case EventKind::KeyChar:
        return "keyChar";
    case EventKind::Arrive:
        return "arrive";
    case EventKind::Depart:
        return "depart";
    case EventKind::CanDepart:
        return "canDepart";
    }
    return "";
}

// "examples/lua/Example9.lua:23: unexpected symbol" → 23.
int lineOf(std::string_view message, std::string_view file) {
    if (!message.starts_with(file) || message.size() <= file.size() || message[file.size()] != ':')
        return 0;
    int line = 0;
    for (std::size_t i = file.size() + 1; i < message.size() && message[i] >= '0' && message[i] <= '9'; ++i)
        line = line * 10 + (message[i] - '0');
    return line;
}

} // namespace

// ---- The method's side of the binding ----------------------------------------------------------

void* LuaMethod::allocate(void* ud, void* ptr, std::size_t osize, std::size_t nsize) {
    auto& method = *static_cast<LuaMethod*>(ud);
    const std::size_t old = ptr ? osize : 0;
    if (nsize == 0) {
        std::free(ptr);
        method.m_used -= old;
        return nullptr;
    }
    // Room to raise the error once the limit is met.
    const std::size_t limit = method.m_limit + (method.m_fatal != Fatal::None ? (std::size_t{1} << 20) : 0);
    if (nsize > old && method.m_used - old + nsize > limit) {
        if (method.m_depth > 0 && method.m_fatal == Fatal::None) {
            // Where it stands now, at every refusal: the error that follows names no line, and
            // while Lua collects its garbage it gives up at the first refusal, before the
            // watchdog may have noted a place.
            lua_Debug ar;
            for (int level = 0; lua_getstack(method.m_lua, level, &ar); ++level) {
                lua_getinfo(method.m_lua, "Sl", &ar);
                if (ar.currentline >= 0) {
                    method.m_fatalPlace = std::string(ar.source[0] == '@' ? ar.source + 1 : ar.source) + ":" +
                                          std::to_string(ar.currentline);
                    break;
                }
            }
            // Lua collects its garbage and asks again before it gives up: a second refusal in a
            // row is the end.
            if (method.m_allocationFailed)
                method.m_fatal = Fatal::Memory;
        }
        method.m_allocationFailed = true;
        return nullptr;
    }
    void* block = std::realloc(ptr, nsize);
    if (!block)
        return nullptr;
    method.m_allocationFailed = false;
    method.m_used = method.m_used - old + nsize;
    return block;
}

void LuaMethod::requireRun(lua_State* L, const char* operation) {
    if (m_depth > 0 || !operation)
        return;
    (void)L;
    throw HostError(operation, "the host's operations can be called only while the method runs, not as its file loads");
}

CallSite LuaMethod::callSite(lua_State* L) {
    lua_Debug ar;
    for (int level = 1; lua_getstack(L, level, &ar); ++level) {
        if (m_onlyFile) {
            lua_getinfo(L, "l", &ar);
            if (ar.currentline >= 0)
                return CallSite::current(m_onlyFile, ar.currentline);
            continue;
        }
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline < 0)
            continue;
        if (ar.source != m_lastSource) {
            m_lastSource = ar.source;
            m_lastFile = internedFileName(ar.source[0] == '@' ? ar.source + 1 : ar.source);
        }
        return CallSite::current(m_lastFile, ar.currentline);
    }
    return CallSite::current("", 0);
}

std::string LuaMethod::place(lua_State* L, int level) {
    lua_Debug ar;
    for (; lua_getstack(L, level, &ar); ++level) {
        lua_getinfo(L, "Sl", &ar);
        if (ar.currentline >= 0)
            return std::string(ar.source[0] == '@' ? ar.source + 1 : ar.source) + ":" + std::to_string(ar.currentline);
    }
    return {};
}

void LuaMethod::hostFailed(lua_State* L, const HostError& error) {
    // A stop asked for by the user ends the whole method, whatever it catches.
    if (error.reason() == "stopped by the user" && m_fatal == Fatal::None) {
        m_fatal = Fatal::Stop;
        m_stop = error;
        m_fatalPlace = place(L, 1);
    }
    m_hostError = error;
    const std::string where = place(L, 1);
    m_raised = (where.empty() ? "" : where + ": ") + error.what();
    lua_pushlstring(L, m_raised.data(), m_raised.size());
}

void LuaMethod::otherFailed(lua_State* L, const std::string& what) {
    m_hostError.reset();
    const std::string where = place(L, 1);
    const std::string text = (where.empty() ? "" : where + ": ") + what;
    lua_pushlstring(L, text.data(), text.size());
}

void LuaMethod::raise(lua_State* L) {
    if (m_fatal != Fatal::None)
        raiseFatal(L);
    lua_error(L);
    std::abort();
}

void LuaMethod::callbackFailed(lua_State*) {
    // The error stays on the stack for the bound function to raise again.
    throw LuaCallbackFailed{};
}

void LuaMethod::pushObject(lua_State* L, UIObject& object) {
    auto* ref = static_cast<ObjectRef*>(lua_newuserdatauv(L, sizeof(ObjectRef), 0));
    ref->object = &object;
    ref->run = m_run;
    switch (object.kind()) {
    case ObjectKind::List:
        luaL_setmetatable(L, listMeta);
        break;
    case ObjectKind::Field:
        luaL_setmetatable(L, fieldMeta);
        break;
    case ObjectKind::Page:
        luaL_setmetatable(L, pageMeta);
        break;
    case ObjectKind::Button:
        luaL_setmetatable(L, buttonMeta);
        break;
    default:
        luaL_setmetatable(L, objectMeta);
        break;
    }
}

UIObject& LuaMethod::checkObject(lua_State* L, int index, const char* meta, const char* operation) {
    void* data = nullptr;
    if (meta) {
        data = testUserdata(L, index, meta);
    } else {
        for (const char* each : {pageMeta, buttonMeta, objectMeta, listMeta, fieldMeta})
            if ((data = testUserdata(L, index, each)))
                break;
    }
    if (!data) {
        const std::string wanted = meta ? std::string("a ") + (meta + 4) : std::string("an object");
        throw HostError(operation, "argument " + std::to_string(index) + " must be " + lowerAscii(wanted) +
                                       " of the form, not " + luaL_typename(L, index) +
                                       (index == 1 ? " (call it with a colon: object:" +
                                                         std::string(std::strchr(operation, ':') ? std::strchr(operation, ':') + 1 : "name") +
                                                         "(...))"
                                                   : ""));
    }
    auto* ref = static_cast<ObjectRef*>(data);
    if (ref->run != m_run || (!m_deleted.empty() && m_deleted.contains(ref->object)))
        throw HostError(operation, "the object was found in an earlier run of the method, or deleted since; "
                                   "find it again by its name");
    return *ref->object;
}

Event& LuaMethod::checkEvent(lua_State* L, int index, const char* operation) {
    auto* ref = static_cast<EventRef*>(testUserdata(L, index, eventMeta));
    if (!ref)
        throw HostError(operation, "argument " + std::to_string(index) + " must be the method's eventInfo, not " +
                                       luaL_typename(L, index) + " (call it with a colon: eventInfo:doDefault())");
    for (const EventRef& active : m_events)
        if (active.serial == ref->serial)
            return *active.event;
    throw HostError(operation, "this eventInfo is of a run of the method that has ended");
}

TCursor& LuaMethod::checkCursor(lua_State* L, int index, const char* operation) {
    auto* box = static_cast<CursorBox*>(testUserdata(L, index, cursorMeta));
    if (!box)
        throw HostError(operation, "argument " + std::to_string(index) + " must be a TCursor, not " +
                                       luaL_typename(L, index) + " (call it with a colon: tc:open(\"Load1\"))");
    if (!box->cursor)
        throw HostError(operation, "the cursor was closed when the run that made it ended");
    return *box->cursor;
}

void LuaMethod::pushEvent(lua_State* L, Event& event) {
    auto* ref = static_cast<EventRef*>(lua_newuserdatauv(L, sizeof(EventRef), 0));
    ref->event = &event;
    ref->serial = m_events.back().serial;
    luaL_setmetatable(L, eventMeta);
}

LuaMethod::CursorBox& LuaMethod::newCursor(lua_State* L) {
    auto* box = static_cast<CursorBox*>(lua_newuserdatauv(L, sizeof(CursorBox), 0));
    box->cursor = nullptr;
    luaL_setmetatable(L, cursorMeta);
    box->cursor = new TCursor(m_form.data());
    m_cursors.push_back(box);
    return *box;
}

LuaMethod::BuildBox& LuaMethod::newBuild(lua_State* L) {
    auto* box = static_cast<BuildBox*>(lua_newuserdatauv(L, sizeof(BuildBox), 0));
    box->build = nullptr;
    luaL_setmetatable(L, buildMeta);
    m_builds.push_back(box);
    return *box;
}

void LuaMethod::setHook(lua_State* L, bool lines) {
    m_linesOn = lines;
    // Without lines, no hook until the watchdog calls it in again.
    if (lines)
        lua_sethook(L, hook, LUA_MASKCOUNT | LUA_MASKLINE, instructionsPerTick);
    else
        lua_sethook(L, nullptr, 0, 0);
    Watchdog::instance().setLines(L, lines);
}

void LuaMethod::raiseFatal(lua_State* L) {
    // Every instruction from here on fails again, so that no pcall of the script's own can go on.
    lua_sethook(L, hook, LUA_MASKCOUNT, 1);
    lua_pushstring(L, "the method was stopped");
    lua_error(L);
    std::abort();
}

void LuaMethod::tick(lua_State* L) {
    if (m_fatal != Fatal::None)
        raiseFatal(L);
    if (m_depth == 0 && m_started == std::chrono::steady_clock::time_point()) {
        lua_sethook(L, nullptr, 0, 0);
        return;
    }
    lua_Debug ar;
    if (lua_getstack(L, 0, &ar) && lua_getinfo(L, "Sl", &ar) && ar.currentline >= 0)
        m_fatalPlace = std::string(ar.source[0] == '@' ? ar.source + 1 : ar.source) + ":" + std::to_string(ar.currentline);
    const auto spent = std::chrono::steady_clock::now() - m_started -
                       (m_form.actionLog().pausedTime() - m_pausedAtStart);
    if (spent > m_timeLimit) {
        m_fatal = Fatal::Time;
        raiseFatal(L);
    }
    if (m_depth > 0) {
        try {
            m_form.checkIn();
        } catch (const HostError& error) {
            m_fatal = Fatal::Stop;
            m_stop = error;
        }
        if (m_fatal != Fatal::None)
            raiseFatal(L);
    }
    setHook(L, m_depth > 0 && m_owner.m_lineObserver && m_owner.m_lineObserver->linesWanted());
}

void LuaMethod::line(lua_State* L, lua_Debug* ar) {
    LineObserver* observer = m_owner.m_lineObserver;
    if (m_depth == 0 || !observer)
        return;
    lua_getinfo(L, "S", ar);
    if (ar->source != m_lastSource) {
        m_lastSource = ar->source;
        m_lastFile = internedFileName(ar->source[0] == '@' ? ar->source + 1 : ar->source);
    }
    if (observer->stopsAt(m_lastFile, ar->currentline)) {
        LineStop stop{m_title, m_lastFile, ar->currentline, locals(L, ar)};
        {
            const ActionLog::ClockPause pause(m_form.actionLog());
            try {
                observer->stopped(stop);
            } catch (const std::exception&) {
                // An observer that fails lets the method go on.
            }
        }
    }
    // The user may have asked to stop while it stood here.
    try {
        m_form.checkIn();
    } catch (const HostError& error) {
        m_fatal = Fatal::Stop;
        m_stop = error;
        raiseFatal(L);
    }
    setHook(L, observer->linesWanted());
}

std::string LuaMethod::describe(lua_State* L, int index) {
    switch (lua_type(L, index)) {
    case LUA_TNIL:
        return "nil";
    case LUA_TBOOLEAN:
        return lua_toboolean(L, index) ? "true" : "false";
    case LUA_TNUMBER:
        return lua_isinteger(L, index) ? std::to_string(lua_tointeger(L, index))
                                       : String(static_cast<double>(lua_tonumber(L, index)));
    case LUA_TSTRING: {
        std::size_t length = 0;
        const char* text = lua_tolstring(L, index, &length);
        return inQuotes(std::string_view(text, length));
    }
    case LUA_TUSERDATA: {
        if (auto* money = static_cast<Money*>(testUserdata(L, index, moneyMeta)))
            return String(*money);
        if (testUserdata(L, index, cursorMeta))
            return "a TCursor";
        if (testUserdata(L, index, eventMeta))
            return "the eventInfo";
        for (const char* meta : {listMeta, fieldMeta, pageMeta, buttonMeta, objectMeta}) {
            if (auto* ref = static_cast<ObjectRef*>(testUserdata(L, index, meta))) {
                if (ref->run != m_run || m_deleted.contains(ref->object))
                    return "an object of an earlier run";
                return lowerAscii(kindName(ref->object->kind())) + " " + ref->object->name();
            }
        }
        return "userdata";
    }
    default:
        return luaL_typename(L, index);
    }
}

std::vector<LocalValue> LuaMethod::locals(lua_State* L, lua_Debug* ar) {
    std::vector<LocalValue> found;
    if (!lua_checkstack(L, 4))
        return found;
    for (int n = 1; const char* name = lua_getlocal(L, ar, n); ++n) {
        if (name[0] != '(')
            found.push_back({name, describe(L, -1)});
        lua_pop(L, 1);
    }
    lua_getinfo(L, "f", ar);
    for (int n = 1; const char* name = lua_getupvalue(L, -1, n); ++n) {
        if (std::string_view(name) != "_ENV" && name[0] != '\0')
            found.push_back({name, describe(L, -1)});
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return found;
}

std::optional<LoadError> LuaMethod::load(const std::vector<std::pair<std::string, std::string>>& files) {
    m_lua = lua_newstate(&LuaMethod::allocate, this);
    if (!m_lua)
        return LoadError{files.empty() ? "" : files.back().first, 0, "no memory for the method"};
    lua_State* L = m_lua;
    *static_cast<LuaMethod**>(lua_getextraspace(L)) = this;
    m_limit = m_owner.m_limits.memory;
    m_timeLimit = m_owner.m_limits.time;
    // The libraries and the host's names: made in protected mode, as memory may run out.
    lua_pushcfunction(L, [](lua_State* S) {
        openSandbox(S);
        return 0;
    });
    if (lua_pcall(L, 0, 0, 0) != LUA_OK)
        return LoadError{files.empty() ? "" : files.back().first, 0, "no memory for the method"};

    for (const auto& [file, text] : files) {
        const std::string chunkName = "@" + file;
        // Text only: a precompiled chunk could break the interpreter's own checks.
        int status = luaL_loadbufferx(L, text.data(), text.size(), chunkName.c_str(), "t");
        if (status == LUA_OK) {
            // A file's top level runs as it loads, under the same limits as a run.
            m_started = std::chrono::steady_clock::now();
            m_pausedAtStart = m_form.actionLog().pausedTime();
            m_fatal = Fatal::None;
            Watchdog::instance().enter(L, false);
            status = lua_pcall(L, 0, 0, 0);
            Watchdog::instance().leave(L);
            m_started = {};
        }
        if (status != LUA_OK) {
            std::string message = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "the file does not load";
            if (m_fatal == Fatal::Time)
                message = file + ": its top level ran for " + secondsText(m_timeLimit);
            else if (m_fatal == Fatal::Memory || status == LUA_ERRMEM)
                message = file + ": its top level used more than " + sizeText(m_limit);
            lua_pop(L, 1);
            return LoadError{file, lineOf(message, file), message};
        }
    }
    const std::string& file = files.back().first;
    if (files.size() == 1)
        m_onlyFile = internedFileName(file);
    if (lua_getglobal(L, eventFunctionName(m_event)) != LUA_TFUNCTION)
        return LoadError{file, 0,
                         file + " defines no function " + eventFunctionName(m_event) + "(eventInfo) for the method"};
    lua_pop(L, 1);
    m_fatal = Fatal::None;
    return std::nullopt;
}

// ---- A run -----------------------------------------------------------------------------------

HostError LuaMethod::failure(lua_State* L, int status) {
    std::string message;
    if (lua_type(L, -1) == LUA_TSTRING)
        message = lua_tostring(L, -1);
    else
        message = std::string("an error whose value is a ") + luaL_typename(L, -1) + ", not a text";
    lua_pop(L, 1);
    const std::string at = m_fatalPlace.empty() ? "" : ", at " + m_fatalPlace;
    switch (m_fatal) {
    case Fatal::Stop:
        return *m_stop;
    case Fatal::Time:
        return HostError(m_title + " was stopped", "it ran for " + secondsText(m_timeLimit) + at);
    case Fatal::Memory:
        return HostError(m_title + " was stopped", "it used more than " + sizeText(m_limit) + at);
    case Fatal::None:
        break;
    }
    if (status == LUA_ERRMEM)
        return HostError(m_title + " was stopped", "it used more than " + sizeText(m_limit) + at);
    // A host error that no pcall of the script caught: as the host said it, and where.
    if (m_hostError && message == m_raised) {
        const std::size_t cut = message.find(": ");
        const std::string where = cut == std::string::npos ? "" : message.substr(0, cut);
        return HostError(m_hostError->operation(), m_hostError->reason() + " (" + m_title + ", " + where + ")");
    }
    return HostError(m_title, message);
}

void LuaMethod::run(Event& event) {
    lua_State* L = m_lua;
    const bool outermost = m_depth == 0;
    if (outermost) {
        ++m_run;
        m_fatal = Fatal::None;
        m_stop.reset();
        m_hostError.reset();
        m_fatalPlace.clear();
        m_deleted.clear();
        m_limit = m_owner.m_limits.memory;
        m_timeLimit = m_owner.m_limits.time;
        m_started = std::chrono::steady_clock::now();
        m_pausedAtStart = m_form.actionLog().pausedTime();
        const bool lines = m_owner.m_lineObserver && m_owner.m_lineObserver->linesWanted();
        Watchdog::instance().enter(L, lines);
        setHook(L, lines);
    }
    m_events.push_back({&event, m_nextEventSerial++});
    ++m_depth;
    ++m_owner.m_running;

    int status = LUA_OK;
    if (!lua_checkstack(L, 4)) {
        status = LUA_ERRMEM;
        lua_pushstring(L, "no room on the stack");
    } else {
        lua_getglobal(L, eventFunctionName(m_event));
        pushEvent(L, event);
        status = lua_pcall(L, 1, 0, 0);
    }
    std::optional<HostError> failed;
    if (status != LUA_OK)
        failed = failure(L, status);

    --m_owner.m_running;
    --m_depth;
    m_events.pop_back();
    if (outermost) {
        Watchdog::instance().leave(L);
        endRun();
    }
    if (failed)
        throw *failed;
}

void LuaMethod::endRun() {
    // A cursor or a build lives for its method's run, as a C++ method's locals do.
    for (CursorBox* box : m_cursors) {
        delete box->cursor;
        box->cursor = nullptr;
    }
    m_cursors.clear();
    for (BuildBox* box : m_builds) {
        delete box->build;
        box->build = nullptr;
    }
    m_builds.clear();
    m_started = {};
    m_fatal = Fatal::None;
    m_allocationFailed = false;
    lua_settop(m_lua, 0);
}

// ---- The methods of one form -----------------------------------------------------------------

ScriptMethods::ScriptMethods(Form& form) : m_form(form) {}

ScriptMethods::~ScriptMethods() = default;

bool ScriptMethods::running() const {
    return m_running > 0;
}

std::optional<LoadError> ScriptMethods::attachText(std::string title, EventKind event, UIObject& object,
                                                   std::vector<std::pair<std::string, std::string>> files) {
    if (m_running > 0)
        return LoadError{files.back().first, 0, "a method is running; it must end before another is attached"};
    auto method = std::make_shared<LuaMethod>(*this, std::move(title), event, object);
    if (std::optional<LoadError> error = method->load(files))
        return error;
    auto call = [method](Form&, Event& eventInfo) { method->run(eventInfo); };
    switch (event) {
    case EventKind::Open:
        m_form.onOpen(call);
        break;
    case EventKind::PushButton:
        m_form.onPushButton(object.name(), call);
        break;
    case EventKind::KeyChar:
        m_form.onKeyChar(object.name(), [method](Form&, KeyEvent& eventInfo) { method->run(eventInfo); });
        break;
    case EventKind::Arrive:
        m_form.onArrive(object.name(), [method](Form&, MoveEvent& eventInfo) { method->run(eventInfo); });
        break;
    case EventKind::Depart:
        m_form.onDepart(object.name(), [method](Form&, MoveEvent& eventInfo) { method->run(eventInfo); });
        break;
    case EventKind::CanDepart:
        m_form.onCanDepart(object.name(), [method](Form&, MoveEvent& eventInfo) { method->run(eventInfo); });
        break;
    }
    m_methods[{&object, event}] = std::move(method);
    return std::nullopt;
}

std::optional<LoadError> ScriptMethods::attach(const ScriptedMethod& method, std::string_view text) {
    std::vector<std::pair<std::string, std::string>> files;
    for (std::string_view used : method.uses)
        files.emplace_back(std::string(used), std::string(shippedLuaText(used)));
    files.emplace_back(std::string(method.file), std::string(text));
    UIObject& object = method.object.empty() ? static_cast<UIObject&>(m_form) : m_form.object(method.object);
    return attachText(std::string(method.title), method.event, object, std::move(files));
}

std::optional<LoadError> ScriptMethods::attach(std::string_view objectName, EventKind event, std::string_view file,
                                               std::string_view text) {
    UIObject& object = equalsIgnoringAsciiCase(objectName, m_form.name()) ? static_cast<UIObject&>(m_form)
                                                                           : m_form.object(objectName);
    const bool fits = event == EventKind::Open        ? object.kind() == ObjectKind::Form
                      : event == EventKind::PushButton ? object.kind() == ObjectKind::Button
                                                       : object.kind() == ObjectKind::Field;
    if (!fits)
        throw HostError("method", "a " + std::string(kindName(object.kind())) + " has no " +
                                      std::string(eventName(event)) + " method");
    std::vector<std::pair<std::string, std::string>> files;
    std::string title = "The " + std::string(eventName(event)) + " method of " + object.name();
    if (const ScriptedMethod* shipped = scriptedMethodOn(object.name(), event)) {
        title = std::string(shipped->title);
        for (std::string_view used : shipped->uses)
            files.emplace_back(std::string(used), std::string(shippedLuaText(used)));
    }
    files.emplace_back(std::string(file), std::string(text));
    return attachText(std::move(title), event, object, std::move(files));
}

std::vector<std::pair<std::string, LoadError>>
ScriptMethods::attachAll(const std::function<std::optional<std::string>(std::string_view name)>& edited) {
    std::vector<std::pair<std::string, LoadError>> errors;
    for (const ScriptedMethod& method : scriptedMethods()) {
        if (edited) {
            if (std::optional<std::string> text = edited(method.name)) {
                std::optional<LoadError> error = attach(method, *text);
                if (!error)
                    continue;
                errors.emplace_back(std::string(method.name), std::move(*error));
            }
        }
        if (std::optional<LoadError> error = attach(method, shippedLuaText(method.file)))
            errors.emplace_back(std::string(method.name), std::move(*error));
    }
    return errors;
}

} // namespace ddl
