/*
 * Computes SHA-256 over bytes in memory or a file read in chunks; both ways end in finishedDigest,
 * which turns the context into hex text.
 */
#include "platform/digest.h"

#include <errno.h>
#include <fcntl.h>
#include <nettle/sha2.h>
#include <unistd.h>

#include <cstdint>

#include "platform/file_system.h"

namespace {

Digest finishedDigest(sha256_ctx& context) {
  std::uint8_t value[SHA256_DIGEST_SIZE];
  sha256_digest(&context, sizeof value, value);
  // 32 digest bytes give 64 hex digits, exactly the capacity of Digest.
  return hexOf<Digest::capacity()>(value, sizeof value);
}

}  // namespace

Digest digestOf(std::string_view bytes) {
  sha256_ctx context;
  sha256_init(&context);
  sha256_update(&context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
  return finishedDigest(context);
}

Digest digestOfFile(std::string_view name) {
  const Path path = pathOf(name);
  if (!path.valid) return {};
  // With O_NONBLOCK, opening a FIFO that has no writer returns at once instead of waiting.
  const int descriptor = openRetrying(path.bytes, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return {};
  sha256_ctx context;
  sha256_init(&context);
  std::uint8_t buffer[16384];
  bool whole = false;  // the end was reached with every byte digested
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      // A read error leaves this false, so the digest of a partly read file is never returned.
      whole = got == 0;
      break;
    }
    sha256_update(&context, static_cast<std::size_t>(got), buffer);
  }
  ::close(descriptor);
  return whole ? finishedDigest(context) : Digest{};
}
