// Finding an outside program that a test runs (PSPP, R, LibreOffice ...) on PATH, so that the
// test can skip itself where it is missing.
#pragma once

#include <string>

namespace kvztest {

// The program's path on PATH, or "".
std::string installedProgram(const std::string& program);

}  // namespace kvztest
