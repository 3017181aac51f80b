// Writing an export's files into its folder: each to a temporary name first, then renamed, so
// that a reader never finds a file half written.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// Creates the folder (and its parents) if needed; "" on success, else why not.
std::string prepareExportFolder(const std::filesystem::path& folder);

// Writes `bytes` as `name` in the folder; "" on success, else why not.
std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes);
