/*
 * Prepares an export's folder and puts files into it, returning a failure as a text that starts
 * with the path. The folder has to be prepared first, because writeExportFile does not create it.
 */
#include "export_folder.h"

#include <fstream>
#include <system_error>

std::string prepareExportFolder(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return folder.string() + ": " + error.message();
  if (!std::filesystem::is_directory(folder, error)) return folder.string() + ": not a folder";
  return {};
}

std::string writeExportFile(const std::filesystem::path& folder, const std::string& name,
                            std::string_view bytes) {
  const std::filesystem::path target = folder / name;
  // In the same folder, so that the rename stays within one file system; a.csv is first
  // .a.csv.tmp.
  const std::filesystem::path temporary = folder / ("." + name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closed before the check, since buffered bytes may fail only when they are flushed.
    out.close();
    if (!out) {
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return target.string() + ": cannot be written";
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, target, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return target.string() + ": " + error.message();
  }
  return {};
}
