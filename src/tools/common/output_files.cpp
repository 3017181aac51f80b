#include "tools/common/output_files.h"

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
  const std::filesystem::path temporary = folder / ("." + name + ".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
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

std::string checkOutputFile(const std::filesystem::path& file) {
  std::error_code error;
  if (file.filename().empty() || std::filesystem::is_directory(file, error)) {
    return file.string() + ": is a folder";
  }
  const std::filesystem::path folder = std::filesystem::absolute(file, error).parent_path();
  if (error || !std::filesystem::is_directory(folder, error)) {
    return file.string() + ": No such directory " + folder.string();
  }
  return {};
}

std::filesystem::path temporaryBeside(const std::filesystem::path& file) {
  const std::filesystem::path absolute = std::filesystem::absolute(file);
  std::string name = ".";
  name += absolute.filename().string();
  name += ".tmp";
  return absolute.parent_path() / name;
}

std::string putInPlace(const std::filesystem::path& temporary, const std::filesystem::path& file) {
  std::error_code error;
  std::filesystem::rename(temporary, file, error);
  if (!error) return {};
  discardTemporary(temporary);
  return file.string() + ": " + error.message();
}

void discardTemporary(const std::filesystem::path& temporary) {
  std::error_code ignored;
  std::filesystem::remove(temporary, ignored);
}
