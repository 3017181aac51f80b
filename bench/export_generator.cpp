// Makes a study for the export benchmark (scripts/bench-export): FOLDERS folders of RUNS
// complete runs each, every run's four result files written by the result-file layout with the
// scores kvz's own booking and norms conversion give for its answers, and a journal for every
// JOURNAL_EVERY-th run. The runs are written one at a time: nothing grows with their number.
//
// Usage: kvz-bench-export-generator FOLDER_OF_FOLDERS FOLDERS RUNS JOURNAL_EVERY
//        kvz-bench-export-generator --demo FOLDER RUNS   (the demo study: writeDemoStudy)
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "generated_run.h"
#include "items/item_scoring.h"
#include "record/norms_layout.h"
#include "record/result_layout.h"
#include "study/recomputation.h"

namespace {

// Items 1 to 205: the answer file's slots 206 to 210 keep the respondent's texts.
constexpr int items = fullNameSlot - 1;
constexpr std::string_view crlf = "\r\n";

int scaleOf(int item) {
  return (item - 1) % maxScale + 1;
}
int keyOf(int item) {
  return (item * 5 / 7) % 3 + 1;
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::cerr << "kvz-bench-export-generator: " << path.string() << ": cannot be written\n";
    std::exit(1);
  }
}

// A norms entry of block, raw score and scale, within the four characters of a field.
int normEntry(int block, int raw, int scale) {
  return (block * 37 + raw * 11 + scale * 3) % 100;
}

void writeQuestionnaire(const std::filesystem::path& folder, NormsTable blocks[normsBlocks]) {
  std::string config;
  for (const std::string& line : {std::to_string(items), std::string("0"), std::string("items.dat"),
                                  std::string("instr.dat"), std::string("norms.dat")}) {
    config += line + std::string(crlf);
  }
  writeFile(folder / "kvz.cfg", config);
  std::string instructions;
  for (int line = 1; line <= 18; ++line) instructions += "pokyn " + std::to_string(line) + "\r\n";
  writeFile(folder / "instr.dat", instructions);
  std::string itemFile;
  for (int item = 1; item <= maxItems; ++item) {
    itemFile += "polozka " + std::to_string(item) + "\r\n";
    for (int line = 2; line <= 12; ++line) itemFile += "\r\n";
    itemFile += std::to_string(scaleOf(item)) + "\r\n" + std::to_string(keyOf(item)) + "\r\n";
  }
  writeFile(folder / "items.dat", itemFile);
  std::string norms;
  for (int block = 0; block < normsBlocks; ++block) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      for (int scale = 1; scale <= primaryScales; ++scale) {
        const int entry = normEntry(block, raw, scale);
        blocks[block][scale][raw] = static_cast<std::int16_t>(entry);
        const std::string text = std::to_string(entry);
        norms += std::string(normsFieldWidth - text.size(), ' ') + text;
      }
      norms += crlf;
    }
  }
  writeFile(folder / "norms.dat", norms);
}

// The items with their scale and key lines, not yet answered.
std::vector<ReplayedItem> unansweredItems() {
  std::vector<ReplayedItem> replayed(items);
  for (int item = 1; item <= items; ++item) {
    replayed[item - 1].scaleLine = std::to_string(scaleOf(item));
    replayed[item - 1].keyLine = std::to_string(keyOf(item));
  }
  return replayed;
}

// The respondent of run `r` of a folder, named by `letter` and `firstName`, of gender 1 and 2
// in turn, who typed the date of the month's day `r` mod 28 + 1.
GeneratedRespondent respondentOf(int r, const std::string& letter, const std::string& firstName,
                                 int age) {
  GeneratedRespondent who;
  const std::string number = std::to_string(100000 + r).substr(1);
  who.surname = letter + number;
  who.firstName = firstName;
  who.code = who.surname.substr(0, 3) + firstName + number;
  who.genderText = std::to_string(r % 2 + 1);
  who.ageText = std::to_string(age);
  who.date = std::to_string(r % 28 + 1) + ".1.2026";
  return who;
}

// Writes one run's four result files, with the scores kvz's own booking and norms conversion
// give for its answers (by the norms block of its gender and age), and its journal when
// `withJournal`.
void writeRun(const std::filesystem::path& folder, const std::string& absolute,
              const GeneratedRespondent& who, const std::vector<ReplayedItem>& replayed,
              const NormsTable blocks[normsBlocks], bool withJournal) {
  const NormsTable& block =
      blocks[normsBlockOf(std::stoi(who.genderText), ageGroupOf(std::stoi(who.ageText)))];
  for (const GeneratedFile& file :
       generatedRunFiles(who, replayed, block, withJournal ? absolute : std::string())) {
    writeFile(folder / file.name, file.bytes);
  }
}

// The demo study (--demo): one folder of RUNS complete runs, each with its journal, spread
// evenly over the ten norms blocks (women and men in turn, the age groups in turn, ages spread
// within each group), whose answers follow a trait of the respondent on each scale, so that
// the items of a scale agree with each other, except every 41st item, answered at random, which
// agrees with nothing.
int writeDemoStudy(const std::filesystem::path& folder, int runs) {
  constexpr int groupAges[ageGroupsPerGender][2] = {
      {16, 19}, {20, 24}, {25, 33}, {34, 45}, {46, 70}};
  constexpr int randomItemEvery = 41;
  std::filesystem::create_directories(folder);
  NormsTable blocks[normsBlocks] = {};
  writeQuestionnaire(folder, blocks);
  const std::string absolute = std::filesystem::canonical(folder).string();
  std::mt19937 random(20261226);
  std::normal_distribution<double> normal(0.0, 1.0);
  std::vector<ReplayedItem> replayed = unansweredItems();
  for (int r = 0; r < runs; ++r) {
    const int group = r / 2 % ageGroupsPerGender;
    const int span = groupAges[group][1] - groupAges[group][0] + 1;
    const GeneratedRespondent who =
        respondentOf(r, "D", "Eva", groupAges[group][0] + r / normsBlocks % span);
    double trait[maxScale + 1] = {};
    for (double& value : trait) value = normal(random);
    for (int item = 1; item <= items; ++item) {
      ReplayedItem& answer = replayed[item - 1];
      answer.seconds = static_cast<int>(random() % 9) + 1;
      if (item % randomItemEvery == 0) {
        answer.answer = static_cast<int>(random() % 3) + 1;
        continue;
      }
      // The answers by the points they give, most first; the trait and some noise pick one.
      const int slot = scaleOf(item);
      int byPoints[3] = {1, 2, 3};
      std::stable_sort(byPoints, byPoints + 3, [&](int a, int b) {
        return pointsFor(slot, keyOf(item), a) > pointsFor(slot, keyOf(item), b);
      });
      const double pull = trait[slot] + 0.8 * normal(random);
      answer.answer = byPoints[pull > 0.5 ? 0 : pull > -0.5 ? 1 : 2];
    }
    writeRun(folder, absolute, who, replayed, blocks, true);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string_view(argv[1]) == "--demo") {
    return writeDemoStudy(argv[2], std::stoi(argv[3]));
  }
  if (argc != 5) {
    std::cerr << "Usage: kvz-bench-export-generator FOLDER_OF_FOLDERS FOLDERS RUNS JOURNAL_EVERY\n";
    return 2;
  }
  const std::filesystem::path top = argv[1];
  const int folders = std::stoi(argv[2]);
  const int runs = std::stoi(argv[3]);
  const int journalEvery = std::stoi(argv[4]);
  std::mt19937 random(20261224);
  std::vector<ReplayedItem> replayed = unansweredItems();
  for (int f = 1; f <= folders; ++f) {
    const std::filesystem::path folder = top / ("lab" + std::to_string(f));
    std::filesystem::create_directories(folder);
    NormsTable blocks[normsBlocks] = {};
    writeQuestionnaire(folder, blocks);
    const std::string absolute = std::filesystem::canonical(folder).string();
    for (int r = 0; r < runs; ++r) {
      const GeneratedRespondent who = respondentOf(r, "R", "Jan", 18 + r % 50);
      for (ReplayedItem& item : replayed) {
        item.answer = static_cast<int>(random() % 3) + 1;
        item.seconds = static_cast<int>(random() % 9) + 1;
      }
      writeRun(folder, absolute, who, replayed, blocks, journalEvery > 0 && r % journalEvery == 0);
    }
  }
  return 0;
}
