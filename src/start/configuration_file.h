// The configuration file kvz.cfg: five lines of at most 15 characters.
#pragma once

#include <array>
#include <string_view>

#include "platform/text_reader.h"
#include "record/run_record.h"

inline constexpr const char* configurationFileName = "kvz.cfg";
inline constexpr int configurationLineCount = 5;
inline constexpr int configurationLineLength = 15;

// The five lines as the test reads them: the first 15 characters of each, empty where the
// file ends early.
using ConfigurationLines = std::array<Text15, configurationLineCount>;

// The five lines of a configuration file, over the text reader; every text gives five lines.
ConfigurationLines configurationLinesOf(TextReader& reader);

// Reads the five lines of the run's configuration file; a missing file ends the run through
// failRun.
ConfigurationLines readConfigurationLines(std::string_view fileName);

// The configuration that five lines give: lines 1 and 2 through parseInteger (0 when a line
// does not parse, without a message), lines 3 to 5 as file names exactly as they stand.
Configuration configurationFrom(const ConfigurationLines& lines);

// The lines whose digest the journal keeps: the item count, the pause count, the item file
// and the instruction file; the norms file may change between the parts of a resumed run.
inline constexpr int configurationDigestLines = 4;
// The digest of those lines as read, each followed by LF.
Digest configurationDigestOf(const ConfigurationLines& lines);

// Reads kvz.cfg into record.config, and the digest of its lines 1-4 into the journal state. A
// number that does not parse is 0, without a message.
void readConfiguration(RunRecord& record);
