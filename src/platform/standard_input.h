// The standard input stream as one stream of characters, shared by typed replies, keys read
// without a terminal and a text file opened with the empty name. Internal to src/platform.
#pragma once

#include "platform/where.h"

inline constexpr int endOfInput = -1;

// The next character without taking it, or endOfInput. Every line end (LF, CR or CR LF)
// comes as one CR. On a terminal, typed UTF-8 comes as Kamenický ("?" where it has none).
int peekInputCharacter(Where where);

// Takes the character that peekInputCharacter showed.
void takeInputCharacter(Where where);
