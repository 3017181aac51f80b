// The controlling terminal: single keys in key mode (no echo, no line editing, no signals, no
// flow control), and the terminal's own mode back before every typed line, at every end of
// the run and at every signal that ends or stops it. A terminal found without line editing or
// echo (left so by a program killed in key mode) gets them back, and the signal keys with
// them, at the start: that mended mode is then the one restored.
//
//   startTerminal();               // once, by startConsole: notes the mode, registers its restore
//   const int key = readTerminalKey(where);  // enters key mode; the break key ends the run
//   restoreTerminal();             // before a line is typed
//
// Without a controlling terminal every service here does nothing.
#pragma once

#include <string_view>

#include "platform/where.h"

// Opens the controlling terminal, if there is one, and notes its mode, mending one without line
// editing or echo; registers the restore with endRun before anything is changed, then installs
// the signal handlers.
void startTerminal();

// Whether there is a controlling terminal.
bool haveTerminal();

// Writes the bytes to the controlling terminal as they are (screen codes).
void writeTerminal(std::string_view bytes, Where where);

// The next key, without echo and without waiting for ENTER. A key without a character comes
// as 0 and then its scan code. The break key Ctrl-\ ends the run with 255.
int readTerminalKey(Where where);

// Puts the terminal back in the mode it had at the start (as mended there); idempotent, and
// safe inside a signal handler.
void restoreTerminal();
