/*
 * Writes a study folder without running kvz: first the questionnaire's configuration,
 * instructions, items and norms, then a run's files from the bytes that generatedRunFiles returns.
 * The same GeneratedQuestionnaire has to go to both functions, because a run repeats its scales
 * and keys item by item. The norms handed to a run hold the same value 5 that norms.dat is filled
 * with, so the two agree.
 */
#include "support/generated_study.h"

#include <filesystem>

#include "generated_run.h"
#include "record/norms_layout.h"
#include "study/recomputation.h"

namespace kvztest {
namespace {

constexpr std::string_view crlf = "\r\n";
constexpr int generatedNorm = 5;

std::string codeOf(const GeneratedRun& run) {
  // Adding 100000 and cutting the leading 1 pads the number to five digits: run 7 gives 100007 and
  // so Gen00007. This holds for numbers from 0 to 99999.
  return "Gen" + std::to_string(100000 + run.number).substr(1);
}

}  // namespace

void writeGeneratedQuestionnaire(const Workspace& folder, const GeneratedQuestionnaire& items) {
  const int count = static_cast<int>(items.scales.size());
  std::string config;
  for (const std::string& line : {std::to_string(count), std::string("0"), std::string("items.dat"),
                                  std::string("instr.dat"), std::string("norms.dat")}) {
    config += line + std::string(crlf);
  }
  folder.write("kvz.cfg", config);
  std::string instructions;
  for (int line = 1; line <= 18; ++line) instructions += "pokyn " + std::to_string(line) + "\r\n";
  folder.write("instr.dat", instructions);
  std::string itemFile;
  // The file gets maxItems records of 14 lines whatever the questionnaire's length; records past
  // `count` are filled with scale 1 and key 1.
  for (int item = 1; item <= maxItems; ++item) {
    const auto at = static_cast<std::size_t>(item - 1);
    itemFile += items.itemLine + " " + std::to_string(item) + "\r\n";
    for (int line = 2; line <= 12; ++line) itemFile += "\r\n";
    const bool given = item <= count;
    itemFile += std::to_string(given ? items.scales[at] : 1) + "\r\n" +
                std::to_string(given ? items.keys[at] : 1) + "\r\n";
  }
  folder.write("items.dat", itemFile);
  std::string norms;
  for (int block = 0; block < normsBlocks; ++block) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      for (int scale = 1; scale <= primaryScales; ++scale) norms += "   5";
      norms += crlf;
    }
  }
  folder.write("norms.dat", norms);
}

void writeGeneratedRun(const Workspace& folder, const GeneratedQuestionnaire& items,
                       const GeneratedRun& run) {
  std::vector<ReplayedItem> replayed(items.scales.size());
  for (std::size_t i = 0; i < replayed.size(); ++i) {
    replayed[i].scaleLine = std::to_string(items.scales[i]);
    replayed[i].keyLine = std::to_string(items.keys[i]);
    // Answers and seconds are indexed without a check, so both must hold at least as many entries
    // as the scales do.
    replayed[i].answer = run.answers[i];
    replayed[i].seconds = run.seconds[i];
  }
  NormsTable block{};
  for (auto& scale : block) scale.fill(generatedNorm);
  GeneratedRespondent who;
  who.surname = who.code = codeOf(run);
  who.firstName = "Jan";
  who.genderText = std::to_string(run.gender);
  who.ageText = std::to_string(run.age);
  who.date = "1.1.2026";
  for (const GeneratedFile& file : generatedRunFiles(
           who, replayed, block, std::filesystem::canonical(folder.path()).string())) {
    folder.write(file.name, file.bytes);
  }
}

}  // namespace kvztest
