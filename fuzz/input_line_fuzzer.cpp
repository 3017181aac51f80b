// readInputLine, discardLineInput, peekInputCharacter with takeInputCharacter, and takeInputByte
// on arbitrary bytes, in an arbitrary order, against a plain reading of their rules over the
// raw bytes: a line ends at LF, CR or CR LF; a reply is the first characters of the next line
// up to its end, a Ctrl-Z or the maximum, and the rest of a longer line goes with the next
// reply or discard; a byte taken as it is comes straight from the stream.
//
// The stream is fd 0, a pipe that is given the bytes as a terminal in its own mode gives typed
// lines: only up to the end of the line that an operation needs. The pipe does not block, so a
// read for bytes that are not there yet fails and ends the run, and the target reports it: the
// reader never waits past the line it reads, nor reads again after the end of the stream.
//
// The first byte: its high bit says that the stream is a terminal, whose typed UTF-8 becomes
// Kamenický; its low five bits how many operation bytes follow. An operation byte: low two bits
// 0 readInputLine (its maximum the other six bits, 63 standing for 255), 1 discardLineInput,
// 2 peek and take a character, 3 takeInputByte. The rest is the stream.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/run_end.h"
#include "platform/standard_input.h"

namespace {

constexpr char carriageReturn = '\r';
constexpr char ctrlZ = 0x1A;

// A failed read of fd 0 ends the run: here it means a read for bytes not given yet.
void reportFailedRead(const RunEnd& end) {
  if (end.kind != RunEnd::Kind::failed) return;
  constexpr char message[] =
      "broken promise: standard input was read for bytes beyond the line an operation needs, "
      "or after its end\n";
  static_cast<void>(::write(STDERR_FILENO, message, sizeof message - 1));
  std::abort();
}

// fd 0: a pipe without blocking, given the stream's bytes as they are needed.
class TypedStream {
 public:
  explicit TypedStream(std::string_view bytes) : bytes_(bytes) {
    int ends[2];
    fuzz::require(::pipe2(ends, O_CLOEXEC) == 0, "a pipe for fd 0");
    ::fcntl(ends[0], F_SETFL, O_NONBLOCK);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    writeEnd_ = ends[1];
  }
  ~TypedStream() { endStream(); }

  // Gives the bytes through the first line end at or after `offset`, or all of them and the
  // end of the stream when no line end follows.
  void giveLineAt(std::size_t offset) {
    const std::size_t lineEnd = bytes_.find_first_of("\r\n", offset);
    if (lineEnd == std::string_view::npos) {
      endStream();
      return;
    }
    give(lineEnd + 1);
  }

  void endStream() {
    if (writeEnd_ < 0) return;
    give(bytes_.size());
    ::close(writeEnd_);
    writeEnd_ = -1;
  }

 private:
  void give(std::size_t through) {
    if (writeEnd_ < 0 || through <= given_) return;
    const std::string_view part = bytes_.substr(given_, through - given_);
    fuzz::require(::write(writeEnd_, part.data(), part.size()) == static_cast<ssize_t>(part.size()),
                  "the stream fits in the pipe");
    given_ = through;
  }

  std::string_view bytes_;
  int writeEnd_ = -1;
  std::size_t given_ = 0;
};

// A character as the reader shows it, and the bytes it stands for.
struct Character {
  int value;
  std::size_t length;
};

// The rules, over the raw bytes and a position in them.
class Model {
 public:
  Model(std::string_view bytes, bool typedOnTerminal)
      : bytes_(bytes), typedOnTerminal_(typedOnTerminal) {}

  bool atEnd() const { return position_ == bytes_.size(); }

  // Whether the operation since startOperation looked at a byte, the furthest it looked at,
  // and whether it needed to see the end of the stream.
  bool looked() const { return looked_; }
  std::size_t lookedAt() const { return lookedAt_; }
  bool lookedAtEnd() const { return lookedAtEnd_; }
  void startOperation() {
    looked_ = lookedAtEnd_ = false;
    lookedAt_ = 0;
  }

  std::string readLine(int maximum) {
    discard();
    lineOpen_ = true;
    // The characters of the line up to its end, a Ctrl-Z or the end of the stream.
    const std::size_t lineEnd = lineEndFrom(position_);
    std::string line;
    std::size_t at = position_;
    std::size_t afterReply = position_;
    while (at < lineEnd) {
      const Character c = characterAt(at);
      if (c.value == ctrlZ) break;
      // A control byte other than TAB is stored as "?".
      const bool control = (c.value < 0x20 && c.value != '\t') || c.value == 0x7F;
      line += control ? '?' : static_cast<char>(c.value);
      at += c.length;
      if (line.size() <= static_cast<std::size_t>(maximum)) afterReply = at;
    }
    const bool stoppedAtCtrlZ = at < lineEnd;
    if (line.size() < static_cast<std::size_t>(maximum) && !stoppedAtCtrlZ && lineEnd < size()) {
      look(lineEnd);  // the whole line and its end are taken
      position_ = afterLineEnd(lineEnd);
      lineOpen_ = false;
      return line;
    }
    line.resize(std::min(line.size(), static_cast<std::size_t>(maximum)));
    position_ = afterReply;
    look(position_);  // the reply waits until the next character is there
    return line;
  }

  void discard() {
    if (!lineOpen_) return;
    const std::size_t lineEnd = lineEndFrom(position_);
    look(lineEnd);
    position_ = afterLineEnd(lineEnd);
    lineOpen_ = false;
  }

  int peekCharacter() {
    look(position_);
    return atEnd() ? endOfInput : characterAt(position_).value;
  }

  void takeCharacter() {
    if (atEnd()) return;
    const Character c = characterAt(position_);
    position_ = c.value == carriageReturn ? afterLineEnd(position_) : position_ + c.length;
  }

  int takeByte() {
    look(position_);
    if (atEnd()) return endOfInput;
    return static_cast<unsigned char>(bytes_[position_++]);
  }

 private:
  std::size_t size() const { return bytes_.size(); }

  void look(std::size_t at) {
    if (at >= size()) {
      lookedAtEnd_ = true;
    } else {
      lookedAt_ = looked_ ? std::max(lookedAt_, at) : at;
      looked_ = true;
    }
  }

  // The first byte of the next line end from `at`, or the end of the stream.
  std::size_t lineEndFrom(std::size_t at) const {
    return std::min(bytes_.find_first_of("\r\n", at), size());
  }

  // Where the line end at `at` (CR, LF or CR LF) is over.
  std::size_t afterLineEnd(std::size_t at) const {
    if (at >= size()) return size();
    const bool crLf = bytes_[at] == '\r' && at + 1 < size() && bytes_[at + 1] == '\n';
    return at + (crLf ? 2 : 1);
  }

  Character characterAt(std::size_t at) const {
    const auto byte = static_cast<unsigned char>(bytes_[at]);
    if (byte == '\r' || byte == '\n') return {carriageReturn, 1};
    if (!typedOnTerminal_ || byte < 0x80) return {byte, 1};
    const Utf8Character decoded = decodeUtf8(bytes_.substr(at));
    if (!decoded.valid) return {'?', 1};
    const int kamenicky = unicodeToKamenicky(decoded.character);
    return {kamenicky < 0 ? '?' : kamenicky, static_cast<std::size_t>(decoded.length)};
  }

  std::string_view bytes_;
  bool typedOnTerminal_;
  std::size_t position_ = 0;  // the next byte the reader gives
  bool lineOpen_ = false;     // a reply left the rest of its line unread
  bool looked_ = false;
  std::size_t lookedAt_ = 0;
  bool lookedAtEnd_ = false;
};

void giveWhatItNeeds(TypedStream& stream, const Model& model) {
  if (model.lookedAtEnd()) {
    stream.endStream();
  } else if (model.looked()) {
    stream.giveLineAt(model.lookedAt());
  }
}

void expectReply(TypedStream& stream, Model& model, int maximum) {
  model.startOperation();
  const std::string expected = model.readLine(maximum);
  giveWhatItNeeds(stream, model);
  const Text255 reply = readInputLine(maximum, Where::current());
  fuzz::require(reply.size() <= maximum, "a reply holds at most its maximum");
  fuzz::require(reply.view().find_first_of("\r\n\x1A") == std::string_view::npos,
                "a reply holds no CR, LF or Ctrl-Z");
  fuzz::require(reply.view() == expected, "readInputLine gives the next line");
}

void expectOperation(TypedStream& stream, Model& model, unsigned char operation) {
  if ((operation & 3u) == 0) {
    expectReply(stream, model, operation >> 2 == 63 ? 255 : operation >> 2);
    return;
  }
  model.startOperation();
  switch (operation & 3u) {
    case 1:
      model.discard();
      giveWhatItNeeds(stream, model);
      discardLineInput();
      return;
    case 2: {
      const int expected = model.peekCharacter();
      model.takeCharacter();
      giveWhatItNeeds(stream, model);
      fuzz::require(peekInputCharacter(Where::current()) == expected, "peekInputCharacter");
      takeInputCharacter(Where::current());
      return;
    }
    default: {
      const int expected = model.takeByte();
      giveWhatItNeeds(stream, model);
      fuzz::require(takeInputByte(Where::current()) == expected, "takeInputByte");
      return;
    }
  }
}

// At the end, every service gives the end and nothing is read any more.
void expectEnd() {
  fuzz::require(peekInputCharacter(Where::current()) == endOfInput, "the end stays the end");
  fuzz::require(readInputLine(255, Where::current()).empty(), "a reply after the end is empty");
  fuzz::require(takeInputByte(Where::current()) == endOfInput, "no byte after the end");
  discardLineInput();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  onRunEnd(reportFailedRead);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 32768) return 0;  // the whole stream fits in a pipe
  const bool typedOnTerminal = (data[0] & 0x80u) != 0;
  const std::size_t operations = data[0] & 0x1Fu;
  if (size < 1 + operations) return 0;
  const std::string_view steps = fuzz::bytesOf(data + 1, operations);
  const std::string_view bytes = fuzz::bytesOf(data + 1 + operations, size - 1 - operations);

  TypedStream stream(bytes);
  restartStandardInput(typedOnTerminal);
  Model model(bytes, typedOnTerminal);
  for (const char step : steps) expectOperation(stream, model, static_cast<unsigned char>(step));

  // The rest, line by line: every line end ends one line, and then the stream ends.
  const auto lineEnds = static_cast<std::size_t>(
      std::count_if(bytes.begin(), bytes.end(), [](char c) { return c == '\r' || c == '\n'; }));
  for (std::size_t line = 0; !model.atEnd(); ++line) {
    fuzz::require(line <= lineEnds + 1, "the stream ends after its last line");
    expectReply(stream, model, 255);
  }
  stream.endStream();
  expectEnd();
  // fd 0 becomes a stream that has nothing to give and has not ended: the ended stream is not
  // read again.
  const TypedStream nothingMore("");
  expectEnd();
  return 0;
}
