// Shared ground of the checks: the report being filled and the file under inspection.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "check_report.h"
#include "platform/messages.h"
#include "platform/numbers.h"
#include "raw_file.h"
#include "record/scale_labels.h"

struct CheckContext {
  CheckReport& report;
  std::string prefix;            // put in front of file names in the report ("" or "FOLDER/")
  std::filesystem::path folder;  // the folder checked: the names kvz.cfg gives are relative to it
};

// A data file as the test opens it, with its bytes for the diagnostics.
struct CheckedFile {
  std::string name;            // the name the test opens (relative to the folder)
  std::filesystem::path path;  // where that is: in the folder, or the name when absolute
  std::string displayName;     // the name shown in the report
  std::string role;  // what the test reads from it ("item file"), English, translated where said
  RawFile raw;
};

// Adds a fault at byte `offset` of the file.
void addDiagnostic(CheckContext& context, const CheckedFile& file, std::size_t offset,
                   Severity severity, std::string_view kind, std::string message);

// Adds a fault at column `column` (1-based) of the test's line `line` (1-based).
void addLineDiagnostic(CheckContext& context, const CheckedFile& file, std::size_t line,
                       std::size_t column, Severity severity, std::string_view kind,
                       std::string message);

// Adds a fault of the file as a whole.
void addFileDiagnostic(CheckContext& context, std::string_view displayName, Severity severity,
                       std::string_view kind, std::string message);

// The checker's view of a line and the test's reader disagree: a fault of kvz-check itself.
// `what` is an English text marked translatable ("this line").
void addReaderDisagreement(CheckContext& context, const CheckedFile& file, std::size_t line,
                           std::string_view what);

// A text of the file, in double quotes, as UTF-8 for the report: the Kamenický characters the
// test will show, with control characters written as \t, \xHH and the like.
std::string quotedText(std::string_view text);

// Why parseInteger refused `text`, for a message ("a blank after the number at column 2"). The
// text stands at column `firstColumn` of its line, and the column named is the line's.
std::string parseFault(std::string_view text, const ParsedInteger& parsed,
                       std::size_t firstColumn = 1);

// The 1-based column of the character that parseInteger refused (one past the end for a text
// that ends too early).
std::size_t parseFaultColumn(std::string_view text, const ParsedInteger& parsed);

// A file name as one word of a shell command: quoted when it holds anything but letters,
// digits and ._-/+%:,@
std::string shellWord(std::string_view name);

// "item 3" or "items 2 to 5", for the numbers first to last, from the English patterns (marked
// translatable) for one number ("item {1}") and for a range ("items {1} to {2}").
std::string numberRange(std::string_view one, std::string_view range, std::size_t first,
                        std::size_t last);

bool isBlank(std::string_view text);
std::string_view trimBlanks(std::string_view text);
