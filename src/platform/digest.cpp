#include "platform/digest.h"

#include <errno.h>
#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include "platform/file_system.h"

namespace {

// Holds one digest computation and frees it on every way out.
struct DigestContext {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  DigestContext() {
    if (context != nullptr && EVP_DigestInit_ex(context, EVP_sha256(), nullptr) != 1) {
      EVP_MD_CTX_free(context);
      context = nullptr;
    }
  }
  ~DigestContext() { EVP_MD_CTX_free(context); }
  DigestContext(const DigestContext&) = delete;
  DigestContext& operator=(const DigestContext&) = delete;

  bool add(const void* bytes, std::size_t length) {
    return context != nullptr && EVP_DigestUpdate(context, bytes, length) == 1;
  }
  Digest finish() {
    unsigned char value[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Digest hex;
    if (context == nullptr || EVP_DigestFinal_ex(context, value, &length) != 1) return hex;
    constexpr char digits[] = "0123456789abcdef";
    for (unsigned int i = 0; i < length; ++i) {
      hex.append(digits[value[i] >> 4]);
      hex.append(digits[value[i] & 0x0F]);
    }
    return hex;
  }
};

}  // namespace

Digest digestOf(std::string_view bytes) {
  DigestContext digest;
  if (!digest.add(bytes.data(), bytes.size())) return {};
  return digest.finish();
}

Digest digestOfFile(std::string_view name) {
  const Path path = pathOf(name);
  if (!path.valid) return {};
  const int descriptor = openRetrying(path.bytes, O_RDONLY | O_NONBLOCK);
  if (descriptor < 0) return {};
  DigestContext digest;
  char buffer[16384];
  bool whole = false;  // the end was reached with every byte digested
  for (;;) {
    const ssize_t got = ::read(descriptor, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) whole = true;
    if (got <= 0 || !digest.add(buffer, static_cast<std::size_t>(got))) break;
  }
  ::close(descriptor);
  return whole ? digest.finish() : Digest{};
}
