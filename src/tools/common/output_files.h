// Writing the tools' output files (kvz-export's tables and files, kvz-report's pages): each to a
// temporary name first, synced, then renamed and its folder synced, so that a reader never
// finds a file half written and a power loss leaves the old file or the whole new one.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Creates the folder (and its parents) if needed; "" on success, else why not.
std::string prepareExportFolder(const std::filesystem::path& folder);

// Writes `bytes` as `name` in the folder and puts it in place (putInPlace); "" on success, else
// why not.
std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes);

// An output file of its own (--sav, --dta, --xlsx): "" when it can be made (its folder exists
// and it is not a folder itself), else why not, naming the file.
std::string checkOutputFile(const std::filesystem::path& file);

// The temporary name beside `file` under which it is written before it takes its name.
std::filesystem::path temporaryBeside(const std::filesystem::path& file);

// Syncs the finished temporary file, renames it to `file` and syncs the folder; "" on success,
// else why not, naming the file (and the temporary file is removed: a file already at `file`
// stays as it was unless only the folder's sync failed).
std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file);

// Removes what a failed write left under the temporary name.
void discardTemporary(const std::filesystem::path& temporary);
