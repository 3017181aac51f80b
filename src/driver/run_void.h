// kvz --void NAME [--reason TEXT] and kvz --unvoid NAME: a run set aside, and taken back, by a
// line added to its journal; no other file changes.
#pragma once

#include <string_view>

// Exit status when a run cannot be set aside or taken back.
inline constexpr int voidRefusedStatus = 1;

// Adds a void line (`voids`) or an unvoid line with `reason` to the journal of the run whose
// answer file or journal is `name`, says so on the standard output stream and ends the
// process with status 0. Refuses with one line on the standard error stream and
// voidRefusedStatus when there is no such run, its journal is locked by a running kvz or
// cannot be read, or the run already stands so.
[[noreturn]] void voidRun(std::string_view name, std::string_view reason, bool voids);
