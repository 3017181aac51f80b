// Writing all of a text to a file descriptor, for the console, the terminal and the answers
// to the command line.
//
//   writeAll(standardOutputDescriptor, "standard output", utf8Text, where);  // all, or the run
//   ends
#pragma once

#include <string_view>

#include "platform/where.h"

// The standard output and error streams, for callers that include no system header.
inline constexpr int standardOutputDescriptor = 1;
inline constexpr int standardErrorDescriptor = 2;

// Writes every byte, going on after partial writes and interruptions; a failed write ends the
// run with the code of its error (a write of nothing with code 101), naming `name`.
void writeAll(int descriptor, std::string_view name, std::string_view bytes, Where where);
