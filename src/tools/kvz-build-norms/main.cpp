// kvz-build-norms [--method sten|percentile] [--min-group N] [--from OLD_NORMS] -o NORMS_FILE
// FOLDER...: a norms file in kvz's layout built from the complete runs of the folders, with a
// report of each block beside it.
#include <charconv>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "norms_building.h"
#include "norms_output.h"
#include "platform/messages.h"
#include "record/norms_blocks.h"
#include "results/norms_file.h"
#include "study/run_folders.h"
#include "study_tally.h"
#include "tools/common/command_line.h"
#include "tools/common/output_files.h"
#include "tools/common/whole_file.h"

namespace {

constexpr std::string_view programName = "kvz-build-norms";
constexpr int exitBuilt = 0;
constexpr int exitNotNormed = 1;        // a study it cannot norm, or an input not read
constexpr int exitUsage = usageStatus;  // also for output that cannot be written
// The help of --min-group also writes out this 30, and the message for a wrong --min-group the 2
// below, so the texts change with the constants.
constexpr long long defaultMinimumGroup = 30;
constexpr long long lowestMinimumGroup = 2;  // a standard deviation needs two runs

// The report's files beside the norms file: NORMS_FILE.report.csv and .report.txt.
constexpr std::string_view reportCsvSuffix = ".report.csv";
constexpr std::string_view reportTextSuffix = ".report.txt";

// Filled while the command line is parsed, through the pointers in main's option table. An
// optional without a value means that the option was not given; buildAsAsked then applies the
// default or refuses.
struct BuildCommand {
  std::optional<std::string> method, minimumGroup, from, output;
  std::vector<std::string> folders;
};

// Refusals and warnings go to standard error under the program's name, while the lines on what was
// built go to standard output.
void say(std::string_view message) {
  std::cerr << programName << ": " << message << '\n';
}

// The old norms file of --from, its ten blocks; false after saying why it cannot be read.
bool readOldNorms(const std::string& name, std::array<NormsTable, normsBlocks>& blocks) {
  std::string bytes, fault;
  // The fault is worded to follow a file's name, so the name as typed is put before it.
  if (!readNormsFile(name, bytes, fault)) {
    say(name + ": " + fault);
    return false;
  }
  blocks = normsBlocksOf(bytes);
  return true;
}

// Says why runs of several item files are not normed together; returns exitNotNormed.
int refuseSeveralItemFiles(const StudyTally& tally) {
  say(filled(translated("the runs were given {1} different item files, whose scores are not "
                        "pooled: norm the runs of each item file apart"),
             {std::to_string(tally.itemFiles.size())}));
  for (const ItemFileOfRuns& items : tally.itemFiles) {
    const std::string count =
        filled(translatedCount("{1} run", "{1} runs", static_cast<unsigned long>(items.runs)),
               {std::to_string(items.runs)});
    // One line for each item file, so that the user can see which folders to norm apart. The first
    // 16 characters of the digest tell the files apart, and an empty digest or name is replaced by
    // words in brackets.
    std::cerr << "  "
              << (items.digest.empty() ? std::string(translated("(not readable)"))
                                       : items.digest.substr(0, 16))
              << "  " << (items.file.empty() ? std::string(translated("(not named)")) : items.file)
              << "  " << filled(translated("first in {1}"), {items.folder}) << ", " << count
              << '\n';
  }
  return exitNotNormed;
}

// The suffix is added after the whole name, extension included: "out/norms.txt" with ".report.csv"
// gives "out/norms.txt.report.csv". A bare name has an empty parent path and stays relative.
std::filesystem::path besideWithSuffix(const std::filesystem::path& file, std::string_view suffix) {
  return file.parent_path() / (file.filename().string() + std::string(suffix));
}

// Writes the report and then the norms file, each in place whole; "" or why not.
std::string writeOutputs(const std::filesystem::path& output, const std::string& normsText,
                         const std::string& reportCsv, const std::string& reportText) {
  const std::filesystem::path folder = output.parent_path();
  // The norms file comes last, so when a report cannot be written, a norms file already there
  // stays as it was. The first fault ends the writing.
  for (const auto& [suffix, bytes] :
       {std::pair{reportCsvSuffix, &reportCsv}, std::pair{reportTextSuffix, &reportText}}) {
    const std::string name = besideWithSuffix(output, suffix).filename().string();
    if (std::string fault = writeExportFile(folder, name, *bytes); !fault.empty()) return fault;
  }
  return writeExportFile(folder, output.filename().string(), normsText);
}

// Checks the command first, then tallies the runs, then fills every block in memory, and writes
// only when no block is lacking. Each refusal on the way returns before writeOutputs, so it leaves
// existing norms and reports alone. The value returned is the exit status of the program.
int buildAsAsked(const BuildCommand& command, const CommandLine& line) {
  NormsMethod method = NormsMethod::sten;
  if (command.method && *command.method == "percentile") {
    method = NormsMethod::percentile;
  } else if (command.method && *command.method != "sten") {
    return usageError(
        line, filled(translated("--method is sten or percentile, not '{1}'"), {*command.method}));
  }
  long long minimumGroup = defaultMinimumGroup;
  if (command.minimumGroup) {
    const std::string& text = *command.minimumGroup;
    // from_chars stops at the first character that is not part of the number, so the end is
    // compared too: "30x" is refused for its rest, "+5" and an empty text for having no number at
    // the start, and "1" for being under the lowest group.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), minimumGroup);
    if (error != std::errc() || end != text.data() + text.size() ||
        minimumGroup < lowestMinimumGroup) {
      return usageError(
          line, filled(translated("--min-group needs a whole number of runs, at least 2: '{1}'"),
                       {text}));
    }
  }
  if (!command.output) return usageError(line, translated("missing -o NORMS_FILE"));
  if (command.folders.empty()) return usageError(line, translated("no folder of runs given"));
  std::vector<std::filesystem::path> folders;
  for (const std::string& folder : command.folders) {
    std::error_code error;
    // Given an error_code, is_directory does not throw; a path that cannot be looked at counts as
    // no directory.
    if (!std::filesystem::is_directory(folder, error)) {
      say(folder + ": " + std::string(translated("No such directory")));
      return exitUsage;
    }
    // Asked of each folder by itself, so that a mistyped folder is named even when the others hold
    // plenty of runs.
    if (!holdsRunFiles(folder)) {
      say(folder + ": " +
          std::string(translated("neither kvz.cfg nor a run's file in this folder")));
      return exitNotNormed;
    }
    // The tally works on absolute paths, while command.folders keeps the names as typed for the
    // report.
    folders.push_back(std::filesystem::absolute(folder));
  }
  const std::filesystem::path output = std::filesystem::absolute(*command.output);
  // Checked before the tally, so that an unusable output name is reported before the runs are
  // read.
  if (const std::string fault = checkOutputFile(output); !fault.empty()) {
    say(fault);
    return exitUsage;
  }
  std::array<NormsTable, normsBlocks> old{};
  // The old norms are read before an output is written, so --from may name the very file that -o
  // replaces.
  if (command.from && !readOldNorms(*command.from, old)) return exitNotNormed;

  const StudyTally tally = tallyStudy(folders, std::cerr);
  // A single run or file that could not be read stops the build, because norms from the remaining
  // runs would pass for norms of the whole study.
  if (tally.unreadableRuns > 0 || tally.unreadableFiles) {
    say(translated("the study was not read whole (see above): no norms are written"));
    return exitNotNormed;
  }
  if (tally.itemFiles.size() > 1) return refuseSeveralItemFiles(tally);
  // Runs left out are only a warning. It comes before the check for no runs at all, so that a
  // study whose complete runs were all left out is also told the reason.
  if (tally.withoutBlock + tally.withoutScores > 0) {
    const long long left = tally.withoutBlock + tally.withoutScores;
    say(filled(translatedCount("warning: {1} complete run is left out: its gender, age group or "
                               "raw scores do not name a norms row",
                               "warning: {1} complete runs are left out: their gender, age group "
                               "or raw scores do not name a norms row",
                               static_cast<unsigned long>(left)),
               {std::to_string(left)}));
  }
  if (tally.runs == 0) {
    say(translated("no complete run in the folders: there is nothing to build norms from"));
    return exitNotNormed;
  }

  // What the two reports say about how the norms were made, with names as the user typed them;
  // fromOld is marked in the loop below.
  NormsBuilt built{.method = method,
                   .minimumGroup = minimumGroup,
                   .from = command.from.value_or(""),
                   .folders = command.folders,
                   .version = KVZ_VERSION};
  // Set instead of returning at once, so that the loop goes on and names every block that lacks
  // runs in one go.
  bool short_ = false;
  std::array<NormsTable, normsBlocks> blocks{};
  for (int block = 0; block < normsBlocks; ++block) {
    const auto at = static_cast<std::size_t>(block);
    const long long runs = tally.blocks[at].runs;
    // With the default of 30, a block of 30 runs is built from them; one of 29 is taken from
    // OLD_NORMS, or refused without --from. The same index names a block in the tally, the old
    // norms, the new ones and fromOld.
    if (runs >= minimumGroup) {
      blocks[at] = normsOf(tally.blocks[at], method);
    } else if (command.from) {
      // The old block is taken whole: the few new runs of this block are not mixed into it.
      blocks[at] = old[at];
      built.fromOld[at] = true;
    } else {
      say(filled(translatedCount("{1}: {2} run, fewer than {3}: the block is not built",
                                 "{1}: {2} runs, fewer than {3}: the block is not built",
                                 static_cast<unsigned long>(runs)),
                 {normsBlockName(block), std::to_string(runs), std::to_string(minimumGroup)}));
      short_ = true;
    }
  }
  if (short_) {
    say(
        translated("no norms are written: give more runs, a smaller --min-group, or --from "
                   "OLD_NORMS to take such blocks from an existing norms file"));
    return exitNotNormed;
  }
  // The texts are complete in memory before the first file is written. A fault here gives the
  // status for wrong usage or output, not the one for a study that cannot be normed.
  if (const std::string fault =
          writeOutputs(output, normsFileText(blocks), normsReportCsv(tally, built),
                       normsReportText(tally, built));
      !fault.empty()) {
    say(fault);
    return exitUsage;
  }
  // Said only after the files are in place, one line for each block that does not rest on the new
  // runs.
  for (int block = 0; block < normsBlocks; ++block) {
    if (!built.fromOld[static_cast<std::size_t>(block)]) continue;
    const long long runs = tally.blocks[static_cast<std::size_t>(block)].runs;
    std::cout << programName << ": "
              << filled(translatedCount("{1}: {2} run, fewer than {3}: taken from {4}",
                                        "{1}: {2} runs, fewer than {3}: taken from {4}",
                                        static_cast<unsigned long>(runs)),
                        {normsBlockName(block), std::to_string(runs), std::to_string(minimumGroup),
                         built.from})
              << '\n';
  }
  // Names the output as typed, not the absolute path used for writing.
  std::cout << programName << ": "
            << filled(translatedCount("{1}: built from {2} complete run ({3}); report in {4}",
                                      "{1}: built from {2} complete runs ({3}); report in {4}",
                                      static_cast<unsigned long>(tally.runs)),
                      {*command.output, std::to_string(tally.runs), std::string(methodWord(method)),
                       besideWithSuffix(*command.output, reportTextSuffix).string()})
            << '\n';
  return exitBuilt;
}

}  // namespace

int main(int argc, char** argv) {
  // Comes first, as parsing the command line can already print translated text.
  startMessages();
  BuildCommand command;
  // Each entry points into `command`, which therefore has to outlive the parsing. --method and
  // --min-group have no text for an empty value; buildAsAsked refuses an empty one of either.
  const CommandOption optionTable[] = {
      {.name = "--method",
       .argument = "METHOD",
       .help = translatable("sten (the default: the block's mean and SD) or\n"
                            "percentile (ranks against the cut points of stens)"),
       .value = &command.method},
      {.name = "--min-group",
       .argument = "N",
       .help = translatable("the fewest runs a block is built from (default 30)"),
       .value = &command.minimumGroup},
      {.name = "--from",
       .argument = "OLD_NORMS",
       .help = translatable("take the blocks with fewer runs from this file"),
       .value = &command.from,
       .whenEmpty = translatable("--from needs a norms file")},
      {.name = "--output",
       .shortName = "-o",
       .argument = "NORMS_FILE",
       .help = translatable("the norms file to write, its report beside it"),
       .value = &command.output,
       .whenEmpty = translatable("-o needs a file name")},
  };
  // The usage text repeats rules that the code above keeps, among them the exit statuses, the
  // report's file names and what happens to a block with too few runs, so a change to one calls
  // for a change to the other.
  const CommandLine line{
      .program = programName,
      .version = KVZ_VERSION,
      .synopsis = translatable(
          "Usage: kvz-build-norms [--method sten|percentile] [--min-group N]\n"
          "                       [--from OLD_NORMS] -o NORMS_FILE FOLDER...\n"
          "Build a norms file for kvz from the complete runs of the folders: for each\n"
          "gender and age group and each primary scale, the norm score (1 to 10) of\n"
          "every raw score.\n"
          "\n"),
      .options = optionTable,
      .epilogue = translatable(
          "\n"
          "Beside NORMS_FILE it writes NORMS_FILE.report.csv (each block's runs, mean\n"
          "and SD per scale) and NORMS_FILE.report.txt. Runs of different item files\n"
          "are never pooled. A block with fewer runs than --min-group stops the tool,\n"
          "unless --from fills it.\n"
          "\n"
          "Exit status: 0 when the norms were written, 1 for a study it cannot norm\n"
          "(too few runs, runs of several item files, runs that cannot be read), 2 for\n"
          "wrong usage or an output that cannot be written.\n"),
      .indent = 2,
      .helpColumn = 28,
  };
  // A value here is the exit status and ends the program before any folder is looked at; without
  // one the build goes ahead.
  if (const std::optional<int> status = parseCommandLine(line, argc, argv, command.folders)) {
    return *status;
  }
  return buildAsAsked(command, line);
}
