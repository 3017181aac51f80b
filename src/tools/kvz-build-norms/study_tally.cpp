#include "study_tally.h"

#include <map>

#include "platform/digest.h"
#include "study/issue_line.h"
#include "study/questionnaire_files.h"
#include "study/study_ahead.h"
#include "tools/common/whole_file.h"

namespace {

// The digest of the item file at `path`, each file read once into `digests`; "" when it
// cannot be read.
const std::string& itemFileDigest(std::map<std::string, std::string>& digests,
                                  const std::string& path) {
  const auto [at, added] = digests.try_emplace(path);
  std::string bytes;
  if (added && !path.empty() && readWholeFile(path, bytes)) {
    at->second = std::string(digestOf(bytes).view());
  }
  return at->second;
}

void countItemFile(StudyTally& tally, const std::string& digest, const std::string& file,
                   const std::string& folder) {
  for (ItemFileOfRuns& known : tally.itemFiles) {
    // Files that cannot be read are told apart by their paths.
    if (known.digest == digest && (!digest.empty() || known.file == file)) {
      ++known.runs;
      return;
    }
  }
  tally.itemFiles.push_back({.digest = digest, .file = file, .folder = folder, .runs = 1});
}

void countRun(StudyTally& tally, const StudyRun& run) {
  const std::optional<int> block = normsBlockFor(run.gender, run.ageGroup);
  if (!block) {
    ++tally.withoutBlock;
    return;
  }
  std::array<int, primaryScales + 1> rawScores{};
  for (int scale = 1; scale <= primaryScales; ++scale) {
    const std::optional<int> raw = run.rawScores[static_cast<std::size_t>(scale)];
    if (!raw || *raw < 0 || *raw > maxRawScore) {
      ++tally.withoutScores;
      return;
    }
    rawScores[static_cast<std::size_t>(scale)] = *raw;
  }
  addRawScores(tally.blocks[static_cast<std::size_t>(*block)], rawScores);
  ++tally.runs;
}

}  // namespace

StudyTally tallyStudy(const std::vector<std::filesystem::path>& folders, std::ostream& issues) {
  StudyTally tally;
  std::map<std::string, std::string> digests;  // by path
  // A folder at a time, as the export reads them: what the reading holds of a folder is let go
  // before the next.
  for (const std::filesystem::path& folder : folders) {
    const Study study = readStudyAhead({folder}, nullptr, [&](Study& batch) {
      for (const StudyIssue& issue : batch.issues) {
        issues << issueLine(issue);
        tally.unreadableFiles = tally.unreadableFiles || issue.unreadable;
      }
      for (const StudyRun& run : batch.runs) {
        const std::string file = run.itemFile.empty() ? "" : pathIn(run.folder, run.itemFile);
        countItemFile(tally, itemFileDigest(digests, file), file, run.folder);
        countRun(tally, run);
      }
    });
    tally.unreadableRuns += study.unreadableRuns;
  }
  return tally;
}
