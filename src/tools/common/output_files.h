// Writing the tools' output files (kvz-export's tables and files, kvz-report's pages): each to a
// temporary name first, then renamed, so that a reader never finds a file half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Creates the folder (and its parents) if needed; "" on success, else why not.
std::string prepareExportFolder(const std::filesystem::path& folder);

// Writes `bytes` as `name` in the folder; "" on success, else why not.
std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes);

// An output file of its own (--sav, --dta, --xlsx): "" when it can be made (its folder exists
// and it is not a folder itself), else why not, naming the file.
std::string checkOutputFile(const std::filesystem::path& file);

// The temporary name beside `file` under which it is written before it takes its name.
std::filesystem::path temporaryBeside(const std::filesystem::path& file);

// Renames the finished temporary file to `file`; "" on success, else why not (and the
// temporary file is removed).
std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Removes what a failed write left under the temporary name.
void discardTemporary(const std::filesystem::path& temporary);
