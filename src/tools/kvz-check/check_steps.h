// The checks of kvz-check, one per kind of file, in the order checkFolder runs them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "check_context.h"
#include "record/run_record.h"

// What a data file holds, so that the byte-level checks know what matters in it.
enum class FileKind { configuration, display, numbers };

// Checks that concern every text file: a Ctrl-Z before the end, LF without CR, UTF-8.
// Returns true when the file has LF-only line ends (the test reads it as one line).
bool checkTextBytes(CheckContext& context, const CheckedFile& file, FileKind kind);

// Whether `file` (its name, path, shown name and role set) opens as the test opens it: reports a
// missing file, one that is no regular file or that cannot be opened, where `reportAt` says (a
// line of kvz.cfg, or the file itself when null).
bool checkedFileOpens(CheckContext& context, const CheckedFile& file, const CheckedFile* reportAt,
                      std::size_t reportLine);

// Looks for `name` in the folder as the test opens it, reporting as checkedFileOpens does.
bool findCheckedFile(CheckContext& context, std::string_view name, CheckedFile& file,
                     const CheckedFile* reportAt, std::size_t reportLine, std::string_view role);

// Reads the bytes of a file that findCheckedFile found. A file that cannot be read to the end
// is a fault of the file itself, reported with the system's reason; nothing more is checked
// in it.
bool readCheckedFile(CheckContext& context, CheckedFile& file);

// The three files that kvz.cfg names, each with whether it was found; each is read in its turn.
struct DataFiles {
  CheckedFile items;
  CheckedFile instructions;
  CheckedFile norms;
  bool itemsFound = false;
  bool instructionsFound = false;
  bool normsFound = false;
};

// kvz.cfg: the five lines and the names in them. Returns the configuration kvz reads from it
// and finds the files it names; nothing when there is no readable kvz.cfg.
std::optional<Configuration> checkConfiguration(CheckContext& context, CheckedFile& file,
                                                DataFiles& files);

void checkInstructions(CheckContext& context, const CheckedFile& file);
void checkItems(CheckContext& context, const CheckedFile& file, const Configuration& config);
void checkNorms(CheckContext& context, const CheckedFile& file);

// The scales file: the one --scales names, else skaly.txt beside kvz.cfg where there is one.
// False when there is none to check (a given one that cannot be opened is reported).
bool findScalesFile(CheckContext& context, const std::optional<std::string>& given,
                    CheckedFile& file);
void checkScales(CheckContext& context, const CheckedFile& file);
