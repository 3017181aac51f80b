// The standard input stream as one stream of characters, shared by typed replies, keys read
// without a terminal and a text file opened with the empty name. Lines come through one
// buffer; a reply may leave the rest of its line unread until discardLineInput takes it.
//
//   startStandardInput();                  // once, by startConsole
//   const Text255 name = readInputLine(30); // the first 30 characters of the next line
//   discardLineInput();                    // drops what is left of that line
//   const int key = takeInputByte(where);  // a key without a terminal: the next byte
#pragma once

#include <string_view>

#include "platform/text.h"
#include "platform/where.h"

inline constexpr int endOfInput = -1;

// Notes whether the stream is a terminal, whose typed UTF-8 becomes Kamenický.
void startStandardInput();

// Reads fd 0 afresh, as if nothing had been read from it: forgets the buffer, the open line and
// the end of the stream. Typed UTF-8 becomes Kamenický when `typedOnTerminal`. For the fuzz
// target, which makes each of its inputs fd 0 in turn; a run starts once, with the above.
void restartStandardInput(bool typedOnTerminal);

// The next character without taking it, or endOfInput. Every line end (LF, CR or CR LF)
// comes as one CR. On a terminal, typed UTF-8 comes as Kamenický ("?" where it has none).
int peekInputCharacter(Where where);

// Takes the character that peekInputCharacter showed.
void takeInputCharacter(Where where);

// Takes the next byte as it is, or gives endOfInput: a CR and an LF after it are two bytes.
int takeInputByte(Where where);

// discardLineInput, then up to `maximum` characters of the next line. A CR, a Ctrl-Z or the
// end of the stream ends the reply; the rest of a longer line stays unread until the next
// discardLineInput. A control byte other than TAB is stored as "?". At the end of the stream:
// an empty text.
Text255 readInputLine(int maximum, Where where);

// The bytes that the characters of the latest readInputLine reply came from, as they came
// (typed UTF-8 on a terminal), without the line end.
std::string_view latestReplyBytes();

// Drops the unread rest of the line that readInputLine left open, its line end included.
void discardLineInput(Where where = Where::current());

// Ends the run with code 100 when the stream has ended, so that a question asked again after
// its end does not repeat for ever.
void failIfInputEnded(Where where = Where::current());
