// Writing all of a text to a file descriptor, for the console and the terminal.
//
//   writeAll(STDOUT_FILENO, utf8Text, where);  // all of it, or the run ends with the code
#pragma once

#include <string_view>

#include "platform/where.h"

// Writes every byte, going on after partial writes and interruptions; a failed write ends the
// run with the code of its error (a write of nothing with code 101).
void writeAll(int descriptor, std::string_view bytes, Where where);
