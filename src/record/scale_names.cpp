/*
 * Parses the bytes of a scales file into the words of each scale, collecting faults instead of
 * stopping at the first. readScaleNames cuts the bytes into lines and passes those that are
 * neither blank nor comments to one LineReader, which checks the bytes, splits the fields, looks
 * up the label and stores the words. The reader carries the line number and the table of labels
 * already seen from line to line, so lines must arrive in file order. What that table still lacks
 * after the last line becomes one closing fault.
 */
#include "record/scale_names.h"

#include <cstddef>

#include "platform/codepage.h"
#include "platform/messages.h"
#include "record/scale_labels.h"
#include "record/scales_layout.h"

namespace {

struct Field {
  // A view into the caller's bytes, which must outlive the field.
  std::string_view text;  // without the blanks around it
  // Counted in bytes from 1, after the leading spaces: in "A", tab, two spaces, "name", the name
  // is at column 5.
  std::size_t column = 1;
};

// The line's fields between tabs, each without the spaces around it.
std::vector<Field> fieldsOf(std::string_view line) {
  std::vector<Field> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = line.find(scalesFieldSeparator, start);
    std::string_view text = line.substr(start, end == std::string_view::npos ? end : end - start);
    std::size_t column = start + 1;
    while (!text.empty() && text.front() == ' ') {
      text.remove_prefix(1);
      ++column;
    }
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    fields.push_back({text, column});
    // Returns only after a push, so even an empty line yields one field and the label can be
    // indexed unchecked. A line ending in a tab yields a last, empty field.
    if (end == std::string_view::npos) return fields;
    start = end + 1;
  }
}

// The column of the line's first byte that is not UTF-8 or is a control character other than
// the tab, and which of the two; 0 when there is none.
struct ByteFault {
  std::size_t column = 0;
  bool control = false;
};

ByteFault byteFaultOf(std::string_view line) {
  for (std::size_t at = 0; at < line.size();) {
    const auto byte = static_cast<unsigned char>(line[at]);
    // Tested before decoding, because control characters are valid UTF-8 and would pass the check
    // below.
    if ((byte < 0x20 && line[at] != scalesFieldSeparator) || byte == 0x7F) return {at + 1, true};
    const Utf8Character character = decodeUtf8(line.substr(at));
    if (!character.valid) return {at + 1, false};
    at += static_cast<std::size_t>(character.length);
  }
  return {};
}

int scaleOfLabel(std::string_view label) {
  // Starts at 1, so the "none" of slot 0 is not accepted as a label. The match is exact, including
  // case.
  for (int scale = 1; scale <= maxScale; ++scale) {
    if (scaleLabel(scale) == label) return scale;
  }
  return 0;
}

std::string allLabels() {
  std::string labels;
  for (int scale = 1; scale <= maxScale; ++scale) {
    if (!labels.empty()) labels += ' ';
    labels += scaleLabel(scale);
  }
  return labels;
}

struct LineReader {
  ScaleNamesReading& reading;
  int line = 0;
  std::size_t shift = 0;                   // bytes before the line's text (a byte order mark)
  std::array<int, maxScale + 1> lineOf{};  // the line that named each scale

  void fault(std::size_t column, bool error, std::string_view kind, std::string message) {
    // Column 0 stands for no column and stays 0. Otherwise the bytes of a byte order mark are
    // added back: column 1 of such a first line is reported as 4.
    reading.faults.push_back({line, static_cast<int>(column == 0 ? 0 : column + shift), error,
                              std::string(kind), std::move(message)});
  }

  // A field's text, its length reported where it is over its bound (the text is kept: the page
  // wraps it, and nothing the user wrote is lost).
  std::string_view checked(const Field& field, std::size_t most, std::string_view kind,
                           std::string_view pattern) {
    // Counts characters, not bytes, so an accented letter that takes two bytes in UTF-8 counts
    // once.
    const std::size_t length = utf8CharacterCount(field.text);
    if (length > most) {
      fault(field.column, true, kind,
            filled(translated(pattern), {std::to_string(length), std::to_string(most)}));
    }
    return field.text;
  }

  // Bad bytes, an unknown label or a repeated one end the reading before anything is stored. Later
  // faults are only reported, and whatever words the line does have are still kept.
  void read(std::string_view text) {
    if (const ByteFault bad = byteFaultOf(text); bad.column != 0) {
      if (bad.control) {
        fault(bad.column, true, "control-character",
              translated("a control character: the line is not read (fields are separated by "
                         "one tab)"));
      } else {
        fault(bad.column, true, "not-utf8",
              translated("not UTF-8: the line is not read (save the file as UTF-8)"));
      }
      return;
    }
    const std::vector<Field> fields = fieldsOf(text);
    const Field& label = fields[scalesLabelField];
    const int scale = scaleOfLabel(label.text);
    if (scale == 0) {
      fault(label.column, true, "unknown-label",
            filled(translated("unknown scale label \"{1}\" (the labels are {2}, each followed "
                              "by a tab)"),
                   {label.text, allLabels()}));
      return;
    }
    if (lineOf[scale] != 0) {
      fault(label.column, true, "duplicate-label",
            filled(translated("scale {1} has its line already (line {2}); this one is not read"),
                   {label.text, std::to_string(lineOf[scale])}));
      return;
    }
    // Noted before the remaining checks, so a line without a name is not reported as a missing
    // scale too, and a second line for the label counts as a duplicate.
    lineOf[scale] = line;
    const bool primary = scale <= primaryScales;
    const std::size_t most = primary ? scalesPrimaryFields : scalesFurtherFields;
    if (fields.size() > most) {
      // fields[most] is the first surplus field: the fifth on a primary scale's line, the third on
      // another's. Surplus text is reported but not stored.
      fault(fields[most].column, true, primary ? "too-many-fields" : "ends-on-further-scale",
            primary ? filled(translated("more than {1} fields: the scale's line is its label, "
                                        "name, low end and high end"),
                             {std::to_string(most)})
                    : filled(translated("scale {1} takes only a name: end words are for the "
                                        "primary scales A to Q4"),
                             {label.text}));
    }
    ScaleName& words = reading.names.of[static_cast<std::size_t>(scale)];
    if (fields.size() <= scalesNameField || fields[scalesNameField].text.empty()) {
      // Without a name field the fault points just past the line's end: column 2 for a lone "A".
      fault(fields.size() <= scalesNameField ? text.size() + 1 : fields[scalesNameField].column,
            true, "no-name",
            filled(translated("scale {1} has no name (a tab and the name follow the label)"),
                   {label.text}));
    } else {
      words.name =
          checked(fields[scalesNameField], scaleNameMostCharacters, "name-too-long",
                  translatable("the name has {1} characters, more than {2} fit its column"));
    }
    if (!primary) return;
    // Only a warning. The size is tested first, so neither end is indexed when its field is
    // absent.
    if (fields.size() < scalesPrimaryFields || fields[scalesLowEndField].text.empty() ||
        fields[scalesHighEndField].text.empty()) {
      fault(text.size() + 1, false, "no-end-words",
            filled(translated("scale {1} lacks its low-end or high-end words (name, a tab, the "
                              "low end, a tab, the high end)"),
                   {label.text}));
    }
    // Each end is stored on its own, so a line with only the low end keeps it despite the warning.
    const auto end = [&](std::size_t index, std::string& into) {
      if (index >= fields.size()) return;
      into = checked(
          fields[index], scaleEndMostCharacters, "end-too-long",
          translatable("the end's words have {1} characters, more than {2} fit their column"));
    };
    end(scalesLowEndField, words.lowEnd);
    end(scalesHighEndField, words.highEnd);
  }
};

bool isBlankLine(std::string_view line) {
  return line.find_first_not_of(" \t") == std::string_view::npos;
}

}  // namespace

ScaleNamesReading readScaleNames(std::string_view bytes) {
  ScaleNamesReading reading;
  LineReader reader{reading};
  if (bytes.starts_with(utf8ByteOrderMark)) {
    bytes.remove_prefix(utf8ByteOrderMark.size());
    reader.shift = utf8ByteOrderMark.size();
  }
  while (!bytes.empty()) {
    // The byte order mark precedes the first line only, so later columns need no shift.
    if (++reader.line > 1) reader.shift = 0;
    const std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    // The blank test comes first because front() needs a non-empty line. A '#' after leading
    // spaces starts no comment; that line is read as a label.
    if (isBlankLine(line) || line.front() == scalesCommentStart) continue;
    reader.read(line);
  }
  reader.line = 0;
  std::string missing;
  unsigned long count = 0;
  for (int scale = 1; scale <= maxScale; ++scale) {
    if (reader.lineOf[static_cast<std::size_t>(scale)] != 0) continue;
    if (!missing.empty()) missing += ", ";
    missing += scaleLabel(scale);
    ++count;
  }
  if (count > 0) {
    reader.fault(0, true, "missing-scale",
                 filled(translatedCount("no line for scale {1}: its letter stands alone",
                                        "no line for scales {1}: their letters stand alone", count),
                        {missing}));
  }
  return reading;
}
