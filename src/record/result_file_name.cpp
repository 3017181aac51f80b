/*
 * Builds the name of a run's file from its record, and finds one file's name from another's.
 * extensionAt gives the place of the extension, which genderTextIn and siblingName then need as
 * `at`.
 */
#include "record/result_file_name.h"

#include <algorithm>

#include "platform/codepage.h"
#include "record/journal_layout.h"

Text30 resultFileNameFor(const RunRecord& record, std::string_view extension) {
  Text30 name;
  // With 28 characters of code, ".s%" would end at 31, so the cut at 30 leaves ".s": the letter
  // that tells the files apart survives.
  name.append(firstCharacters(record.fileCode, 28));
  name.append(extension);
  name.append(record.genderText);
  Text30 safe;
  for (char c : name.view()) {
    const auto byte = static_cast<unsigned char>(c);
    // Compared as unsigned, since a signed char above 0x7F would be negative and taken for a
    // control character.
    safe.append(c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  return safe;
}

Text255 diskName(std::string_view resultFileName) {
  return kamenickyToUtf8(resultFileName);
}

namespace {

// The characters of a UTF-8 name; a byte that begins no sequence counts as one.
int charactersIn(std::string_view name) {
  int count = 0;
  for (std::size_t at = 0; at < name.size(); ++count) {
    const int length = utf8SequenceLength(static_cast<unsigned char>(name[at]));
    // Moves on by at least one byte, so the loop ends on malformed text too.
    at += static_cast<std::size_t>(length > 0 ? length : 1);
  }
  return count;
}

// The part of an extension left in a name cut after its letter.
constexpr std::size_t cutExtensionLength = 2;

}  // namespace

std::optional<std::size_t> extensionAt(std::string_view name, std::string_view extension) {
  const std::string_view cut = extension.substr(0, cutExtensionLength);
  if (name.size() >= cut.size() && name.substr(name.size() - cut.size()) == cut &&
      charactersIn(name) == resultFileNameCharacters) {
    return name.size() - cut.size();
  }
  // The last place counts because the respondent code may itself contain the extension's text.
  const std::size_t at = name.rfind(extension);
  if (at == std::string_view::npos) return std::nullopt;
  return at;
}

std::string_view genderTextIn(std::string_view name, std::size_t at) {
  // In a name cut to ".s", `at` plus 3 is one past the size; the limit makes that "" where substr
  // would throw.
  return name.substr(std::min(name.size(), at + answerFileExtension.size()));
}

std::string siblingName(std::string_view name, std::size_t at, std::string_view extension) {
  std::string sibling(name);
  // The dot stays; the letter is the run's file's own.
  sibling[at + 1] = extension[1];
  return sibling;
}

std::string journalNameOfRun(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return {};
  for (const std::string_view extension : {answerFileExtension, journalFileExtension}) {
    if (const std::optional<std::size_t> at = extensionAt(name, extension)) {
      return siblingName(name, *at, journalFileExtension);
    }
  }
  return {};
}
