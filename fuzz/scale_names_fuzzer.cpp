// readScaleNames on arbitrary bytes: every fault lies on a line of the file (or the file as a
// whole) at a column of that line, and every text it keeps is UTF-8 without a tab or control
// character, found in the file as it stands.
#include <cstdint>

#include "fuzz_support.h"
#include "platform/codepage.h"
#include "record/scale_names.h"

namespace {

bool isCleanText(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte < 0x20 || byte == 0x7F) return false;
    const Utf8Character character = decodeUtf8(text.substr(at));
    if (!character.valid) return false;
    at += static_cast<std::size_t>(character.length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::bytesOf(data, size);
  const ScaleNamesReading reading = readScaleNames(bytes);
  std::size_t lines = 0;
  for (const char c : bytes) lines += c == '\n';
  if (!bytes.empty() && bytes.back() != '\n') ++lines;
  for (const ScaleNamesFault& fault : reading.faults) {
    fuzz::require(fault.line >= 0 && static_cast<std::size_t>(fault.line) <= lines,
                  "a fault on a line of the file");
    fuzz::require((fault.line == 0) == (fault.column == 0), "a column on a line, none on the file");
    fuzz::require(fault.column >= 0 && static_cast<std::size_t>(fault.column) <= size + 1,
                  "a column within the file");
    fuzz::require(!fault.kind.empty() && !fault.message.empty(), "a fault in words");
  }
  for (const ScaleName& scale : reading.names.of) {
    for (const std::string& text : {scale.name, scale.lowEnd, scale.highEnd}) {
      fuzz::require(isCleanText(text), "a kept text is clean UTF-8");
      fuzz::require(bytes.find(text) != std::string_view::npos, "a kept text is the file's");
    }
  }
  return 0;
}
