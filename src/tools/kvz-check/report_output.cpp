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

std::string plural(int count, std::string_view word) {
  return std::to_string(count) + " " + std::string(word) + (count == 1 ? "" : "s");
}

void writeScaleRows(std::ostream& out, const ScaleTally& tally, int first, int last) {
  out << "  scale  ";
  for (int scale = first; scale <= last; ++scale) out << std::setw(4) << scaleLabel(scale);
  out << "\n  items  ";
  for (int scale = first; scale <= last; ++scale) out << std::setw(4) << tally.items[scale];
  out << "\n  highest";
  for (int scale = first; scale <= last; ++scale) {
    out << std::setw(4) << tally.highestRawScore[scale];
  }
  out << '\n';
}

void writeSummary(std::ostream& out, const CheckReport& report) {
  if (report.config) {
    const Configuration& config = *report.config;
    out << "kvz.cfg: " << plural(config.itemCount, "item") << ", pause count " << config.pauseCount
        << "; item file " << quotedText(config.itemFileName) << ", instruction file "
        << quotedText(config.instructionFileName) << ", norms file "
        << quotedText(config.normsFileName) << '\n';
  }
  if (report.scales) {
    out << "items per scale and the highest raw score they can give:\n";
    writeScaleRows(out, *report.scales, 1, primaryScales);
    writeScaleRows(out, *report.scales, primaryScales + 1, maxScale);
    out << "  items on no scale: " << report.scales->items[0] << '\n';
  }
  out << "kvz-check: " << plural(report.count(Severity::error), "error") << ", "
      << plural(report.count(Severity::warning), "warning") << '\n';
}

// A JSON string of UTF-8 text; a byte that is not part of valid UTF-8 stands for its
// Kamenický character.
void writeJsonString(std::ostream& out, std::string_view text) {
  out << '"';
  while (!text.empty()) {
    const Utf8Character step = decodeUtf8(text);
    const char32_t character =
        step.valid ? step.character : kamenickyToUnicode(static_cast<unsigned char>(text[0]));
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
  const auto writeNotes = [&](const std::string& file) {
    for (auto it = unlisted.begin(); it != unlisted.end();) {
      if (it->first.first != file) {
        ++it;
        continue;
      }
      out << file << ": note: " << plural(it->second, "more fault") << " of this kind not listed ("
          << it->first.second << "); --json lists all\n";
      it = unlisted.erase(it);
    }
  };
  std::string currentFile;
  for (const Diagnostic& d : report.diagnostics) {
    if (d.file != currentFile) {
      writeNotes(currentFile);
      currentFile = d.file;
    }
    if (++listed[{d.file, d.kind}] > listedFaultsPerKind) {
      ++unlisted[{d.file, d.kind}];
      continue;
    }
    out << d.file;
    if (d.line > 0) out << ':' << d.line << ':' << d.column;
    out << ": " << severityName(d.severity) << ": " << d.message << '\n';
  }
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
