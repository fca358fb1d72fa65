#pragma once

// What a table build (TableBuild) tells its builder while records go into the new table, and
// how the builder stops it.

#include <cstdint>
#include <functional>

namespace ddl {

enum class BuildAnswer { GoOn, Stop };

// Called with the records stored in the table being built so far and the number the builder
// said to expect (0 when it gave none): after every `buildProgressStep` records, once more when
// an edit ends, and again with the same count every few milliseconds while an index of the table
// is made (for a million records that takes about as long as storing them). It is called often,
// so one that redraws a window looks at a clock first.
//
// Answering Stop fails the operation under way (insertRecord, endEdit or the index creation)
// with a HostError that says the build was stopped by the user; an edit then stores none of its
// records, an index is not made, the build can no longer be published, and once dropped it
// leaves nothing behind.
using BuildProgress = std::function<BuildAnswer(std::int64_t stored, std::int64_t expected)>;

inline constexpr std::int64_t buildProgressStep = 256;

} // namespace ddl
