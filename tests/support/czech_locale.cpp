#include "support/czech_locale.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <system_error>

#include "support/tool_run.h"

namespace kvztest {
namespace {

constexpr const char* localeName = "cs_CZ.UTF-8";
constexpr const char* localeSource = "/usr/share/i18n/locales/cs_CZ";

// The locale folder of the process: made once, removed when the process ends.
struct LocaleFolder {
  std::string path;
  std::string fault;  // why the locale could not be made, or ""

  LocaleFolder() {
    const std::string localedef = programOnPath("localedef");
    if (localedef.empty()) {
      fault = "localedef is not installed (Debian package libc-bin)";
      return;
    }
    std::error_code error;
    if (!std::filesystem::exists(localeSource, error)) {
      fault =
          std::string("no cs_CZ locale source in ") + localeSource + " (Debian package locales)";
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "kvz-locale-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
      fault = "no temporary folder for the locale can be made";
      return;
    }
    path = pattern;
    // localedef may end with status 1 over warnings of the source and still write the locale:
    // the locale is there when its LC_MESSAGES part is.
    const ToolRun made =
        runTool(path, localedef, {"-i", "cs_CZ", "-f", "UTF-8", path + "/" + localeName},
                std::chrono::seconds(60));
    if (!std::filesystem::exists(path + "/" + localeName + "/LC_MESSAGES", error)) {
      fault = "localedef could not make " + std::string(localeName) + ": " + made.standardError;
    }
  }
  ~LocaleFolder() {
    std::error_code error;
    if (!path.empty()) std::filesystem::remove_all(path, error);
  }
  LocaleFolder(const LocaleFolder&) = delete;
  LocaleFolder& operator=(const LocaleFolder&) = delete;
};

const LocaleFolder& localeFolder() {
  static const LocaleFolder folder;
  return folder;
}

}  // namespace

std::optional<std::string> czechLocaleMissing() {
  const LocaleFolder& folder = localeFolder();
  if (folder.fault.empty()) return std::nullopt;
  return folder.fault;
}

const std::string& czechLocaleFolder() {
  return localeFolder().path;
}

std::vector<std::string> inCzech() {
  return {"LOCPATH=" + czechLocaleFolder(), std::string("LC_ALL=") + localeName, "LANGUAGE="};
}

std::vector<std::string> inEnglish() {
  return {"LC_ALL=C.UTF-8", "LANGUAGE="};
}

}  // namespace kvztest
