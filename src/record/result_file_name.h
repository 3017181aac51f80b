// How a run's files are named: respondent code, the file's extension, the gender text; and how
// the name of one of them gives the names of the others.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/run_record.h"

// Extensions of the four result files.
inline constexpr std::string_view answerFileExtension = ".s%";
inline constexpr std::string_view rawScoreFileExtension = ".v%";
inline constexpr std::string_view normScoreFileExtension = ".h%";
inline constexpr std::string_view timeFileExtension = ".c%";

// fileCode (at most 28 of its characters), the extension and genderText, cut to 30
// characters, with "/" and control characters replaced by "_" so that the name stays in the
// working directory.
Text30 resultFileNameFor(const RunRecord& record, std::string_view extension);

// The name as it is stored on disk: the Kamenický name in UTF-8.
Text255 diskName(std::string_view resultFileName);

// ----- From one name of a run to the others
//
// The files of a run (the four above and the journal, journal_layout.h) share one name but for
// their extension: ".s%", ".v%", ".h%", ".c%", ".j%", each a dot, a letter and "%". The name of
// a code of 28 characters is cut in its extension ("AbcFgh...xx.s"), so a run's names differ in
// the letter alone, and the letter is all that changes from one to another.

// A name's count of characters, as on disk (UTF-8).
inline constexpr int resultFileNameCharacters = 30;

// Where `extension` begins in `name` (a bare name as on disk) when it is the name of a run's
// file of that extension, as resultFileNameFor makes them: at the end of a name of 30
// characters cut after the extension's letter, otherwise at the extension's last place in the
// name (the gender text after it holds no dot). Nothing for a name that is no such file.
std::optional<std::size_t> extensionAt(std::string_view name, std::string_view extension);

// The gender text after the extension that begins at `at` ("" in a name cut in it).
std::string_view genderTextIn(std::string_view name, std::size_t at);

// The name of the same run's file of `extension`, from `name` whose extension begins at `at`.
std::string siblingName(std::string_view name, std::size_t at, std::string_view extension);

// The journal's name for the name of a run's answer file or journal (a bare name, as on
// disk), or "" for a name that is neither.
std::string journalNameOfRun(std::string_view name);
