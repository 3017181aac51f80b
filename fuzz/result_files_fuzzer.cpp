// The result-file readers of the study on arbitrary bytes: a raw score file and an answer
// file, separated by the first NUL byte. A fault lies inside the line or just past its end;
// a file read holds marks in slots 1 to 205, and its values, written again, give its line.
#include <string>

#include "fuzz_support.h"
#include "record/result_layout.h"
#include "study/result_files_reading.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::size_t split = bytes.find('\0');
  const std::string_view scoreBytes = bytes.substr(0, split);
  const std::string_view answerBytes =
      split == std::string_view::npos ? std::string_view() : bytes.substr(split + 1);

  ResultFault fault;
  const auto scores = readScaleFile(scoreBytes, fault);
  if (!scores) {
    fuzz::require(
        fault.column >= 1 && static_cast<std::size_t>(fault.column) <= scoreBytes.size() + 1,
        "a score file's fault lies in its line");
    return 0;
  }
  const auto answers = readAnswerFile(answerBytes, *scores, fault);
  if (!answers) {
    fuzz::require(
        fault.column >= 1 && static_cast<std::size_t>(fault.column) <= answerBytes.size() + 1,
        "an answer file's fault lies in its line");
    return 0;
  }
  fuzz::require(answers->extraValues >= 0, "no fewer values than the layout has");
  std::string line;
  for (int slot = 1; slot <= maxItems; ++slot) {
    if (slot < fullNameSlot) {
      fuzz::require(
          answers->slots[slot] == "0" || answers->slots[slot] == "1" || answers->slots[slot] == "2",
          "slots 1 to 205 hold marks");
    }
    line += answers->slots[slot];
    line += resultSeparator;
  }
  fuzz::require(answerBytes.starts_with(line), "the slots, written again, begin the line");
  return 0;
}
