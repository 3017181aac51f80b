// Keys from the bytes a terminal sends, decided one at a time over the bytes read so far. The
// decoder reads nothing itself: the terminal reads, and the decoder tells it whether the bytes
// make a key yet.
//
//   KeyDecoder decoder;
//   KeyStep step = nextKey(decoder, unread, false);
//   // take step.used bytes; on needMore wait up to sequenceTimeoutMs for more (for ever when
//   // nothing is held) and ask again, with timedOut = true if none came
//
// A key without a character comes as 0 and then its scan code, an ESC with nothing after it
// within the timeout as 27, a UTF-8 sequence as its Kamenický byte ("?" when the sequence is
// cut or malformed, or the code page lacks its character).
#pragma once

#include <cstddef>
#include <span>
#include <tuple>

#include "platform/keys.h"

// Ctrl-\, the terminal's quit key: among the bytes read, it breaks the run off.
inline constexpr unsigned char breakKey = 0x1C;

// How long a key's sequence may pause before its next byte; after that, what came is the key.
inline constexpr int sequenceTimeoutMs = 50;

// The most bytes one key takes: ESC, the byte after it, a full EscapeSequence body and the byte
// that found it full.
inline constexpr std::size_t longestKey = 2 + std::tuple_size_v<decltype(EscapeSequence::body)> + 1;

// What the decoder keeps between keys.
struct KeyDecoder {
  int pendingScanCode = -1;  // the scan code that follows a 0 already given
};

// One step of decoding.
struct KeyStep {
  enum class Kind {
    key,       // `key` is the next key
    needMore,  // no key yet: wait for more bytes
    breakKey,  // the break key was read: the run ends
  };
  Kind kind = Kind::needMore;
  int key = 0;           // Kind::key: 0-255; after a 0 of a key without a character, its scan code
  std::size_t used = 0;  // bytes of `unread` that the step took
};

// The next key from `unread`, the bytes read and not yet taken. `timedOut` says that no byte
// came within sequenceTimeoutMs of the last one, so a sequence cut at the end of `unread` is
// decided as it is. The break key anywhere in `unread` comes before every key, also before the
// scan code of a 0 given and when it came while a sequence waited for its rest. needMore comes
// only when `unread` is empty or ends in a cut sequence of fewer than longestKey bytes (never
// after a timeout); breakKey takes every byte of `unread`.
KeyStep nextKey(KeyDecoder& decoder, std::span<const unsigned char> unread, bool timedOut);
