// kvz-export --items against R's psych package: the alphas, corrected item-scale
// correlations, alphas without each item and Feldt's intervals of a generated study equal
// those psych::alpha gives on the same exported answers. Skipped where Rscript or psych is
// missing (.ci/run installs both).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/exit_status.h"
#include "support/generated_study.h"
#include "support/items_study.h"
#include "support/questionnaire.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

// For every scale with two items or more: psych::alpha on the item scores (the marks of
// answers.csv: with keys 1 and 3 off scale 2 a mark is the points booked), each figure's
// largest difference from what kvz-export wrote, one line per scale and figure.
constexpr std::string_view rComparison = R"R(
suppressMessages(library(psych))
answers <- read.csv('csv/answers.csv')
items <- read.csv('items/item_stats.csv')
scales <- read.csv('items/scale_stats.csv')
scales <- scales[is.na(scales$gender), ]
x_parts <- c(17, 18, 19, 20, 22, 23, 24, 25, 26, 27, 28)
out <- file('result.txt', open = 'w')
for (scale in scales$scale[scales$scale_items >= 2]) {
  members <- if (scale == 17) x_parts else scale
  rows <- answers[answers$scale %in% members, ]
  wide <- reshape(rows[, c('run', 'item', 'mark')], idvar = 'run', timevar = 'item',
                  direction = 'wide')
  m <- as.matrix(wide[, -1])
  numbers <- as.integer(sub('mark.', '', colnames(m)))
  m <- m[, order(numbers)]
  numbers <- sort(numbers)
  a <- alpha(m, warnings = FALSE, check.keys = FALSE)
  mine <- items[items$scale == scale, ]
  mine <- mine[order(mine$item), ]
  s <- scales[scales$scale == scale, ]
  say <- function(what, theirs, ours) {
    writeLines(sprintf('%d %s %.3e', scale, what, max(abs(theirs - ours))), out)
  }
  stopifnot(identical(mine$item, numbers), nrow(wide) == s$runs)
  say('alpha', a$total$raw_alpha, s$alpha)
  say('lower', a$feldt$lower.ci, s$alpha_lower)
  say('upper', a$feldt$upper.ci, s$alpha_upper)
  say('r_drop', a$item.stats$r.drop, mine$corrected_r)
  if (ncol(m) >= 3) say('alpha_drop', a$alpha.drop$raw_alpha, mine$alpha_if_deleted)
  say('mean', mean(rowSums(m)), s$mean)
  say('sd', sd(rowSums(m)), s$sd)
}
close(out)
)R";

TEST(KvzExportItemsInR, AlphasCorrelationsAndIntervalsEqualThoseOfPsych) {
  const std::string rscript = programOnPath("Rscript");
  if (rscript.empty()) GTEST_SKIP() << "Rscript is not installed";
  if (const ToolRun psych = runTool("/", rscript, {"-e", "library(psych)"});
      psych.status != exitedWith(0)) {
    GTEST_SKIP() << "R's psych package is not installed";
  }
  Workspace folder, output;
  writeItemsStudy(folder, 300, 1);
  const ToolRun run =
      runTool(output.path(), KVZ_EXPORT_BINARY,
              {"--csv", output.pathOf("csv"), "--items", output.pathOf("items"), folder.path()});
  ASSERT_EQ(run.status, exitedWith(0)) << run.standardError;
  output.write("compare.R", rComparison);
  const ToolRun r = runTool(output.path(), rscript, {"compare.R"});
  ASSERT_EQ(r.status, exitedWith(0)) << r.standardError;
  const std::vector<std::string> lines = splitLines(output.read("result.txt"), "\n");
  // Scales A, C, T1 and X (its own items and those of T1), every figure of each.
  ASSERT_GE(lines.size(), 4u * 6u) << output.read("result.txt");
  for (const std::string& line : lines) {
    if (line.empty()) continue;
    const double difference = std::strtod(line.substr(line.rfind(' ') + 1).c_str(), nullptr);
    EXPECT_LE(difference, 1e-9) << line;
  }
}

}  // namespace
}  // namespace kvztest
