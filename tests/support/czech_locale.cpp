#include "support/czech_locale.h"

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "support/tool_run.h"

namespace kvztest {
namespace {

constexpr const char* localeName = "cs_CZ.UTF-8";
constexpr const char* localeSource = "/usr/share/i18n/locales/cs_CZ";
constexpr const char* leakSuppressions = "leak-suppressions";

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
    // p11-kit, which kvz-export loads beneath libpq, keeps a locale it makes at its start
    // where LeakSanitizer sees it lost: only a locale that exists, as this one, shows it. The
    // fast unwinder stops inside glibc's newlocale, at the list of names it builds.
    std::ofstream(path + "/" + leakSuppressions) << "leak:libp11-kit.so\nleak:argz_add_sep\n";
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

std::vector<std::string> inCzech(std::string_view variable) {
  const std::string czech = std::string("=") + localeName;
  std::vector<std::string> environment = {"LOCPATH=" + czechLocaleFolder(), "LANGUAGE=",
                                          "LSAN_OPTIONS=print_suppressions=0:suppressions=" +
                                              czechLocaleFolder() + "/" + leakSuppressions};
  if (variable == "LC_ALL") {
    environment.push_back("LC_ALL" + czech);
  } else if (variable == "LC_MESSAGES") {
    environment.insert(environment.end(), {"LC_ALL=", "LANG=C.UTF-8", "LC_MESSAGES" + czech});
  } else {
    environment.insert(environment.end(), {"LC_ALL=", "LC_MESSAGES=", "LANG" + czech});
  }
  return environment;
}

std::vector<std::string> inEnglish() {
  return {"LC_ALL=C.UTF-8", "LANGUAGE="};
}

}  // namespace kvztest
