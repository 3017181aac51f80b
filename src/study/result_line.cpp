/*
 * Takes the single line of a result file apart into values with their 1-based columns, and joins
 * or converts such values again. A bad line is reported through the fault text, not thrown, so
 * callers have to check it before they use the values. Texts stay in Kamenický bytes until utf8Of
 * converts them.
 */
#include "study/result_line.h"
#include "platform/messages.h"

#include "platform/codepage.h"
#include "record/result_layout.h"

ResultLine splitResultLine(std::string_view bytes) {
  ResultLine line;
  if (!bytes.ends_with(resultLineEnd)) {
    line.fault =
        translated("the line does not end with CR LF: the file is cut short or no result file");
    line.faultColumn = static_cast<int>(bytes.size()) + 1;
    return line;
  }
  bytes.remove_suffix(resultLineEnd.size());
  if (bytes.find_first_of("\r\n") != std::string_view::npos) {
    line.fault = translated("a line end inside the line: no result file");
    line.faultColumn = static_cast<int>(bytes.find_first_of("\r\n")) + 1;
    return line;
  }
  // An answer file holds about 220 values, a score file about 35.
  line.values.reserve(256);
  // "12, 7, " gives "12" at column 1 and "7" at column 5, and the loop ends at position 7, the
  // size.
  std::size_t position = 0;
  while (position < bytes.size()) {
    const std::size_t end = bytes.find(resultSeparator, position);
    if (end == std::string_view::npos) {
      line.fault = translated("the last value is not followed by \", \": no result file");
      line.faultColumn = static_cast<int>(position) + 1;
      return line;
    }
    line.values.push_back(
        {std::string(bytes.substr(position, end - position)), static_cast<int>(position) + 1});
    position = end + resultSeparator.size();
  }
  return line;
}

std::string joinedValues(const ResultLine& line, std::size_t first, std::size_t last) {
  std::string text;
  // A `last` beyond the end is cut to the values there are.
  for (std::size_t i = first; i <= last && i < line.values.size(); ++i) {
    if (i > first) text.append(resultSeparator);
    text.append(line.values[i].text);
  }
  return text;
}

bool isPlaceholder(std::string_view bytes) {
  return isAnswerFilePlaceholder(bytes);
}

std::string utf8Of(std::string_view kamenickyText) {
  std::string text;
  for (char c : kamenickyText) {
    char encoded[4] = {};
    // The cast keeps bytes from 128 up from turning negative where char is signed.
    const int length = encodeUtf8(kamenickyToUnicode(static_cast<unsigned char>(c)), encoded);
    text.append(encoded, static_cast<std::size_t>(length));
  }
  return text;
}
