/*
 * Feeds scripted terminal input to nextKey and compares the keys that come out. keysOf plays the
 * part of the reader: it holds the unread bytes, drops what each step used, and hands over the
 * next part or a timeout when the decoder asks for more. The first test sends every row of its
 * table through keysOf. The second calls nextKey once on a fresh decoder, to see only whether it
 * waits.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/codepage.h"

namespace {

constexpr int brokenOff = -1;  // in the keys below: the break key ended the run

// Decodes the bytes as the terminal reads them: each part arrives when the decoder waits for
// more, within the sequence timeout; an empty part stands for a wait in which nothing came.
// After the last part, the timeout passes.
std::vector<int> keysOf(std::initializer_list<std::string_view> parts) {
  KeyDecoder decoder;
  std::vector<int> keys;
  std::string unread;
  auto next = parts.begin();
  bool timedOut = false;
  for (;;) {
    const std::span<const unsigned char> bytes(
        reinterpret_cast<const unsigned char*>(unread.data()), unread.size());
    const KeyStep step = nextKey(decoder, bytes, timedOut);
    // The used bytes go before the kind is looked at, so no later step is offered them again.
    unread.erase(0, step.used);
    if (step.kind == KeyStep::Kind::breakKey) {
      keys.push_back(brokenOff);
      return keys;
    }
    if (step.kind == KeyStep::Kind::key) {
      keys.push_back(step.key);
      // A timeout lasts only until a key comes of it: after the pause in {"\x1b", "", "[A"} ESC is
      // a key of its own, and "[A" is then read as two plain keys.
      timedOut = false;
      continue;
    }
    if (next == parts.end()) {
      if (unread.empty()) return keys;
      // The bytes left over must now give keys; a decoder that still asked for more would keep
      // this loop running for ever.
      timedOut = true;
      continue;
    }
    timedOut = next->empty();
    unread += *next++;
  }
}

TEST(KeyDecoder, TurnsTheBytesOfATerminalIntoKeys) {
  const int aAcute = unicodeToKamenicky(U'á');
  const int rCaron = unicodeToKamenicky(U'ř');
  struct Case {
    const char* what;
    std::initializer_list<std::string_view> parts;
    std::vector<int> keys;
  };
  // An extended key gives two entries, 0 and its scan code. In the overlong sequence the decoder
  // gives up after 17 of the 20 digits, so "890~" comes back as plain keys.
  const Case cases[] = {
      {"plain keys", {"12a\r"}, {'1', '2', 'a', '\r'}},
      {"a NUL is a key", {std::string_view("\0", 1)}, {0}},
      {"cursor up", {"\x1b[A"}, {0, ScanCode::up}},
      {"F2 in SS3 form", {"\x1bOQ"}, {0, ScanCode::f1 + 1}},
      {"F5 with a modifier, in parts", {"\x1b", "[1", "5;2", "~"}, {0, ScanCode::f1 + 4}},
      {"a key we do not know", {"\x1b[Z"}, {0, ScanCode::unknown}},
      {"ESC and another byte", {"\x1bx1"}, {0, ScanCode::unknown, '1'}},
      {"a lone ESC", {"\x1b"}, {0x1B}},
      {"ESC, a pause, then keys", {"\x1b", "", "[A"}, {0x1B, '[', 'A'}},
      {"a sequence cut by a pause", {"\x1b[1", "", "~"}, {0, ScanCode::unknown, '~'}},
      {"a sequence longer than any key",
       {"\x1b[12345678901234567890~"},
       {0, ScanCode::unknown, '8', '9', '0', '~'}},
      {"Czech letters", {"á\xc5", "\x99"}, {aAcute, rCaron}},
      {"a character the code page lacks", {"€1"}, {'?', '1'}},
      {"a byte that starts no character", {"\x80\xff"}, {'?', '?'}},
      {"a UTF-8 sequence cut by a pause", {"\xc5", "", "1"}, {'?', '1'}},
      {"an overlong sequence", {"\xc0\xaf"}, {'?'}},
      {"the break key", {"\x1c"}, {brokenOff}},
      {"the break key behind keys read with it", {"12\x1c"}, {brokenOff}},
      {"the break key after keys", {"12", "\x1c"}, {'1', '2', brokenOff}},
      {"the break key behind a whole sequence", {"\x1b[A", "\x1c"}, {0, ScanCode::up, brokenOff}},
      // The break key that arrives while a sequence waits for its rest is not part of it.
      {"the break key after ESC", {"\x1b", "\x1c"}, {brokenOff}},
      {"the break key inside a sequence",
       {"\x1b[1",
        "\x1c"
        "5~"},
       {brokenOff}},
      {"the break key after a UTF-8 lead byte", {"\xc5", "\x1c"}, {brokenOff}},
  };
  for (const Case& c : cases) EXPECT_EQ(keysOf(c.parts), c.keys) << c.what;
}

TEST(KeyDecoder, WaitsOnlyForTheRestOfACutSequence) {
  struct Case {
    std::string_view unread;
    bool waits;
  };
  const Case cases[] = {{"", true},         {"\x1b", true},   {"\x1b[", true},   {"\x1b[15", true},
                        {"\xe2\x82", true}, {"\x1bx", false}, {"\x1b[A", false}, {"1", false}};
  for (const Case& c : cases) {
    KeyDecoder decoder;
    const std::span<const unsigned char> bytes(
        reinterpret_cast<const unsigned char*>(c.unread.data()), c.unread.size());
    const KeyStep step = nextKey(decoder, bytes, false);
    EXPECT_EQ(step.kind == KeyStep::Kind::needMore, c.waits) << c.unread;
    if (c.waits) {
      // A wait must use nothing: the caller keeps the bytes and offers them again with the next
      // ones.
      EXPECT_EQ(step.used, 0u) << c.unread;
    }
  }
}

}  // namespace
