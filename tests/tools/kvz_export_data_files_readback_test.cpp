// kvz-export --sav, --dta and --xlsx on runs that the real kvz made, read back by the programs
// analysts open them with: PSPP, R's haven, ReadStat's readstat command, unzip (the sheets' XML)
// and LibreOffice. Every value is compared with the CSV tables of the same export. Skipped
// where the program is missing (.ci/run installs them all).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// One study of two folders: 36 items (a name with Czech letters, a comma and quotes, a plain
// name, a placeholder) and 187 items (another such name), exported twice: as it is, and with a
// second norms file and pseudonyms. The long test's journal gives its times in another zone and
// with milliseconds (the same instant and 250 ms), so that every reader's times are seen to be
// the instants in UTC.
struct Study {
  Workspace shortTest, longTest, output;
};

const Study& study() {
  static const std::unique_ptr<Study> made = [] {
    auto study = std::make_unique<Study>();
    writeStudyQuestionnaire(study->shortTest, 36);
    makeRun(study->shortTest, {"Černá, \"Ž\"", "Eva", "2", "25", "1", "3.3.2003"},
            studyAnswers(36));
    makeRun(study->shortTest, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, std::string(36, '1'));
    study->shortTest.write("DvoEva.s%2", placeholder());
    writeStudyQuestionnaire(study->longTest, 187);
    makeRun(study->longTest, {"Šťastný, \"Ř\"", "Ondřej", "1", "47", "2", "2.2.2002"},
            studyAnswers(187));
    for (const auto& entry : std::filesystem::directory_iterator(study->longTest.path())) {
      const std::string name = entry.path().filename().string();
      if (name.find(".j%") == std::string::npos) continue;
      std::string journal = study->longTest.read(name);
      const std::string utc = "T10:00:00.000+00:00", zoned = "T11:00:00.250+01:00";
      for (std::size_t at = journal.find(utc); at != std::string::npos; at = journal.find(utc, at))
        journal.replace(at, utc.size(), zoned);
      study->longTest.write(name, journal);
    }
    return study;
  }();
  return *made;
}

struct Setup {
  const char* name;
  std::vector<std::string> options;
};

void PrintTo(const Setup& setup, std::ostream* os) {
  *os << setup.name;
}

// The CSV tables and the three files of one export, made once per setup.
struct Export {
  std::string folder;  // in the study's output: NAME/ with the CSV, NAME.sav, .dta, .xlsx
  CsvTable runs, answers, unfinished, codebook;
};

const Export& exported(const Setup& setup) {
  static std::map<std::string, Export> made;
  if (const auto found = made.find(setup.name); found != made.end()) return found->second;
  const Study& s = study();
  const std::string name = setup.name;
  std::vector<std::string> arguments = {"--csv",     s.output.pathOf(name),
                                        "--sav",     s.output.pathOf(name + ".sav"),
                                        "--dta",     s.output.pathOf(name + ".dta"),
                                        "--xlsx",    s.output.pathOf(name + ".xlsx"),
                                        "--station", "lab"};
  for (const std::string& option : setup.options) {
    arguments.push_back(option == "NORMS" ? s.shortTest.pathOf("norms.txt")
                        : option == "KEY" ? s.output.pathOf(name + ".key")
                                          : option);
  }
  arguments.push_back(s.shortTest.path());
  arguments.push_back(s.longTest.path());
  const ToolRun run = runTool(s.output.path(), KVZ_EXPORT_BINARY, arguments);
  EXPECT_EQ(run.status, exitedWith(0)) << run.standardError;
  Export& result = made[name];
  result.folder = name;
  result.runs = readCsv(s.output.read(name + "/runs.csv"));
  result.answers = readCsv(s.output.read(name + "/answers.csv"));
  result.unfinished = readCsv(s.output.read(name + "/unfinished.csv"));
  result.codebook = readCsv(s.output.read(name + "/codebook.csv"));
  // The item columns of the longer test's 187 items, not of every slot: the files below are
  // compared with these columns.
  EXPECT_EQ(std::count_if(result.runs.columns.begin(), result.runs.columns.end(),
                          [](const std::string& column) { return column.starts_with("item_"); }),
            187);
  return result;
}

const std::vector<Setup> setups = {
    {"plain", {}},
    {"keyed", {"--norms", "NORMS", "--pseudonymize", "KEY"}},
};

// The columns of a table whose values are numbers (integer and flag), by the codebook.
std::vector<std::string> numericColumns(const Export& e, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : rowsWhere(e.codebook, "table", table)) {
    if (row.at("type") == "integer" || row.at("type") == "flag") names.push_back(row.at("column"));
  }
  return names;
}

// The columns of a table whose values are times, by the codebook.
std::vector<std::string> timeColumns(const Export& e, const std::string& table) {
  std::vector<std::string> names;
  for (const auto& row : rowsWhere(e.codebook, "table", table)) {
    if (row.at("type") == "datetime") names.push_back(row.at("column"));
  }
  return names;
}

// A time as the CSV writes it (2026-01-05T11:00:00.250+01:00) as the instant: milliseconds
// since 1970-01-01 in UTC; -1 for none.
long long instantOf(const std::string& text) {
  int year, month, day, hour, minute, second, millisecond, offsetHours, offsetMinutes;
  char sign;
  if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d.%3d%c%2d:%2d", &year, &month, &day, &hour,
                  &minute, &second, &millisecond, &sign, &offsetHours, &offsetMinutes) != 10) {
    return -1;
  }
  std::tm broken{};
  broken.tm_year = year - 1900;
  broken.tm_mon = month - 1;
  broken.tm_mday = day;
  broken.tm_hour = hour;
  broken.tm_min = minute;
  broken.tm_sec = second;
  const long long offset = (sign == '-' ? -1 : 1) * (offsetHours * 60 + offsetMinutes) * 60;
  return (static_cast<long long>(timegm(&broken)) - offset) * 1000 + millisecond;
}

// The instant in UTC by strftime's format, then ".mmm" where the format ends in %S.
std::string utcText(long long instant, const char* format, bool milliseconds) {
  const std::time_t seconds = static_cast<std::time_t>(instant / 1000);
  std::tm broken{};
  gmtime_r(&seconds, &broken);
  char text[64];
  std::strftime(text, sizeof text, format, &broken);
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, ".%03lld", instant % 1000);
  return std::string(text) + (milliseconds ? fraction : "");
}

// The table with each time as `render` gives it from the instant ("" stays "").
CsvTable withTimes(CsvTable table, const std::vector<std::string>& times,
                   const std::function<std::string(long long)>& render) {
  for (auto& row : table.rows) {
    for (const std::string& column : times) {
      std::string& value = row.at(column);
      if (value.empty()) continue;
      const long long instant = instantOf(value);
      EXPECT_GE(instant, 0) << column << ": " << value;
      value = render(instant);
    }
  }
  return table;
}

// The variable label of each column of the runs table, by the codebook: label [unit].
std::map<std::string, std::string> variableLabels(const Export& e) {
  std::map<std::string, std::string> labels;
  for (const auto& row : rowsWhere(e.codebook, "table", "runs.csv")) {
    const std::string& unit = row.at("unit");
    labels[row.at("column")] = row.at("label") + (unit.empty() ? "" : " [" + unit + "]");
  }
  return labels;
}

// Every row of `read` equals the row of `expected`, field by field; in the columns `numeric`, a
// reader's `missing` (PSPP's " " for the system-missing value) stands for an empty field.
void expectSameTable(const CsvTable& read, const CsvTable& expected, const std::string& what,
                     const std::vector<std::string>& numeric = {},
                     const std::string& missing = "") {
  EXPECT_EQ(read.columns, expected.columns) << what;
  ASSERT_EQ(read.rows.size(), expected.rows.size()) << what;
  for (std::size_t r = 0; r < expected.rows.size(); ++r) {
    for (const std::string& column : expected.columns) {
      const auto found = read.rows[r].find(column);
      ASSERT_NE(found, read.rows[r].end()) << what << ": " << column;
      const bool isNumber = std::find(numeric.begin(), numeric.end(), column) != numeric.end();
      const std::string value = isNumber && found->second == missing ? "" : found->second;
      EXPECT_EQ(value, expected.rows[r].at(column))
          << what << ": row " << r + 1 << ", column " << column;
    }
  }
}

class DataFiles : public testing::TestWithParam<Setup> {};

// ----- SPSS

// PSPP's own conversion of the system file to CSV gives back every value of runs.csv; its
// dictionary holds the Czech labels, the value labels and the measurement levels.
TEST_P(DataFiles, PsppReadsTheSystemFileWithTheValuesAndLabelsOfTheCsv) {
  const std::string pspp = programOnPath("pspp");
  const std::string convert = programOnPath("pspp-convert");
  if (pspp.empty() || convert.empty()) GTEST_SKIP() << "pspp is not installed";
  const Export& e = exported(GetParam());
  const Workspace& output = study().output;
  const std::string converted = e.folder + "-sav.csv";
  const ToolRun run = runTool(output.path(), convert, {e.folder + ".sav", converted});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const CsvTable read = readCsv(withCrLf(output.read(converted)));
  // PSPP writes a date-time as mm/dd/yyyy hh:mm:ss, whole seconds; the value holds the rest.
  const std::vector<std::string> times = timeColumns(e, "runs.csv");
  ASSERT_EQ(times, (std::vector<std::string>{"started", "ended"}));
  if (std::string(GetParam().name) == "plain") {
    EXPECT_EQ(rowsWhere(e.runs, "started", "2026-01-05T11:00:00.250+01:00").size(), 1u);
  }
  // A time left out (under pseudonyms) is the system-missing value, as an empty number is.
  std::vector<std::string> missingWhenEmpty = numericColumns(e, "runs.csv");
  missingWhenEmpty.insert(missingWhenEmpty.end(), times.begin(), times.end());
  expectSameTable(
      read,
      withTimes(e.runs, times,
                [](long long instant) { return utcText(instant, "%m/%d/%Y %H:%M:%S", false); }),
      "runs.sav", missingWhenEmpty, " ");
  ASSERT_EQ(e.runs.rows.size(), 3u);
  EXPECT_EQ(e.runs.rows.size(), read.rows.size());

  const std::string script = e.folder + "-dictionary.sps";
  output.write(script, "GET FILE=\"" + e.folder + ".sav\".\nDISPLAY DICTIONARY.\n");
  const std::string listing = e.folder + "-dictionary.csv";
  const ToolRun dictionary =
      runTool(output.path(), pspp, {"-O", "format=csv", "-o", listing, script});
  ASSERT_EQ(dictionary.status, exitedWith(0))
      << dictionary.standardOutput << dictionary.standardError;
  const std::string text = output.read(listing);
  EXPECT_EQ(text.find("error"), std::string::npos) << text;
  // The table of variables, up to the blank line after it.
  const std::size_t start = text.find("Table: Variables\n");
  ASSERT_NE(start, std::string::npos) << text;
  const std::size_t from = text.find('\n', start) + 1;
  const CsvTable variables =
      readCsv(withCrLf(text.substr(from, text.find("\n\n", from) + 1 - from)));
  ASSERT_EQ(variables.rows.size(), e.runs.columns.size());
  const std::map<std::string, std::string> labels = variableLabels(e);
  for (std::size_t i = 0; i < variables.rows.size(); ++i) {
    const std::string& name = variables.rows[i].at("Name");
    EXPECT_EQ(name, e.runs.columns[i]);
    EXPECT_EQ(variables.rows[i].at("Label"), labels.at(e.runs.columns[i])) << name;
  }
  struct VariableCase {
    std::string name, label, level, format;
  };
  // Texts and closed sets nominal, ordered sets ordinal, other numbers scale; widths from the
  // data (the longest name has 24 bytes, no age more than two digits).
  const bool keyed = std::string(GetParam().name) == "keyed";
  // With --norms and --pseudonymize the file has the second norm scores and no name.
  EXPECT_EQ(rowsWhere(variables, "Name", "norm2_q4").size(), keyed ? 1u : 0u);
  EXPECT_EQ(rowsWhere(read, "name", "").size(), keyed ? 3u : 0u);
  const std::vector<VariableCase> cases = {
      {"name", "jméno (příjmení a jméno, nejvýše 30 znaků)", "Nominal", keyed ? "A1" : "A24"},
      {"gender", "pohlaví", "Nominal", "F1.0"},
      {"age", "věk [roky]", "Scale", "F2.0"},
      {"age_group", "věková skupina norem", "Ordinal", "F1.0"},
      {"speed_class", "třída rychlosti", "Ordinal", "F1.0"},
      {"item_1", "známka položky 1", "Ordinal", "F1.0"},
      {"sec_t11", "čas odpovědí škály T11 [s]", "Scale", "F1.0"},
      {"recomputed_mismatch", "přepočtené skóry nesouhlasí", "Nominal", "F1.0"},
      {"started", "začátek běhu", "Scale", "DATETIME24.3"},
  };
  for (const VariableCase& c : cases) {
    const auto row = rowsWhere(variables, "Name", c.name);
    ASSERT_EQ(row.size(), 1u) << c.name;
    EXPECT_EQ(row[0].at("Label"), c.label);
    EXPECT_EQ(row[0].at("Measurement Level"), c.level) << c.name;
    EXPECT_EQ(row[0].at("Print Format"), c.format) << c.name;
  }
  for (const std::string expected :
       {"\npohlaví,1,muž", ",2,žena", "\nvěková skupina norem,1,do 19 let", ",5,46 let a více",
        "\ntřída rychlosti,1,rychlý (celkový čas pod 700 s)",
        "\nznámka položky 187,0,\"žádný bod: ani klíčová, ani střední odpověď (u škály B každá "
        "jiná než klíčová)\""}) {
    EXPECT_NE(text.find(expected), std::string::npos)
        << expected << "\n"
        << text.substr(std::min(text.size(), text.find("Table: Value Labels")), 600);
  }
}

// R's haven reads the system file's times as POSIXct of the instants in UTC.
TEST_P(DataFiles, HavenReadsTheTimesOfTheSystemFileAsInstantsInUtc) {
  const std::string rscript = programOnPath("Rscript");
  if (rscript.empty()) GTEST_SKIP() << "Rscript is not installed";
  const Export& e = exported(GetParam());
  const Workspace& output = study().output;
  const std::string script = e.folder + "-haven-sav.R";
  const std::string result = e.folder + "-haven-sav.txt";
  output.write(script,
               "if (!requireNamespace('haven', quietly = TRUE)) quit(status = 3)\n"
               "d <- haven::read_sav('" +
                   e.folder + ".sav')\nout <- file('" + result +
                   "', open = 'wb')\n"
                   "for (n in c('started', 'ended')) writeLines(paste(n, class(d[[n]])[1],"
                   " attr(d[[n]], 'tzone'), paste(format(d[[n]], '%Y-%m-%d %H:%M:%OS3',"
                   " tz = 'UTC'), collapse = '|')), out)\n"
                   "close(out)\n");
  const ToolRun run = runTool(output.path(), rscript, {script});
  if (run.status == exitedWith(3)) GTEST_SKIP() << "R's haven is not installed";
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const CsvTable runs = withTimes(e.runs, timeColumns(e, "runs.csv"), [](long long instant) {
    return utcText(instant, "%Y-%m-%d %H:%M:%S", true);
  });
  std::string expected;
  for (const std::string column : {"started", "ended"}) {
    std::string values;
    for (const auto& row : runs.rows) {
      // A time left out (under pseudonyms) is R's NA.
      values += (values.empty() ? "" : "|") + (row.at(column).empty() ? "NA" : row.at(column));
    }
    expected += column + " POSIXct UTC " + values + "\n";
  }
  EXPECT_EQ(output.read(result), expected);
}

// ----- Stata

// R's haven reads the Stata file: the CSV's column names, every value, the Czech variable
// labels and the value labels.
TEST_P(DataFiles, HavenReadsTheStataFileWithTheValuesAndLabelsOfTheCsv) {
  const std::string rscript = programOnPath("Rscript");
  if (rscript.empty()) GTEST_SKIP() << "Rscript is not installed";
  const Export& e = exported(GetParam());
  const Workspace& output = study().output;
  const std::string script = e.folder + "-haven.R";
  const std::string result = e.folder + "-haven.txt";
  // Each column on a line of its own, NAME TAB VALUE TAB VALUE ..., all in UTF-8.
  output.write(script,
               "if (!requireNamespace('haven', quietly = TRUE)) quit(status = 3)\n"
               "d <- haven::read_dta('" +
                   e.folder + ".dta')\nout <- file('" + result +
                   "', open = 'wb')\n"
                   "say <- function(...) writeLines(enc2utf8(paste(c(...), collapse = '\\t')),"
                   " out, useBytes = TRUE)\n"
                   "say(nrow(d), ncol(d))\n"
                   "for (n in names(d)) { v <- unclass(d[[n]]); attributes(v) <- NULL\n"
                   "  missing <- is.na(v)\n"
                   "  if (inherits(d[[n]], 'POSIXct')) v <- paste(format(d[[n]],\n"
                   "    '%Y-%m-%d %H:%M:%OS3', tz = 'UTC'), attr(d[[n]], 'tzone'))\n"
                   "  if (!is.character(v)) v <- format(v, scientific = FALSE, trim = TRUE)\n"
                   "  v[missing] <- ''\n"
                   "  say(n, v) }\n"
                   "say(attr(d$name, 'label'), attr(d$gender, 'label'), attr(d$sec_t11, 'label'))\n"
                   "say(names(attr(d$gender, 'labels')), attr(d$gender, 'labels'))\n"
                   "say(names(attr(d$age_group, 'labels')))\n"
                   "say(names(attr(d$item_5, 'labels')), attr(d$item_5, 'labels'))\n"
                   "for (n in names(d)) say(n, attr(d[[n]], 'label'))\n"
                   "close(out)\n");
  const ToolRun run = runTool(output.path(), rscript, {script});
  if (run.status == exitedWith(3)) GTEST_SKIP() << "R's haven is not installed";
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const std::vector<std::string> lines = splitLines(output.read(result), "\n");
  ASSERT_EQ(lines.size(), 1 + 2 * e.runs.columns.size() + 4) << output.read(result);
  EXPECT_EQ(lines[0],
            std::to_string(e.runs.rows.size()) + "\t" + std::to_string(e.runs.columns.size()));
  // The times are POSIXct of their instants in UTC.
  const CsvTable runs = withTimes(e.runs, timeColumns(e, "runs.csv"), [](long long instant) {
    return utcText(instant, "%Y-%m-%d %H:%M:%S", true) + " UTC";
  });
  for (std::size_t c = 0; c < runs.columns.size(); ++c) {
    const std::string& column = runs.columns[c];
    std::string expected = column;
    for (const auto& row : runs.rows) expected += "\t" + row.at(column);
    EXPECT_EQ(lines[1 + c], expected);
  }
  const std::size_t labels = 1 + e.runs.columns.size();
  EXPECT_EQ(lines[labels],
            "jméno (příjmení a jméno, nejvýše 30 znaků)\tpohlaví\tčas odpovědí škály T11 [s]");
  EXPECT_EQ(lines[labels + 1], "muž\tžena\t1\t2");
  EXPECT_EQ(lines[labels + 2], "do 19 let\t20–24 let\t25–33 let\t34–45 let\t46 let a více");
  EXPECT_NE(lines[labels + 3].find("klíčová odpověď\t0\t1\t2"), std::string::npos)
      << lines[labels + 3];
  // Every label whole, however long and whatever its letters.
  const std::map<std::string, std::string> expected = variableLabels(e);
  for (std::size_t c = 0; c < e.runs.columns.size(); ++c) {
    const std::string& column = e.runs.columns[c];
    EXPECT_EQ(lines[labels + 4 + c], column + "\t" + expected.at(column));
  }
}

// ReadStat's own command reads the Stata file's header and gives back every value as CSV.
TEST_P(DataFiles, ReadstatReadsTheStataFileWithTheValuesOfTheCsv) {
  const std::string readstat = programOnPath("readstat");
  if (readstat.empty()) GTEST_SKIP() << "readstat is not installed";
  const Export& e = exported(GetParam());
  const Workspace& output = study().output;
  const ToolRun summary = runTool(output.path(), readstat, {e.folder + ".dta"});
  ASSERT_EQ(summary.status, exitedWith(0)) << summary.standardError;
  EXPECT_NE(summary.standardOutput.find("Columns: " + std::to_string(e.runs.columns.size())),
            std::string::npos)
      << summary.standardOutput;
  EXPECT_NE(summary.standardOutput.find("Rows: 3"), std::string::npos) << summary.standardOutput;
  EXPECT_NE(summary.standardOutput.find("118"), std::string::npos) << summary.standardOutput;
  const std::string converted = e.folder + "-dta.csv";
  const ToolRun run = runTool(output.path(), readstat, {e.folder + ".dta", converted});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  // A %tc value: milliseconds since 1960-01-01 in UTC.
  expectSameTable(readCsv(withCrLf(output.read(converted))),
                  withTimes(e.runs, timeColumns(e, "runs.csv"),
                            [](long long instant) {
                              return std::to_string(instant + 315619200000LL) + ".000000";
                            }),
                  "runs.dta");
}

// ----- Excel

// A cell of a sheet's XML: its text (inline string) or number.
struct Cell {
  bool number = false;
  std::string value;
};

std::string unescapedXml(std::string text) {
  for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
           {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
    for (std::size_t at = text.find(entity); at != std::string::npos;
         at = text.find(entity, at + character.size())) {
      text.replace(at, entity.size(), character);
    }
  }
  return text;
}

// The cells of a sheet by row and column letters ("A1").
std::map<std::string, Cell> cellsOf(const std::string& xml) {
  std::map<std::string, Cell> cells;
  const std::regex cell(R"x(<c r="([A-Z]+[0-9]+)"([^>]*)>(.*?)</c>)x");
  for (auto it = std::sregex_iterator(xml.begin(), xml.end(), cell); it != std::sregex_iterator();
       ++it) {
    const std::string attributes = (*it)[2];
    const std::string content = (*it)[3];
    Cell read;
    std::smatch inner;
    if (attributes.find("t=\"inlineStr\"") != std::string::npos &&
        std::regex_search(content, inner, std::regex("<t[^>]*>(.*)</t>"))) {
      read.value = unescapedXml(inner[1]);
    } else if (attributes.find("t=") == std::string::npos &&
               std::regex_search(content, inner, std::regex("<v>(.*)</v>"))) {
      read.number = true;
      read.value = inner[1];
    } else {
      read.value = "unexpected cell: " + attributes + " " + content;
    }
    cells[(*it)[1]] = read;
  }
  return cells;
}

std::string columnLetters(std::size_t column) {
  std::string letters;
  for (std::size_t n = column + 1; n > 0; n = (n - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (n - 1) % 26));
  }
  return letters;
}

std::string unzipped(const std::string& unzip, const std::string& archive,
                     const std::string& member) {
  const ToolRun run = runTool(study().output.path(), unzip, {"-p", archive, member});
  EXPECT_EQ(run.status, exitedWith(0)) << member << ": " << run.standardError;
  return run.standardOutput;
}

// The workbook's four sheets hold the CSV tables cell by cell: the header row of names, frozen;
// numbers of integer and flag columns as numbers, texts (Czech letters, commas, quotes) as texts;
// no cell where the CSV field is empty.
TEST_P(DataFiles, WorkbookSheetsHoldTheCsvTablesCellByCell) {
  const std::string unzip = programOnPath("unzip");
  if (unzip.empty()) GTEST_SKIP() << "unzip is not installed";
  const Export& e = exported(GetParam());
  const std::string archive = e.folder + ".xlsx";
  const std::string workbook = unzipped(unzip, archive, "xl/workbook.xml");
  std::vector<std::string> sheets;
  const std::regex sheet(R"x(<sheet name="([^"]*)")x");
  for (auto it = std::sregex_iterator(workbook.begin(), workbook.end(), sheet);
       it != std::sregex_iterator(); ++it) {
    sheets.push_back((*it)[1]);
  }
  EXPECT_EQ(sheets, (std::vector<std::string>{"runs", "answers", "unfinished", "codebook"}));

  CsvTable codebook = e.codebook;
  for (auto& row : codebook.rows) row["table"] = row["table"].substr(0, row["table"].find('.'));
  const std::vector<std::pair<std::string, const CsvTable*>> tables = {
      {"runs", &e.runs},
      {"answers", &e.answers},
      {"unfinished", &e.unfinished},
      {"codebook", &codebook}};
  for (std::size_t s = 0; s < tables.size(); ++s) {
    const auto& [name, table] = tables[s];
    const std::string xml =
        unzipped(unzip, archive, "xl/worksheets/sheet" + std::to_string(s + 1) + ".xml");
    EXPECT_NE(
        xml.find(R"x(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" state="frozen"/>)x"),
        std::string::npos)
        << name;
    const std::map<std::string, Cell> cells = cellsOf(xml);
    const std::vector<std::string> numeric = numericColumns(e, name + ".csv");
    const std::vector<std::string> times = timeColumns(e, name + ".csv");
    std::size_t expectedCells = 0;
    for (std::size_t c = 0; c < table->columns.size(); ++c) {
      const std::string& column = table->columns[c];
      const std::string letters = columnLetters(c);
      ASSERT_TRUE(cells.contains(letters + "1")) << name << " " << column;
      EXPECT_EQ(cells.at(letters + "1").value, column);
      EXPECT_FALSE(cells.at(letters + "1").number);
      ++expectedCells;
      const bool isNumber = std::find(numeric.begin(), numeric.end(), column) != numeric.end();
      for (std::size_t r = 0; r < table->rows.size(); ++r) {
        const std::string& value = table->rows[r].at(column);
        const std::string at = letters + std::to_string(r + 2);
        if (value.empty()) {
          EXPECT_FALSE(cells.contains(at)) << name << " " << at << " " << column;
          continue;
        }
        ++expectedCells;
        ASSERT_TRUE(cells.contains(at)) << name << " " << at << " " << column;
        if (std::find(times.begin(), times.end(), column) != times.end()) {
          // A date cell: days since 1899-12-30 of the instant in UTC.
          EXPECT_TRUE(cells.at(at).number) << name << " " << at << " " << column;
          const double days = static_cast<double>(instantOf(value)) / 86'400'000.0 + 25569.0;
          EXPECT_NEAR(std::stod(cells.at(at).value), days, 1e-9) << name << " " << at;
          continue;
        }
        EXPECT_EQ(cells.at(at).value, value) << name << " " << at << " " << column;
        EXPECT_EQ(cells.at(at).number, isNumber) << name << " " << at << " " << column;
      }
    }
    EXPECT_EQ(cells.size(), expectedCells) << name;
  }
  // The names survive with their letters, commas and quotes.
  if (std::string(GetParam().name) == "plain") {
    std::vector<std::string> names;
    for (const auto& row : e.runs.rows) names.push_back(row.at("name"));
    EXPECT_EQ(names,
              (std::vector<std::string>{"Novák Jan", "Černá, \"Ž\" Eva", "Šťastný, \"Ř\" Ondřej"}));
  }
}

// LibreOffice opens the workbook: its first sheet, saved as CSV, is runs.csv.
TEST_P(DataFiles, LibreOfficeOpensTheWorkbookAsTheCsvTables) {
  const std::string office = programOnPath("soffice");
  if (office.empty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed";
  const Export& e = exported(GetParam());
  const Workspace& output = study().output;
  const std::string converted = e.folder + "-office";
  const ToolRun run =
      runTool(output.path(), "/usr/bin/env",
              {"HOME=" + output.path(), office, "--headless", "--convert-to",
               "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true", "--outdir",
               output.pathOf(converted), output.pathOf(e.folder + ".xlsx")},
              std::chrono::seconds(120));
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardOutput << run.standardError;
  expectSameTable(readCsv(withCrLf(output.read(converted + "/" + e.folder + ".csv"))),
                  withTimes(e.runs, timeColumns(e, "runs.csv"),
                            [](long long instant) {
                              return utcText(instant, "%Y-%m-%d %H:%M:%S", true) + " UTC";
                            }),
                  "the workbook's runs sheet");
}

// A 120-item study: every run's item count lies above what Stata's byte holds (101 to 127 are
// its missing values), and reads back from the .dta as it is.
TEST(DataFilesOfALongStudy, ItemCountsAboveAStataByteReadBackInTheDta) {
  const std::string readstat = programOnPath("readstat");
  if (readstat.empty()) GTEST_SKIP() << "readstat is not installed";
  Workspace folder, output;
  writeStudyQuestionnaire(folder, 120);
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(120));
  makeRun(folder, {"Malá", "Ida", "2", "50", "2", "3.3.1975"}, std::string(120, '3'));
  const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY,
                              {"--csv", output.pathOf("out"), "--dta", output.pathOf("runs.dta"),
                               "--station", "lab", folder.path()});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  const ToolRun read = runTool(output.path(), readstat, {"runs.dta", "runs-dta.csv"});
  ASSERT_EQ(read.status, exitedWith(0)) << read.standardError;
  const CsvTable runs = readCsv(withCrLf(output.read("runs-dta.csv")));
  ASSERT_EQ(runs.rows.size(), 2u);
  for (const auto& row : runs.rows) EXPECT_EQ(row.at("items"), "120");
  expectSameTable(runs,
                  withTimes(readCsv(output.read("out/runs.csv")), {"started", "ended"},
                            [](long long instant) {
                              return std::to_string(instant + 315619200000LL) + ".000000";
                            }),
                  "runs.dta of 120 items");
}

INSTANTIATE_TEST_SUITE_P(KvzExport, DataFiles, testing::ValuesIn(setups),
                         [](const testing::TestParamInfo<Setup>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace kvztest
