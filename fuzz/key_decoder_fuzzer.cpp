// nextKey on arbitrary bytes, read as the terminal reads them: in parts, each arriving when the
// decoder waits for more, either within the sequence timeout or after it. The first byte says
// how many cut bytes follow (low three bits); each cut byte gives a place in the rest, the
// bytes of the keys (low seven bits, modulo their length + 1), and with its high bit says that
// the part from there comes only after the timeout.
//
// Promises: no byte is read outside the bytes given; every key is 0-255 and takes at most
// longestKey bytes; a byte below 0x80 other than ESC is its own key, a whole UTF-8 character
// its Kamenický byte or "?"; a scan code comes right after the 0 of an escape sequence and is a
// scan code of keys.h; the decoder waits only for a cut sequence and never after the timeout;
// no key is given while the break key is among the bytes read, and the break key always ends
// the run; every byte is taken in the end. Bytes that arrive in parts within the timeout give
// the keys the same bytes give in one piece.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "platform/key_decoder.h"

namespace {

struct Part {
  std::string_view bytes;
  bool late = false;  // arrives only after the decoder has waited out the sequence timeout
};

struct Outcome {
  std::vector<int> keys;
  bool brokenOff = false;
};

bool isScanCode(int code) {
  namespace S = ScanCode;
  if (code >= S::f1 && code <= S::f1 + 9) return true;
  for (int known : {S::f11, S::f12, S::home, S::up, S::pageUp, S::left, S::right, S::end, S::down,
                    S::pageDown, S::insert, S::del, S::unknown}) {
    if (code == known) return true;
  }
  return false;
}

bool holdsBreakKey(std::string_view bytes) {
  return bytes.find(static_cast<char>(breakKey)) != std::string_view::npos;
}

// What a key from the start of `unread` must be, as far as a plain reading of the rules says.
void checkKey(std::string_view unread, const KeyStep& step) {
  fuzz::require(step.key >= 0 && step.key <= 255, "a key is 0-255");
  fuzz::require(step.used <= longestKey, "a key takes at most longestKey bytes");
  const auto lead = static_cast<unsigned char>(unread[0]);
  if (lead == 0x1B) {
    fuzz::require(step.key == 0 || (step.key == 0x1B && step.used == 1),
                  "ESC is the 0 of a sequence, or a lone ESC");
    return;
  }
  if (lead < 0x80) {
    fuzz::require(step.key == lead && step.used == 1, "a plain byte is its own key");
    return;
  }
  const Utf8Character character = decodeUtf8(unread);
  if (!character.valid) {
    fuzz::require(step.key == '?', "a malformed or cut UTF-8 sequence is ?");
    return;
  }
  const int byte = unicodeToKamenicky(character.character);
  fuzz::require(step.used == static_cast<std::size_t>(character.length),
                "a UTF-8 character takes its bytes");
  fuzz::require(step.key == (byte < 0 ? '?' : byte), "a UTF-8 character is its Kamenický byte");
}

// Decodes the parts as the terminal would: the first is there at the start, the next arrives
// when the decoder waits for more.
Outcome decodeParts(std::vector<Part> parts) {
  KeyDecoder decoder;
  Outcome outcome;
  std::string unread;
  std::size_t next = 0;
  std::size_t total = 0;
  for (const Part& part : parts) total += part.bytes.size();
  if (!parts.empty()) unread = parts[next++].bytes;
  bool timedOut = false;
  bool scanCodeDue = false;
  for (std::size_t steps = 0;; ++steps) {
    fuzz::require(steps <= 4 * total + 2 * parts.size() + 4, "decoding comes to an end");
    // A copy of exactly the unread bytes, so that AddressSanitizer sees a read beyond them.
    const auto copy = std::make_unique<unsigned char[]>(unread.size());
    std::copy(unread.begin(), unread.end(), copy.get());
    const KeyStep step =
        nextKey(decoder, std::span<const unsigned char>(copy.get(), unread.size()), timedOut);
    fuzz::require(step.used <= unread.size(), "a step takes only bytes it was given");
    switch (step.kind) {
      case KeyStep::Kind::breakKey:
        fuzz::require(holdsBreakKey(unread), "the run breaks off only for the break key");
        fuzz::require(step.used == unread.size(), "the break key takes every byte");
        outcome.brokenOff = true;
        return outcome;
      case KeyStep::Kind::key:
        fuzz::require(!holdsBreakKey(unread), "no key while the break key is read");
        fuzz::require((step.used == 0) == scanCodeDue,
                      "a scan code comes right after its 0, and nothing else takes no byte");
        if (scanCodeDue) {
          fuzz::require(isScanCode(step.key), "a scan code of keys.h");
          scanCodeDue = false;
        } else {
          checkKey(unread, step);
          scanCodeDue = step.key == 0 && unread[0] == 0x1B;
        }
        outcome.keys.push_back(step.key);
        unread.erase(0, step.used);
        timedOut = false;
        break;
      case KeyStep::Kind::needMore:
        fuzz::require(step.used == 0, "waiting takes no byte");
        fuzz::require(!scanCodeDue, "a scan code is not kept waiting");
        fuzz::require(!holdsBreakKey(unread), "the break key is not kept waiting");
        fuzz::require(unread.empty() || !timedOut, "after the timeout, the bytes held are a key");
        fuzz::require(unread.size() < longestKey, "a key is decided within longestKey bytes");
        if (unread.empty() && next == parts.size()) return outcome;  // every byte taken
        if (unread.empty() || (next < parts.size() && !parts[next].late)) {
          unread += parts[next++].bytes;
          timedOut = false;
        } else {
          timedOut = true;  // nothing within the timeout; a late part comes after it
          if (next < parts.size()) parts[next].late = false;
        }
        break;
    }
  }
}

std::vector<int> prefix(const std::vector<int>& keys, std::size_t count) {
  return {keys.begin(), keys.begin() + static_cast<std::ptrdiff_t>(std::min(count, keys.size()))};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t cutCount = data[0] & 7u;
  if (size < 1 + cutCount) return 0;
  const std::string_view bytes = fuzz::bytesOf(data + 1 + cutCount, size - 1 - cutCount);

  struct Cut {
    std::size_t at;
    bool late;
  };
  std::vector<Cut> cuts;
  for (std::size_t i = 0; i < cutCount; ++i) {
    const std::uint8_t cut = data[1 + i];
    cuts.push_back({(cut & 0x7Fu) % (bytes.size() + 1), (cut & 0x80u) != 0});
  }
  std::sort(cuts.begin(), cuts.end(), [](const Cut& a, const Cut& b) { return a.at < b.at; });
  std::vector<Part> parts;
  std::size_t from = 0;
  bool late = false;
  bool anyLate = false;
  for (const Cut& cut : cuts) {
    parts.push_back({bytes.substr(from, cut.at - from), late});
    from = cut.at;
    late = cut.late;
    anyLate = anyLate || late;
  }
  parts.push_back({bytes.substr(from), late});

  const Outcome whole = decodeParts({{bytes, false}});
  const Outcome inParts = decodeParts(parts);
  if (!holdsBreakKey(bytes)) {
    fuzz::require(!whole.brokenOff && !inParts.brokenOff, "no break without the break key");
    if (!anyLate) fuzz::require(inParts.keys == whole.keys, "keys in parts as in one piece");
    return 0;
  }
  fuzz::require(whole.brokenOff && whole.keys.empty(), "the break key read with keys breaks first");
  fuzz::require(inParts.brokenOff, "the break key breaks off in parts too");
  if (anyLate) return 0;
  // In parts, the keys before the part that holds the break key come first: those that the
  // bytes before it make in one piece, but for the key that the break key cut.
  std::size_t before = 0;
  for (const Part& part : parts) {
    if (holdsBreakKey(part.bytes)) break;
    before += part.bytes.size();
  }
  const Outcome head = decodeParts({{bytes.substr(0, before), false}});
  fuzz::require(prefix(head.keys, inParts.keys.size()) == inParts.keys &&
                    inParts.keys.size() + 2 >= head.keys.size(),
                "keys before the break key in parts as in one piece");
  return 0;
}
