#include "platform/key_decoder.h"

#include <algorithm>
#include <string_view>

#include "platform/codepage.h"

namespace {

constexpr unsigned char escape = 0x1B;

constexpr KeyStep keyOf(int key, std::size_t used) {
  return {KeyStep::Kind::key, key, used};
}

constexpr KeyStep needMore{};

// ESC and the escape sequence after it: 0 with the scan code pending, or 27 for a lone ESC.
KeyStep escapeKey(KeyDecoder& decoder, std::span<const unsigned char> unread, bool timedOut) {
  if (unread.size() < 2) return timedOut ? keyOf(escape, 1) : needMore;
  EscapeSequence sequence;
  sequence.introducer = static_cast<char>(unread[1]);
  std::size_t used = 2;
  if (sequence.introducer == '[' || sequence.introducer == 'O') {
    for (;;) {
      if (used == unread.size()) {
        if (!timedOut) return needMore;
        break;
      }
      if (!sequence.add(static_cast<char>(unread[used++]))) break;
    }
  }
  decoder.pendingScanCode = scanCodeOf(sequence);
  return keyOf(0, used);
}

// A byte or a UTF-8 sequence as its Kamenický byte. A sequence takes as many bytes as its lead
// byte announces, or as came before the timeout.
KeyStep characterKey(std::span<const unsigned char> unread, bool timedOut) {
  const unsigned char lead = unread[0];
  const auto length = static_cast<std::size_t>(utf8SequenceLength(lead));
  if (length == 1) return keyOf(lead, 1);
  if (length == 0) return keyOf('?', 1);
  const std::size_t held = std::min(unread.size(), length);
  if (held < length && !timedOut) return needMore;
  const Utf8Character decoded =
      decodeUtf8(std::string_view(reinterpret_cast<const char*>(unread.data()), held));
  const int byte = decoded.valid && held == length ? unicodeToKamenicky(decoded.character) : -1;
  return keyOf(byte < 0 ? '?' : byte, held);
}

}  // namespace

KeyStep nextKey(KeyDecoder& decoder, std::span<const unsigned char> unread, bool timedOut) {
  if (std::find(unread.begin(), unread.end(), breakKey) != unread.end()) {
    decoder = KeyDecoder{};
    return {KeyStep::Kind::breakKey, 0, unread.size()};
  }
  if (decoder.pendingScanCode >= 0) {
    const int scanCode = decoder.pendingScanCode;
    decoder.pendingScanCode = -1;
    return keyOf(scanCode, 0);
  }
  if (unread.empty()) return needMore;
  return unread[0] == escape ? escapeKey(decoder, unread, timedOut)
                             : characterKey(unread, timedOut);
}
