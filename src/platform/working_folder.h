// The working folder of the run, where kvz.cfg and the result files are.
#pragma once

#include <string_view>

// The absolute path of the working folder, or an empty text when it cannot be found.
std::string_view workingFolder();
