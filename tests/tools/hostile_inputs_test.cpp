// kvz-export, kvz-report and kvz-check, run as the real programs, with something that is no
// file of kvz's in place of each kind of input they read: a FIFO nobody writes to, a link to
// /dev/zero, a folder and a sparse file of 1 GiB. Each tool names the input, ends with the
// status of a study not read whole and neither waits (the tool-run's timeout ends a tool that
// hangs, and fails the test) nor reads the file into memory (its peak resident memory from
// its rusage).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "support/study_folder.h"
#include "support/tool_run.h"
#include "support/workspace.h"

namespace kvztest {
namespace {

const Respondent jan{"Novák", "Jan", "1", "30", "2", "11.1.2000"};
constexpr int items = 36;
constexpr long memoryCeilingKilobytes = 50 * 1024;
constexpr std::chrono::seconds timeout(20);

enum class Substitute { fifo, zeroDevice, folder, sparseGibibyte };

const char* nameOf(Substitute substitute) {
  switch (substitute) {
    case Substitute::fifo:
      return "Fifo";
    case Substitute::zeroDevice:
      return "DevZero";
    case Substitute::folder:
      return "Folder";
    case Substitute::sparseGibibyte:
      return "SparseGibibyte";
  }
  return "";
}

// `path` replaced by the substitute.
void putInPlace(const std::string& path, Substitute substitute) {
  std::filesystem::remove(path);
  switch (substitute) {
    case Substitute::fifo:
      ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0) << path;
      break;
    case Substitute::zeroDevice:
      std::filesystem::create_symlink("/dev/zero", path);
      break;
    case Substitute::folder:
      std::filesystem::create_directory(path);
      break;
    case Substitute::sparseGibibyte: {
      std::FILE* file = std::fopen(path.c_str(), "wb");
      ASSERT_NE(file, nullptr) << path;
      std::fclose(file);
      std::filesystem::resize_file(path, std::uintmax_t{1} << 30);
    } break;
  }
}

enum class Tool { exporting, reporting, checking };

// One kind of input: the file of the study folder (or beside the output) that is replaced,
// the tools that read it, and the text that names it on the tool's messages.
struct InputKind {
  const char* title;
  const char* file;  // in the study folder, or "key" and "norms" beside the output
  std::vector<Tool> tools;
};

const InputKind kinds[] = {
    {"AnswerFile", "NovJan.s%1", {Tool::exporting, Tool::reporting}},
    {"RawScoreFile", "NovJan.v%1", {Tool::exporting, Tool::reporting}},
    {"TimeFile", "NovJan.c%1", {Tool::exporting, Tool::reporting}},
    {"Journal", "NovJan.j%1", {Tool::exporting, Tool::reporting}},
    {"Configuration", "kvz.cfg", {Tool::exporting, Tool::reporting, Tool::checking}},
    {"ItemFile", "items.txt", {Tool::exporting, Tool::reporting, Tool::checking}},
    {"NormsFile", "norms.txt", {Tool::exporting, Tool::reporting, Tool::checking}},
    {"InstructionFile", "instr.txt", {Tool::checking}},
    {"KeyFile", "key", {Tool::exporting, Tool::reporting}},
    {"SecondNorms", "norms", {Tool::exporting}},
};

struct HostileCase {
  const InputKind* kind;
  Tool tool;
  Substitute substitute;
};

std::vector<HostileCase> allCases() {
  std::vector<HostileCase> cases;
  for (const InputKind& kind : kinds) {
    for (const Tool tool : kind.tools) {
      for (const Substitute substitute : {Substitute::fifo, Substitute::zeroDevice,
                                          Substitute::folder, Substitute::sparseGibibyte}) {
        cases.push_back({&kind, tool, substitute});
      }
    }
  }
  return cases;
}

std::string titleOf(const HostileCase& c) {
  const char* tool = c.tool == Tool::exporting   ? "KvzExport"
                     : c.tool == Tool::reporting ? "KvzReport"
                                                 : "KvzCheck";
  return std::string(tool) + "_" + c.kind->title + "_" + nameOf(c.substitute);
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileInput, IsNamedWithStatusOneWithoutWaitingOrReadingItWhole) {
  const HostileCase& c = GetParam();
  Workspace study, output;
  writeStudyQuestionnaire(study, items);
  makeRun(study, jan, studyAnswers(items));
  const std::string file = c.kind->file;
  const bool besideOutput = file == "key" || file == "norms";
  const std::string path = besideOutput ? output.pathOf(file) : study.pathOf(file);
  putInPlace(path, c.substitute);

  std::vector<std::string> arguments;
  std::string program;
  switch (c.tool) {
    case Tool::exporting:
      program = KVZ_EXPORT_BINARY;
      arguments = {"--csv", "out"};
      break;
    case Tool::reporting:
      program = KVZ_REPORT_BINARY;
      arguments = {"-o", "pages"};
      break;
    case Tool::checking:
      program = KVZ_CHECK_BINARY;
      break;
  }
  if (file == "key") arguments.insert(arguments.end(), {"--pseudonymize", path});
  if (file == "norms") arguments.insert(arguments.end(), {"--norms", path});
  arguments.push_back(study.path());
  const ToolRun run = runTool(output.path(), program, arguments, timeout);

  EXPECT_EQ(run.status, exitedWith(1)) << run.standardError << run.standardOutput;
  // kvz-check reports on standard output, the others on standard error.
  const std::string& told = c.tool == Tool::checking ? run.standardOutput : run.standardError;
  EXPECT_NE(told.find(file), std::string::npos) << told;
  // A sanitizer's shadow memory counts in the peak: there the ceiling stands above the
  // tool's own peak for --help.
  const long floor =
      sanitizerBuild ? runTool(output.path(), program, {"--help"}).maxResidentKilobytes : 0;
  EXPECT_LT(run.maxResidentKilobytes, floor + memoryCeilingKilobytes);
}

INSTANTIATE_TEST_SUITE_P(Tools, HostileInput, testing::ValuesIn(allCases()),
                         [](const auto& info) { return titleOf(info.param); });

}  // namespace
}  // namespace kvztest
