// One JSON object a line for each entry of the account, in the keys and order the driver's
// --trace lines have always had.

#include "host/form/AccountLines.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <string_view>

namespace ddl {

namespace {

using Json = nlohmann::ordered_json;

// Texts from the form are UTF-8, but a script may carry broken bytes into a field; those are
// replaced rather than allowed to abort the line.
std::string dumpLine(const Json& json) {
    return json.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string text(std::string_view view) {
    return std::string(view);
}

// The account's own line for the entry; null for the notes, which have none.
Json ownLine(const LogEntry& entry) {
    Json json;
    switch (entry.kind) {
    case EntryKind::Action:
        json["action"] = {{"action", text(entry.name)}, {"object", text(entry.object)}};
        if (!entry.text.empty())
            json["action"]["text"] = text(entry.text);
        if (entry.number)
            json["action"]["number"] = *entry.number;
        break;
    case EntryKind::Event:
        json["raised"] = {
            {"object", text(entry.object)}, {"event", text(entry.name)}, {"method", entry.methodRan}};
        if (!entry.text.empty())
            json["raised"]["text"] = text(entry.text);
        break;
    case EntryKind::Operation: {
        Json op = {{"op", text(entry.name)}, {"object", text(entry.object)}};
        if (entry.hasText)
            op["text"] = text(entry.text);
        if (!entry.detail.empty())
            op["detail"] = text(entry.detail);
        if (entry.number)
            op["number"] = *entry.number;
        op["file"] = entry.source.file ? entry.source.file : "";
        op["line"] = entry.source.line;
        json["op"] = std::move(op);
        break;
    }
    case EntryKind::Default:
        json["default"] = {
            {"object", text(entry.object)}, {"event", text(entry.text)}, {"when", text(entry.name)}};
        break;
    case EntryKind::End: {
        // Milliseconds to the microsecond: finer than that is noise between runs.
        const double ms = std::round(static_cast<double>(entry.totals.elapsed.count()) / 1e3) / 1e3;
        json["totals"] = {{"action", text(entry.name)},
                          {"object", text(entry.object)},
                          {"rows", entry.totals.rowsRead},
                          {"items", entry.totals.itemsWritten},
                          {"ms", ms}};
        break;
    }
    case EntryKind::Refused:
    case EntryKind::Box:
    case EntryKind::Posted:
    case EntryKind::Created:
    case EntryKind::Deleted:
        return nullptr;
    }
    json.begin().value()["depth"] = entry.depth;
    return json;
}

// What --trace prints for the entry, in the form of its trace lines; null for none.
Json traceLine(const LogEntry& entry) {
    Json json;
    switch (entry.kind) {
    case EntryKind::Event:
        if (!entry.methodRan)
            return nullptr;
        json["event"] = {{"object", text(entry.object)}, {"event", text(entry.name)}};
        break;
    case EntryKind::Operation:
        if (entry.name != "message")
            return nullptr;
        json["message"] = text(entry.text);
        break;
    case EntryKind::Refused:
        json["refused"] = text(entry.object);
        break;
    case EntryKind::Box:
        json["dialog"] = {{"title", text(entry.text)}, {"text", text(entry.detail)}};
        break;
    case EntryKind::Posted:
        json["post"] = {{"object", text(entry.object)}, {"action", text(entry.text)}};
        break;
    case EntryKind::Created:
        json["create"] = text(entry.object);
        break;
    case EntryKind::Deleted:
        json["delete"] = text(entry.object);
        break;
    case EntryKind::Action:
    case EntryKind::Default:
    case EntryKind::End:
        return nullptr;
    }
    return json;
}

} // namespace

void appendAccountLines(const LogEntry& entry, AccountLines which, std::vector<std::string>& lines) {
    if (const Json own = ownLine(entry); !own.is_null())
        lines.push_back(dumpLine(own));
    if (which == AccountLines::WithTrace)
        if (const Json traced = traceLine(entry); !traced.is_null())
            lines.push_back(dumpLine(traced));
}

} // namespace ddl
