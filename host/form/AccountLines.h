#pragma once

// The host's account (ActionLog.h) as JSON lines, one object a line: the lines the script
// driver prints with --trace=ops, and the lines the window's event log saves, made in one place
// so that the two never drift apart. README, "The account", describes each line.

#include "host/form/ActionLog.h"

#include <string>
#include <vector>

namespace ddl {

// Which lines an entry gives.
enum class AccountLines {
    // The account's own lines: "action", "raised", "op", "default" and "totals". Boxes,
    // refusals, posted actions and objects created or deleted give none (the driver prints
    // them as its trace's lines).
    Own,
    // Those, and the lines --trace prints for what the entry records: an "event" line after a
    // "raised" line whose method ran, a "message" line after a message operation, and the
    // "dialog", "refused", "post", "create" and "delete" lines. The lines of an action are then
    // the lines --trace=ops prints for it.
    WithTrace,
};

// Appends the lines of `entry`, without line breaks, to `lines`.
void appendAccountLines(const LogEntry& entry, AccountLines which, std::vector<std::string>& lines);

} // namespace ddl
