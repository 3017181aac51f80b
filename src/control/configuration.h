// The configuration file kvz.cfg: five lines of at most 15 characters.
#pragma once

#include "control/test_record.h"

inline constexpr const char* configurationFileName = "kvz.cfg";

// Reads kvz.cfg into record.config. A number that does not parse is 0, without a message.
void readConfiguration(TestRecord& record);
