// The working folder of the run, where kvz.cfg and the result files are.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// The absolute path of the working folder, or an empty text when it cannot be found.
std::string_view workingFolder();

// The names in the working folder that contain `part`, sorted; empty when it cannot be read.
std::vector<std::string> namesInWorkingFolder(std::string_view part);

// Reads the whole file `name` (not through a symbolic link) into `content`; false when it is
// not there or cannot be read.
bool readWorkingFolderFile(std::string_view name, std::string& content);
