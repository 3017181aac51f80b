// Standard input on Linux: file descriptor 0 through one buffer.
#include "platform/standard_input.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <cstring>

#include "platform/codepage.h"
#include "platform/failure.h"
#include "platform/gathered_output.h"
#include "platform/run_end.h"

namespace {

constexpr char carriageReturn = '\r';
constexpr char lineFeed = '\n';
constexpr char ctrlZ = 0x1A;

struct StandardInput {
  bool isTerminal = false;    // fd 0 is a terminal: typed UTF-8 becomes Kamenický
  char bytes[1024];           // bytes read from fd 0 and not yet taken
  int start = 0;              // first unread byte in `bytes`
  int length = 0;             // bytes held in `bytes`
  bool ended = false;         // read(2) reported the end of the stream
  bool skipLineFeed = false;  // a CR ended a line: an LF right after it belongs to it
  bool havePeeked = false;    // `peeked` holds the next character
  int peeked = 0;             // the next character (endOfInput at the end)
  int peekedLength = 0;       // bytes of `bytes` that `peeked` stands for
  bool lineOpen = false;      // readInputLine left the rest of a line unread
  char replyBytes[1024];      // the bytes of the latest reply's characters, as they came
  int replyLength = 0;        // bytes held in `replyBytes`
};

StandardInput input;

// Makes sure at least `count` unread bytes are buffered, unless the stream ends first.
bool fill(int count, Where where) {
  while (input.length - input.start < count) {
    if (input.ended) return false;
    if (input.start > 0) {
      std::memmove(input.bytes, input.bytes + input.start,
                   static_cast<std::size_t>(input.length - input.start));
      input.length -= input.start;
      input.start = 0;
    }
    deliverOutput(where);  // what asks for the input is seen before the input is awaited
    const ssize_t got = ::read(STDIN_FILENO, input.bytes + input.length,
                               sizeof input.bytes - static_cast<std::size_t>(input.length));
    if (got < 0) {
      if (errno == EINTR) continue;
      // A terminal that has hung up fails its reads with EIO: the run ends as its SIGHUP ends
      // it, whichever of the two comes first (an end of input is typed, not a hang-up).
      if (errno == EIO && input.isTerminal) endRun(RunEnd::brokenOff(SIGHUP));
      failRun(failureCodeFor(errno, false), {"standard input"}, where);
    }
    if (got == 0) {
      input.ended = true;
      return false;
    }
    input.length += static_cast<int>(got);
  }
  return true;
}

// A control byte other than TAB: stored as "?", so that it never reaches a result file, where
// it would act when the file is printed or shown.
bool isControlByte(int c) {
  return (c < 0x20 && c != '\t') || c == 0x7F;
}

unsigned char byteAt(int offset) {
  return static_cast<unsigned char>(input.bytes[input.start + offset]);
}

// The next typed character of a terminal: one UTF-8 sequence as its Kamenický byte. A sequence
// is looked at only up to the first byte that cannot continue it: a cut one at the end of a
// line does not wait for the next line.
void peekTerminalCharacter(Where where) {
  const unsigned char lead = byteAt(0);
  const int length = utf8SequenceLength(lead);
  int held = 1;
  while (held < length && fill(held + 1, where) && (byteAt(held) & 0xC0) == 0x80) ++held;
  if (length <= 1 || held < length) {
    input.peeked = length == 1 ? lead : '?';
    input.peekedLength = 1;
    return;
  }
  const Utf8Character decoded =
      decodeUtf8(std::string_view(input.bytes + input.start, static_cast<std::size_t>(length)));
  const int byte = decoded.valid ? unicodeToKamenicky(decoded.character) : -1;
  input.peeked = byte < 0 ? '?' : byte;
  input.peekedLength = decoded.valid ? decoded.length : 1;
}

// Takes every byte of a line end that comes right after a taken CR.
void skipLineFeedAfterCarriageReturn(Where where) {
  if (!input.skipLineFeed) return;
  if (fill(1, where) && byteAt(0) == lineFeed) ++input.start;
  input.skipLineFeed = false;
}

// Keeps the bytes of the peeked character as the latest reply's own.
void keepReplyBytes() {
  for (int i = 0; i < input.peekedLength; ++i) {
    if (input.replyLength < static_cast<int>(sizeof input.replyBytes)) {
      input.replyBytes[input.replyLength++] = input.bytes[input.start + i];
    }
  }
}

}  // namespace

void startStandardInput() {
  input.isTerminal = ::isatty(STDIN_FILENO) == 1;
}

void restartStandardInput(bool typedOnTerminal) {
  input = StandardInput{};
  input.isTerminal = typedOnTerminal;
}

int peekInputCharacter(Where where) {
  if (input.havePeeked) return input.peeked;
  skipLineFeedAfterCarriageReturn(where);
  if (!fill(1, where)) return endOfInput;
  const unsigned char byte = byteAt(0);
  if (byte == lineFeed || byte == carriageReturn) {
    input.peeked = carriageReturn;
    input.peekedLength = 1;
  } else if (input.isTerminal) {
    peekTerminalCharacter(where);
  } else {
    input.peeked = byte;
    input.peekedLength = 1;
  }
  input.havePeeked = true;
  return input.peeked;
}

void takeInputCharacter(Where where) {
  if (peekInputCharacter(where) == endOfInput) return;
  const bool carriageReturnTaken = byteAt(0) == carriageReturn;
  input.start += input.peekedLength;
  input.havePeeked = false;
  if (carriageReturnTaken) input.skipLineFeed = true;
}

int takeInputByte(Where where) {
  // The line end of a reply read before is still taken whole.
  if (!input.havePeeked) skipLineFeedAfterCarriageReturn(where);
  if (!fill(1, where)) return endOfInput;
  const unsigned char byte = byteAt(0);
  ++input.start;
  input.havePeeked = false;
  return byte;
}

Text255 readInputLine(int maximum, Where where) {
  discardLineInput(where);
  input.replyLength = 0;
  Text255 reply;
  input.lineOpen = true;
  while (reply.size() < maximum) {
    const int c = peekInputCharacter(where);
    if (c == endOfInput || c == ctrlZ) break;
    if (c != carriageReturn) keepReplyBytes();
    takeInputCharacter(where);
    if (c == carriageReturn) {
      input.lineOpen = false;
      return reply;
    }
    reply.append(isControlByte(c) ? '?' : static_cast<char>(c));
  }
  // The reply is full (or ended): wait until the line is there, leaving its rest unread.
  static_cast<void>(peekInputCharacter(where));
  return reply;
}

void discardLineInput(Where where) {
  while (input.lineOpen) {
    const int c = peekInputCharacter(where);
    if (c == endOfInput) break;
    takeInputCharacter(where);
    if (c == carriageReturn) break;
  }
  input.lineOpen = false;
}

void failIfInputEnded(Where where) {
  if (input.ended && peekInputCharacter(where) == endOfInput) {
    failRun(FailureCode::inputEnded, {"standard input"}, where);
  }
}

std::string_view latestReplyBytes() {
  return {input.replyBytes, static_cast<std::size_t>(input.replyLength)};
}
