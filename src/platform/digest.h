// SHA-256 digests (through GNU Nettle), written as 64 lower-case hex digits.
//
//   const Digest whole = digestOf(bytes);
//   const Digest file = digestOfFile("polozky.dat");  // empty when it cannot be read
#pragma once

#include <string_view>

#include "platform/text.h"

using Digest = FixedText<64>;

// The digest of `bytes`.
Digest digestOf(std::string_view bytes);

// The digest of the whole content of the file `name`, or an empty text when it cannot be
// opened or read. Never fails the run: the file's own reader reports what is wrong with it.
Digest digestOfFile(std::string_view name);
