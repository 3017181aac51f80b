// The console: text to the standard output stream, typed lines from the standard input
// stream, single keys from the keyboard, and the screen.
//
//   startConsole();                 // first thing in a run
//   clearScreen();
//   writeLine(question);
//   const Text255 reply = readReply(30);
//   const int key = readKey();
//
// Text inside the program is Kamenický. On a terminal, output is turned into UTF-8 and typed
// UTF-8 back into Kamenický; redirected streams carry the bytes unchanged. Output is gathered
// and delivered before the run waits for a reply or a key, clears the screen or ends
// (deliverOutput comes with gathered_output.h; discardLineInput and failIfInputEnded with
// standard_input.h).
#pragma once

#include <string_view>

#include "platform/gathered_output.h"
#include "platform/standard_input.h"
#include "platform/text.h"
#include "platform/where.h"

// Prepares the console: guards closed standard streams, notes which streams are terminals,
// and sets up the terminal (its restore at every end of the run, the signal handlers).
// Called once, first thing.
void startConsole();

void writeText(std::string_view text, Where where = Where::current());
void writeLine(std::string_view text = {}, Where where = Where::current());
// The bell character, then CR LF.
void ringBell(Where where = Where::current());

// The first `maximum` characters of the next typed line, typed in the terminal's own mode;
// see readInputLine.
Text255 readReply(int maximum, Where where = Where::current());

// The next key, without echo and without waiting for ENTER. A key without a character comes
// as 0 and then its scan code. Without a terminal, the next byte of the standard input stream.
int readKey(Where where = Where::current());

// Clears the screen of the controlling terminal and homes the cursor.
void clearScreen(Where where = Where::current());
