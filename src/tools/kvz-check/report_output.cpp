/*
 * Writes a finished CheckReport either as text for people or as one JSON object for programs.
 * writeTextReport goes through the diagnostics once, printing a limited number for each file and
 * kind and a note on the rest, then adds the summary. writeJsonReport emits every diagnostic, then
 * the configuration, items, scales and norms, with null where the report has no value. Both only
 * read the report and write to the stream; main flushes it and tests it for failure.
 */
#include "report_output.h"

#include <iomanip>
#include <map>
#include <string_view>
#include <utility>

#include "check_context.h"
#include "platform/codepage.h"

namespace {

std::string_view severityName(Severity severity) {
  return severity == Severity::error ? "error" : "warning";
}

// `count` put into its pattern ("{1} errors"), chosen for it by translatedCount.
std::string counted(int count, std::string_view pattern) {
  return filled(pattern, {std::to_string(count)});
}

unsigned long countOf(int count) {
  return static_cast<unsigned long>(count);
}

// The word at the head of a row of the scale table, in the row's first seven columns (counted
// in characters: a translated word may take more bytes than it shows).
std::string rowHead(std::string_view word) {
  constexpr std::size_t width = 7;
  std::string head = "  ";
  head += translated(word);
  // The two leading blanks are left out of the count, so an untranslated "items" shows 5
  // characters and gets 2 blanks, which makes the head 9 columns wide. A word longer than 7
  // characters gets none and shifts its row to the right.
  const std::size_t shown = utf8CharacterCount(std::string_view(head).substr(2));
  if (shown < width) head.append(width - shown, ' ');
  return head;
}

void writeScaleRows(std::ostream& out, const ScaleTally& tally, int first, int last) {
  out << rowHead(translatable("scale"));
  // setw holds for the next output only, so it is repeated for each cell. The same width in all
  // three loops keeps a scale's label, items and score in one column.
  for (int scale = first; scale <= last; ++scale) out << std::setw(4) << scaleLabel(scale);
  out << '\n' << rowHead(translatable("items"));
  for (int scale = first; scale <= last; ++scale) out << std::setw(4) << tally.items[scale];
  out << '\n' << rowHead(translatable("highest"));
  for (int scale = first; scale <= last; ++scale) {
    out << std::setw(4) << tally.highestRawScore[scale];
  }
  out << '\n';
}

void writeSummary(std::ostream& out, const CheckReport& report) {
  if (report.config) {
    const Configuration& config = *report.config;
    out << "kvz.cfg: "
        << filled(translated("{1}, pause count {2}; item file {3}, instruction file {4}, norms "
                             "file {5}"),
                  {counted(config.itemCount,
                           translatedCount("{1} item", "{1} items", countOf(config.itemCount))),
                   std::to_string(config.pauseCount), quotedText(config.itemFileName),
                   quotedText(config.instructionFileName), quotedText(config.normsFileName)})
        << '\n';
  }
  if (report.scales) {
    out << translated("items per scale and the highest raw score they can give:") << '\n';
    // The scales are split over two groups of rows, 1 to primaryScales and the rest up to
    // maxScale. Slot 0 is left out of both, since it counts the items on no scale, and gets its
    // own line below.
    writeScaleRows(out, *report.scales, 1, primaryScales);
    writeScaleRows(out, *report.scales, primaryScales + 1, maxScale);
    out << "  "
        << filled(translated("items on no scale: {1}"), {std::to_string(report.scales->items[0])})
        << '\n';
  }
  // These totals come from the whole report, so they include faults that the text list has left
  // out.
  const int errors = report.count(Severity::error);
  const int warnings = report.count(Severity::warning);
  out << "kvz-check: "
      << filled(
             translated("{1}, {2}"),
             {counted(errors, translatedCount("{1} error", "{1} errors", countOf(errors))),
              counted(warnings, translatedCount("{1} warning", "{1} warnings", countOf(warnings)))})
      << '\n';
}

// A JSON string of UTF-8 text; a byte that is not part of valid UTF-8 stands for its
// Kamenický character.
void writeJsonString(std::ostream& out, std::string_view text) {
  out << '"';
  while (!text.empty()) {
    const Utf8Character step = decodeUtf8(text);
    const char32_t character =
        step.valid ? step.character : kamenickyToUnicode(static_cast<unsigned char>(text[0]));
    // Nothing else shortens text, so the loop relies on decodeUtf8 giving a length of at least 1
    // for an invalid byte too.
    text.remove_prefix(static_cast<std::size_t>(step.length));
    if (character == '"' || character == '\\') {
      out << '\\' << static_cast<char>(character);
    } else if (character < 0x20 || character == 0x7F) {
      constexpr std::string_view digits = "0123456789abcdef";
      out << "\\u00" << digits[character >> 4] << digits[character & 0xF];
    } else {
      char encoded[4] = {};
      out.write(encoded, encodeUtf8(character, encoded));
    }
  }
  out << '"';
}

// A text read from a data file: Kamenický bytes.
void writeJsonKamenicky(std::ostream& out, std::string_view text) {
  // Each byte is converted on its own first. Passed straight to writeJsonString, Kamenický bytes
  // that happen to form a valid UTF-8 sequence would come out as one wrong character.
  std::string utf8;
  for (const char c : text) {
    char encoded[4] = {};
    utf8.append(encoded, static_cast<std::size_t>(encodeUtf8(
                             kamenickyToUnicode(static_cast<unsigned char>(c)), encoded)));
  }
  writeJsonString(out, utf8);
}

void writeJsonDiagnostics(std::ostream& out, const CheckReport& report) {
  out << "\"diagnostics\":[";
  bool first = true;
  for (const Diagnostic& d : report.diagnostics) {
    out << (first ? "" : ",") << "{\"file\":";
    first = false;
    writeJsonString(out, d.file);
    // The kind is written without escaping, so it must hold no quote, backslash or control byte.
    out << ",\"line\":" << d.line << ",\"column\":" << d.column << ",\"severity\":\""
        << severityName(d.severity) << "\",\"kind\":\"" << d.kind << "\",\"message\":";
    writeJsonString(out, d.message);
    out << '}';
  }
  out << ']';
}

void writeJsonConfiguration(std::ostream& out, const CheckReport& report) {
  out << "\"configuration\":";
  if (!report.config) {
    out << "null";
    return;
  }
  const Configuration& config = *report.config;
  out << "{\"itemCount\":" << config.itemCount << ",\"pauseCount\":" << config.pauseCount
      << ",\"itemFileName\":";
  writeJsonKamenicky(out, config.itemFileName);
  out << ",\"instructionFileName\":";
  writeJsonKamenicky(out, config.instructionFileName);
  out << ",\"normsFileName\":";
  writeJsonKamenicky(out, config.normsFileName);
  out << '}';
}

void writeJsonItems(std::ostream& out, const CheckReport& report) {
  out << "\"items\":";
  if (!report.items) {
    out << "null";
  } else {
    out << '[';
    for (std::size_t i = 0; i < report.items->size(); ++i) {
      const ItemValues& item = (*report.items)[i];
      out << (i == 0 ? "" : ",") << "{\"item\":" << i + 1 << ",\"scale\":" << item.scale
          << ",\"key\":" << item.key << '}';
    }
    out << ']';
  }
  out << ",\"scales\":";
  if (!report.scales) {
    out << "null";
    return;
  }
  out << '[';
  // Starts at 0, so the array also has the slot for items on no scale, and an element's index
  // equals its scale number.
  for (int scale = 0; scale <= maxScale; ++scale) {
    out << (scale == 0 ? "" : ",") << "{\"scale\":" << scale << ",\"label\":\"" << scaleLabel(scale)
        << "\",\"items\":" << report.scales->items[scale]
        << ",\"highestRawScore\":" << report.scales->highestRawScore[scale] << '}';
  }
  out << ']';
}

// norms[block][scale - 1][raw score].
void writeJsonNorms(std::ostream& out, const CheckReport& report) {
  out << "\"norms\":";
  if (!report.norms) {
    out << "null";
    return;
  }
  out << '[';
  for (int block = 0; block < normsBlocks; ++block) {
    out << (block == 0 ? "[" : ",[");
    // Slot 0 of each block is not written, so scale 3 stands at index 2 of its JSON array. Raw
    // scores do start at 0 and keep their index.
    for (int scale = 1; scale <= primaryScales; ++scale) {
      out << (scale == 1 ? "[" : ",[");
      for (int rawScore = 0; rawScore <= maxRawScore; ++rawScore) {
        out << (rawScore == 0 ? "" : ",") << (*report.norms)[block][scale][rawScore];
      }
      out << ']';
    }
    out << ']';
  }
  out << ']';
}

}  // namespace

void writeTextReport(std::ostream& out, const CheckReport& report) {
  std::map<std::pair<std::string, std::string>, int> listed;
  // Faults of one file stand together, so the note about unlisted ones follows its file.
  std::map<std::pair<std::string, std::string>, int> unlisted;
  // Prints and removes the notes of one file, in order of kind because the map is sorted. erase
  // returns the next entry, so the loop must not advance after it.
  const auto writeNotes = [&](const std::string& file) {
    for (auto it = unlisted.begin(); it != unlisted.end();) {
      if (it->first.first != file) {
        ++it;
        continue;
      }
      out << file << ": note: "
          << filled(
                 translatedCount("{1} more fault of this kind not listed ({2}); --json lists all",
                                 "{1} more faults of this kind not listed ({2}); --json lists "
                                 "all",
                                 static_cast<unsigned long>(it->second)),
                 {std::to_string(it->second), it->first.second})
          << '\n';
      it = unlisted.erase(it);
    }
  };
  std::string currentFile;
  for (const Diagnostic& d : report.diagnostics) {
    if (d.file != currentFile) {
      writeNotes(currentFile);
      currentFile = d.file;
    }
    // The count goes up before the comparison: with a limit of 3, the fourth and fifth fault of a
    // kind are skipped and the note says 2.
    if (++listed[{d.file, d.kind}] > listedFaultsPerKind) {
      ++unlisted[{d.file, d.kind}];
      continue;
    }
    out << d.file;
    if (d.line > 0) out << ':' << d.line << ':' << d.column;
    out << ": " << severityName(d.severity) << ": " << d.message << '\n';
  }
  // No change of file follows the last diagnostic, so the notes of its file are written here.
  writeNotes(currentFile);
  writeSummary(out, report);
}

void writeJsonReport(std::ostream& out, const CheckReport& report) {
  out << "{\"folder\":";
  writeJsonString(out, report.folder);
  out << ",\"errors\":" << report.count(Severity::error)
      << ",\"warnings\":" << report.count(Severity::warning) << ',';
  writeJsonDiagnostics(out, report);
  out << ',';
  writeJsonConfiguration(out, report);
  out << ',';
  writeJsonItems(out, report);
  out << ',';
  writeJsonNorms(out, report);
  out << "}\n";
}
