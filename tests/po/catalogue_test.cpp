// The Czech catalogue against the sources: every message for people that xgettext finds in
// src/ (with the keywords of platform/messages.h) has a translation in po/cs.po that is
// neither empty nor fuzzy, every translation says the {N} placeholders of its English text,
// and msgfmt --check takes the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

namespace fs = std::filesystem;

// Holds the Czech catalogue to the messages the sources carry. The main test has xgettext gather
// the messages of src/ into a template, reads the template and po/cs.po with entriesOf, and
// collects the disagreements in one text, so that a failure lists them together. A second test
// hands the catalogue to msgfmt, and a third feeds the helpers a small catalogue written on the
// spot. The tests share a fixture that looks for both tools first and skips when either is
// missing.
struct CatalogueEntry {
  // The key of the entry in the map; an entry with an empty id is not kept.
  std::string id;
  std::string plural;                     // msgid_plural, or ""
  std::vector<std::string> translations;  // msgstr, or msgstr[0], msgstr[1] ...
  bool fuzzy = false;
};

// The text of one quoted PO string, its escapes undone.
std::string unquoted(const std::string& line) {
  // Takes the outermost quotes, so a keyword before the text does no harm and an escaped quote
  // inside it does not end it.
  const std::size_t first = line.find('"');
  const std::size_t last = line.rfind('"');
  std::string text;
  for (std::size_t at = first + 1; at < last; ++at) {
    // A backslash right before the closing quote has nothing to escape and is kept as it is.
    if (line[at] != '\\' || at + 1 >= last) {
      text += line[at];
      continue;
    }
    const char escaped = line[++at];
    // Apart from n and t the escaped character stands for itself, which undoes \" and \\.
    text += escaped == 'n' ? '\n' : escaped == 't' ? '\t' : escaped;
  }
  return text;
}

// The entries of a PO or POT file, by message id; the header and obsolete entries left out.
std::map<std::string, CatalogueEntry> entriesOf(const fs::path& file) {
  std::map<std::string, CatalogueEntry> entries;
  std::ifstream in(file);
  CatalogueEntry entry;
  // The string that a following line of quotes alone continues. Null while no string is open, so
  // that such a line is then ignored.
  std::string* filling = nullptr;
  const auto finish = [&] {
    // The header has an empty id and is dropped here, as is a block of comments alone. An id that
    // comes twice keeps its later entry.
    if (!entry.id.empty()) entries[entry.id] = entry;
    entry = CatalogueEntry{};
    filling = nullptr;
  };
  for (std::string line; std::getline(in, line);) {
    // A blank line is what closes an entry; the strings gathered so far are stored only then.
    if (line.empty()) {
      finish();
    } else if (line.starts_with("#,")) {
      // Flag lines are caught before the general '#' branch, which would pass over them as
      // comments.
      entry.fuzzy = line.find("fuzzy") != std::string::npos;
    } else if (line.starts_with('#')) {
      continue;  // comments, places and obsolete entries
    } else if (line.starts_with("msgid_plural ")) {
      // The blank in each keyword keeps the two apart: "msgid_plural " does not start with "msgid
      // ".
      entry.plural = unquoted(line);
      filling = &entry.plural;
    } else if (line.starts_with("msgid ")) {
      entry.id = unquoted(line);
      filling = &entry.id;
    } else if (line.starts_with("msgstr")) {
      // Takes msgstr and msgstr[N] alike; the forms are kept in file order and the index is not
      // read.
      entry.translations.push_back(unquoted(line));
      // Set again after each push_back, since a growing vector may move its strings.
      filling = &entry.translations.back();
    } else if (line.starts_with('"') && filling != nullptr) {
      *filling += unquoted(line);
    }
  }
  // The last entry may have no blank line after it.
  finish();
  return entries;
}

// The placeholders {1}, {2} ... that a text says ("{{" is a brace of its own).
std::set<std::string> placeholdersOf(const std::string& text) {
  // "{{" comes first so that it uses up both braces: in "{{1}}" what is left, "1}}", no longer
  // matches a placeholder.
  static const std::regex placeholder(R"(\{\{|\{[0-9]+\})");
  // A set, because a translation may say the placeholders in another order or repeat one.
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), placeholder);
       it != std::sregex_iterator(); ++it) {
    if (it->str() != "{{") found.insert(it->str());
  }
  return found;
}

std::vector<std::string> sourceFiles() {
  std::vector<std::string> files;
  for (const fs::directory_entry& entry :
       fs::recursive_directory_iterator(fs::path(KVZ_SOURCE_DIR) / "src")) {
    const fs::path& file = entry.path();
    if (file.extension() == ".cpp" || file.extension() == ".h") files.push_back(file.string());
  }
  // Directory order is unspecified; sorting gives xgettext the same argument list on every run.
  std::sort(files.begin(), files.end());
  return files;
}

// Puts a message on one line of the failure text: line feeds become blanks, and past 100 bytes the
// rest is replaced by "...".
std::string shown(const std::string& id) {
  std::string text = id.substr(0, 100);
  std::replace(text.begin(), text.end(), '\n', ' ');
  return "\"" + text + (id.size() > 100 ? "...\"" : "\"");
}

class MessageCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    xgettext_ = programOnPath("xgettext");
    msgfmt_ = programOnPath("msgfmt");
    if (xgettext_.empty() || msgfmt_.empty()) {
      // A skip in SetUp keeps the test body from running, so the bodies can count on both paths
      // being set.
      GTEST_SKIP() << "GNU gettext's xgettext and msgfmt are not installed (Debian package "
                      "gettext)";
    }
  }

  const fs::path catalogue_ = fs::path(KVZ_SOURCE_DIR) / "po" / "cs.po";
  std::string xgettext_, msgfmt_;
  // Takes the template and the trial catalogue, so the tests write nothing into the source tree.
  Workspace workspace_;
};

TEST_F(MessageCatalogue, TranslatesEveryMessageOfTheSourcesWithItsPlaceholders) {
  // The keywords must name the functions that mark messages in the sources; ":1,2" makes the first
  // argument the singular and the second the plural.
  std::vector<std::string> arguments = {
      "--language=C++",         "--from-code=UTF-8",
      "--keyword=translated",   "--keyword=translatedCount:1,2",
      "--keyword=translatable", "--output=" + workspace_.pathOf("kvz.pot")};
  const std::vector<std::string> sources = sourceFiles();
  arguments.insert(arguments.end(), sources.begin(), sources.end());
  const ToolRun gathered = runTool(workspace_.path(), xgettext_, arguments);
  ASSERT_EQ(gathered.status, exitedWith(0)) << gathered.standardError;
  const std::map<std::string, CatalogueEntry> messages = entriesOf(workspace_.pathOf("kvz.pot"));
  // With no messages the loop below would have nothing to compare and would pass.
  ASSERT_FALSE(messages.empty()) << "xgettext found no message in src/";
  const std::map<std::string, CatalogueEntry> translated = entriesOf(catalogue_);

  std::ostringstream faults;
  for (const auto& [id, message] : messages) {
    const auto found = translated.find(id);
    if (found == translated.end()) {
      faults << "not in po/cs.po: " << shown(id) << '\n';
      continue;
    }
    const CatalogueEntry& entry = found->second;
    // The empty list is asked about separately, because any_of over nothing is false. One empty
    // plural form is enough to count as untranslated.
    const bool empty = entry.translations.empty() ||
                       std::any_of(entry.translations.begin(), entry.translations.end(),
                                   [](const std::string& text) { return text.empty(); });
    if (empty) faults << "untranslated: " << shown(id) << '\n';
    if (entry.fuzzy) faults << "fuzzy: " << shown(id) << '\n';
    if (message.plural != entry.plural) {
      faults << "plural form not that of the sources: " << shown(id) << '\n';
    }
  }
  // Runs over the whole catalogue, so it also checks entries that the sources no longer use.
  for (const auto& [id, entry] : translated) {
    std::set<std::string> said = placeholdersOf(id);
    const std::set<std::string> pluralSays = placeholdersOf(entry.plural);
    // Singular and plural are taken together: with "one file" and "{1} files" each Czech form has
    // to say {1}.
    said.insert(pluralSays.begin(), pluralSays.end());
    for (const std::string& text : entry.translations) {
      // An empty translation is left to the check above, which reports it as untranslated.
      if (!text.empty() && placeholdersOf(text) != said) {
        faults << "placeholders differ: " << shown(id) << " -> " << shown(text) << '\n';
      }
    }
  }
  EXPECT_EQ(faults.str(), "") << "po/cs.po against the sources (scripts/update-messages merges "
                                 "the new messages in)";
}

TEST_F(MessageCatalogue, PassesMsgfmtsCheck) {
  // Only the check is wanted, so the compiled catalogue goes to /dev/null.
  const ToolRun checked = runTool(workspace_.path(), msgfmt_,
                                  {"--check", "--output-file=/dev/null", catalogue_.string()});
  EXPECT_EQ(checked.status, exitedWith(0)) << checked.standardError;
}

// The checks above find what they are for: a catalogue with a fault of each kind.
TEST_F(MessageCatalogue, TheReaderSeesFuzzyEmptyAndPluralEntries) {
  workspace_.write("test.po",
                   "msgid \"\"\nmsgstr \"\"\n\"Language: cs\\n\"\n\n"
                   "#, fuzzy\nmsgid \"{1} of {2}\"\nmsgstr \"{1} z {3}\"\n\n"
                   "msgid \"\"\n\"two \"\n\"lines\\n\"\nmsgstr \"\"\n\n"
                   "msgid \"{1} run\"\nmsgid_plural \"{1} runs\"\nmsgstr[0] \"{1} běh\"\n"
                   "msgstr[1] \"{1} běhy\"\nmsgstr[2] \"{1} běhů\"\n\n"
                   "#~ msgid \"gone\"\n#~ msgstr \"pryč\"\n");
  const std::map<std::string, CatalogueEntry> entries = entriesOf(workspace_.pathOf("test.po"));
  // Five blocks give three entries: the header has an empty id, and the "#~" lines are comments to
  // the reader.
  ASSERT_EQ(entries.size(), 3U);
  EXPECT_TRUE(entries.at("{1} of {2}").fuzzy);
  EXPECT_NE(placeholdersOf(entries.at("{1} of {2}").translations[0]), placeholdersOf("{1} of {2}"));
  // Its msgid line is empty like the header's and gets its text from the lines below, so the entry
  // is kept.
  EXPECT_EQ(entries.at("two lines\n").translations, std::vector<std::string>{""});
  EXPECT_EQ(entries.at("{1} run").plural, "{1} runs");
  EXPECT_EQ(entries.at("{1} run").translations.size(), 3U);
  EXPECT_EQ(placeholdersOf("{{1}} and {2}"), std::set<std::string>{"{2}"});
}

}  // namespace
}  // namespace kvztest
