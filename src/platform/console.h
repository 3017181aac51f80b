// The console: text to the standard output stream, typed lines from the standard input
// stream, single keys from the keyboard, and the screen.
//
// Text inside the program is Kamenický. On a terminal, output is turned into UTF-8 and typed
// UTF-8 back into Kamenický; redirected streams carry the bytes unchanged. Every service
// delivers its output before it returns.
#pragma once

#include <string_view>

#include "platform/text.h"
#include "platform/where.h"

// Prepares the console: notes which streams are terminals, guards closed standard streams
// and installs the signal handlers that restore the terminal. Called once, first thing.
void startConsole();

// From here on console text goes to the standard output stream.
void bindConsole();

void writeText(std::string_view text, Where where = Where::current());
void writeLine(std::string_view text = {}, Where where = Where::current());
// The bell character, then CR LF.
void ringBell(Where where = Where::current());

// Drops the unread rest of the line last taken by readReply.
void discardLineInput(Where where = Where::current());

// discardLineInput, then the first `maximum` characters of the next typed line; the rest of
// the line stays unread until the next discardLineInput. At the end of input: empty text.
Text255 readReply(int maximum, Where where = Where::current());

// Ends the run with code 100 when the standard input stream has ended, so that a question
// asked again after its end does not repeat for ever.
void failIfInputEnded(Where where = Where::current());

// The next key, without echo and without waiting for ENTER. A key without a character comes
// as 0 and then its scan code.
int readKey(Where where = Where::current());

// Clears the screen of the controlling terminal and homes the cursor.
void clearScreen(Where where = Where::current());

// Close-down: leaves the terminal as it was found. All output has already been delivered.
void closeConsole();

// Puts the terminal back in the mode it had at the start; safe inside a signal handler.
void restoreTerminal();
