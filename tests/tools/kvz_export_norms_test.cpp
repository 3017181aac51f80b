// kvz-export --norms, run as the real program on runs that the real kvz made: the norm scores
// of a second norms file beside the originals, in the CSV table and the database.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "platform/digest.h"
#include "record/norms_layout.h"
#include "record/scale_labels.h"
#include "support/exit_status.h"
#include "support/questionnaire.h"
#include "support/sqlite_file.h"
#include "support/study_folder.h"
#include "support/texts.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// A norms file whose every score differs from normEntry's.
int renewedEntry(int block, int row, int scale) {
  // 9999 is odd, so no whole number equals its own complement: an original entry of 120 becomes
  // 9879. A score taken from the wrong norms file therefore cannot pass by chance.
  return 9999 - normEntry(block, row, scale);
}

// Blocks follow one another in the file: line / normsBlockLines picks the block and line %
// normsBlockLines the row within it, both counted from 0, while scales count from 1. The test
// below looks entries up with the raw score as the row, so this order must stay in step with it.
std::string renewedNorms() {
  std::string file;
  for (int line = 0; line < normsFileLines; ++line) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      file += normsField(renewedEntry(line / normsBlockLines, line % normsBlockLines, scale));
    }
    file += "\r\n";
  }
  return file;
}

// Exports the same two runs without and then with the second norms, and recomputes each expected
// score from the entry functions, so the check does not rest on the exporter's own lookup.
TEST(KvzExportNorms, AddsTheScoresOfASecondNormsFileAndKeepsTheOriginals) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  // The two respondents differ in gender and age, the inputs from which the norms block is chosen.
  makeRun(folder, {"Novák", "Jan", "1", "30", "2", "1.1.2000"}, studyAnswers(36));
  makeRun(folder, {"Malá", "Ida", "2", "17", "2", "1.1.2009"}, std::string(36, '1'));
  Workspace output;
  output.write("norms-2027.txt", renewedNorms());
  const ToolRun plain =
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--csv", output.pathOf("plain"), "--station", "lab-1", folder.path()});
  ASSERT_EQ(plain.status, exitedWith(0)) << plain.standardError;
  // The database was made without the second norms: the export with them adds their columns
  // and writes every run again.
  ASSERT_EQ(
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--sqlite", output.pathOf("study.sqlite"), "--station", "lab-1", folder.path()})
          .status,
      exitedWith(0));
  // Station and folder are the same as in the earlier export, so the stored runs are replaced
  // rather than added, although their files have not changed.
  const ToolRun renewed =
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--csv", output.pathOf("out"), "--sqlite", output.pathOf("study.sqlite"), "--norms",
               output.pathOf("norms-2027.txt"), "--station", "lab-1", folder.path()});
  ASSERT_EQ(renewed.status, exitedWith(0)) << renewed.standardError;
  EXPECT_NE(renewed.standardError.find("0 runs added, 2 replaced, 0 unchanged"), std::string::npos)
      << renewed.standardError;

  const CsvTable before = readCsv(output.read("plain/runs.csv"));
  const CsvTable after = readCsv(output.read("out/runs.csv"));
  const SqliteFile database(output.pathOf("study.sqlite"));
  ASSERT_EQ(after.rows.size(), 2u);
  // Rows are paired by position, which needs both exports to list the runs in the same order.
  for (std::size_t i = 0; i < after.rows.size(); ++i) {
    const auto& row = after.rows[i];
    // Every original column is as it was.
    for (const std::string& column : before.columns) {
      // Only the columns of the plain export are walked, so the added ones are left out here; at()
      // throws if an original column has gone.
      EXPECT_EQ(row.at(column), before.rows[i].at(column)) << column;
    }
    const int gender = std::stoi(row.at("gender"));
    const int block = normsBlockOf(gender, std::stoi(row.at("age_group")));
    for (int scale = 1; scale <= primaryScales; ++scale) {
      std::string label(scaleLabel(scale));  // in lower case, as the columns' names
      // The cast to unsigned char is needed because tolower is undefined for negative char values.
      for (char& c : label) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      const int raw = std::stoi(row.at("raw_" + label));
      EXPECT_EQ(row.at("norm_" + label), std::to_string(normEntry(block, raw, scale))) << label;
      EXPECT_EQ(row.at("norm2_" + label), std::to_string(renewedEntry(block, raw, scale))) << label;
      // Joining scores twice, once for each norms number, puts the columns of runs and the
      // matching rows of scores into one result row. A score stored twice would give more than one
      // row and fail the size check.
      const auto stored = database.query(
          "SELECT r.norm_" + label + ", r.norm2_" + label +
              ", s1.norm, s2.norm FROM runs r JOIN scores s1 ON s1.run = r.run AND s1.norms = 1 "
              "JOIN scores s2 ON s2.run = r.run AND s2.norms = 2 WHERE r.run = ? AND s1.scale = ? "
              "AND s2.scale = ?",
          {row.at("run"), std::to_string(scale), std::to_string(scale)});
      ASSERT_EQ(stored.size(), 1u);
      EXPECT_EQ(stored[0],
                (std::vector<std::string>{row.at("norm_" + label), row.at("norm2_" + label),
                                          row.at("norm_" + label), row.at("norm2_" + label)}));
    }
  }
  // With the old columns found above, this size leaves room for one new column per primary scale
  // and nothing else.
  EXPECT_EQ(after.columns.size(), before.columns.size() + primaryScales);

  // The codebook and meta name the file and its digest.
  const std::string digest(digestOf(output.read("norms-2027.txt")).view());
  const auto described = database.query(
      "SELECT source FROM codebook WHERE \"table\" = 'runs' AND \"column\" = 'norm2_a'", {});
  ASSERT_EQ(described.size(), 1u);
  EXPECT_NE(described[0][0].find("norms-2027.txt"), std::string::npos) << described[0][0];
  EXPECT_NE(described[0][0].find(digest), std::string::npos) << described[0][0];
  EXPECT_NE(output.read("out/codebook.csv").find(digest), std::string::npos);
  // Ordered by key, norms2_digest comes before norms2_file, hence the digest first.
  EXPECT_EQ(database.query("SELECT value FROM meta WHERE key IN ('norms2_file', "
                           "'norms2_digest') ORDER BY key",
                           {}),
            (std::vector<std::vector<std::string>>{{digest}, {"norms-2027.txt"}}));
}

TEST(KvzExportNorms, RefusesANormsFileItCannotRead) {
  Workspace folder;
  writeStudyQuestionnaire(folder, 36);
  // The cases fail at different points: the first does not exist, the second is a directory, and
  // the third can be opened but fails when read from its start, where no memory is mapped.
  const struct {
    std::string name, reason;
  } cases[] = {{"missing.txt", "No such file or directory"},
               {"a-folder", "Is a directory"},
               {"/proc/self/mem", "Input/output error"}};
  for (const auto& c : cases) {
    // A fresh workspace for each case, so that the check for "out" speaks of this case alone. The
    // tool runs inside it, which is how the relative names resolve.
    Workspace output;
    output.makeDirectory("a-folder");
    const ToolRun run = runTool(output.path(), KVZ_EXPORT_BINARY,
                                {"--csv", "out", "--norms", c.name, folder.path()});
    // A questionnaire file not read: the status of a study not read whole.
    EXPECT_EQ(run.status, exitedWith(1)) << c.name;
    EXPECT_EQ(run.standardOutput, "") << c.name;
    EXPECT_NE(run.standardError.find(c.name + ": the norms file cannot be read: " + c.reason),
              std::string::npos)
        << run.standardError;
    EXPECT_FALSE(output.exists("out")) << c.name;
  }
}

}  // namespace
}  // namespace kvztest
