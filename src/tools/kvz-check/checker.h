// kvz-check: reads a questionnaire folder the way kvz does and reports every place where the
// test would read something other than what the file's author most likely meant.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "check_report.h"

// Checks kvz.cfg in `folder` and the files it names, and the scales file (`scalesFile`, else
// skaly.txt in the folder where there is one). The values in the report are those that kvz's
// own readers give. Missing or unreadable files are reported, never fatal. The working
// directory is the folder while the check runs and is restored afterwards.
CheckReport checkFolder(const std::filesystem::path& folder,
                        const std::optional<std::string>& scalesFile = std::nullopt);
