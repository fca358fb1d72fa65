#pragma once

// What a table build (TableBuild) tells its builder while records go into the new table, and
// how the builder stops it.

#include <cstdint>
#include <functional>

namespace ddl {

enum class BuildAnswer { GoOn, Stop };

// Called with the records stored in the table being built so far and the number the builder
// said to expect (0 when it gave none): after every `buildProgressStep` records and once more
// when an edit ends. It is called often, so one that redraws a window looks at a clock first.
//
// Answering Stop fails the operation that was storing records (insertRecord or endEdit) with a
// HostError that says the build was stopped by the user; that edit stores none of its records,
// the build can no longer be published, and once dropped it leaves nothing behind.
using BuildProgress = std::function<BuildAnswer(std::int64_t stored, std::int64_t expected)>;

inline constexpr std::int64_t buildProgressStep = 256;

} // namespace ddl
