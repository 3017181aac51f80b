// How result files are named: respondent code, the file's extension, the gender text.
#pragma once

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
