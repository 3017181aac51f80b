// Reading a whole file at once, for the tools that read many small files (a study's runs):
// one open, one read for a file of the size it had when opened, and the caller's buffer kept
// from file to file.
#pragma once

#include <string>

// The whole content of the file `name` into `content`, whose capacity is reused; false when
// the file cannot be opened or read.
bool readWholeFile(const std::string& name, std::string& content);
