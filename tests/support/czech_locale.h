// A Czech locale for the tests that check a program's messages in the user's language, made
// without root: localedef writes cs_CZ.UTF-8 into a folder of this test process's own (once,
// removed when the process ends), and a program run with LOCPATH naming it reads Czech.
//
//   if (const std::optional<std::string> why = czechLocaleMissing()) GTEST_SKIP() << *why;
//   const ToolRun czech = runTool(folder, KVZ_CHECK_BINARY, {"--help"}, timeout, inCzech());
//   const ToolRun english = runTool(folder, KVZ_CHECK_BINARY, {"--help"}, timeout, inEnglish());
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kvztest {

// Why this machine cannot make the Czech locale (no localedef, or no cs_CZ source in
// /usr/share/i18n/locales), or nothing when it is made.
std::optional<std::string> czechLocaleMissing();

// The folder holding the locale cs_CZ.UTF-8 (made on first use), for LOCPATH.
const std::string& czechLocaleFolder();

// The environment ("NAME=value", each in place of the test's own) of a program run in Czech,
// the Czech locale named by `variable` alone ("LC_ALL", "LC_MESSAGES" or "LANG", the others
// empty or C.UTF-8), from the tests' locale folder, and no LANGUAGE list to override it (and,
// for the sanitizer build, LeakSanitizer told of a library's start-up that the locale shows).
std::vector<std::string> inCzech(std::string_view variable = "LC_ALL");

// The same in English: LC_ALL=C.UTF-8.
std::vector<std::string> inEnglish();

}  // namespace kvztest
