#include "record/result_file_name.h"

#include "platform/codepage.h"

Text30 resultFileNameFor(const RunRecord& record, std::string_view extension) {
  Text30 name;
  name.append(firstCharacters(record.fileCode, 28));
  name.append(extension);
  name.append(record.genderText);
  Text30 safe;
  for (char c : name.view()) {
    const auto byte = static_cast<unsigned char>(c);
    safe.append(c == '/' || byte < 0x20 || byte == 0x7F ? '_' : c);
  }
  return safe;
}

Text255 diskName(std::string_view resultFileName) {
  return kamenickyToUtf8(resultFileName);
}
