#include "driver/driver.h"

#include <string>

#include "driver/resume.h"
#include "items/instructions.h"
#include "items/item_loop.h"
#include "journal/journal.h"
#include "platform/console.h"
#include "platform/failure.h"
#include "platform/messages.h"
#include "platform/numbers.h"
#include "platform/run_end.h"
#include "platform/text_file.h"
#include "record/result_file_name.h"
#include "results/norms.h"
#include "results/result_files.h"
#include "results/result_screen.h"
#include "results/summaries.h"
#include "start/configuration_file.h"
#include "start/registration.h"
#include "start/resume_screen.h"

namespace {

constexpr unsigned char lowerHalfBlock = 0xDC;
constexpr unsigned char upperHalfBlock = 0xDF;
constexpr int bannerWidth = 77;

void refuseTooManyItems(const RunRecord& record) {
  if (record.config.itemCount <= maxItems) return;
  std::string message = "kvz: ";
  message += filled(translated("kvz.cfg asks for {1} items, but a run holds at most {2}"),
                    {formatInteger(record.config.itemCount, 0), formatInteger(maxItems, 0)});
  failStartup(message, 1);
}

// The three banner lines written after start-up.
void writeBanner() {
  Text80 alternating;
  for (int i = 0; i < bannerWidth; ++i) {
    alternating.append(static_cast<char>(i % 2 == 0 ? lowerHalfBlock : upperHalfBlock));
  }
  Text80 solid;
  for (int i = 0; i < bannerWidth; ++i) solid.append(static_cast<char>(lowerHalfBlock));
  solid.append(' ');
  writeLine(alternating);
  writeText(solid);
  writeLine();
  writeLine();
}

// From the items on: the same for a run and a resumed one.
[[noreturn]] void runToTheEnd(RunRecord& record) {
  administerItems(record);
  computeSummaries(record);
  writeAnswerFile(record);
  writeScoreFile(record, rawScoreFileExtension);
  beginResultScreen(record);
  convertToNorms(record);
  writeScoreFile(record, normScoreFileExtension);
  writeTimeFile(record);
  noteResultFiles(record);
  finishResultScreen(record);

  // The result screen's readReply(0) waited only for its line to begin: the run ends once the
  // whole line, its ENTER included, has been typed.
  discardLineInput();
  endRun(RunEnd::completed());
}

}  // namespace

void runQuestionnaire(RunRecord& record) {
  startJournalClocks(record);
  startConsole();
  clearScreen();
  readConfiguration(record);
  removeStaleTemporaryFiles();
  setStartupValues(record);
  refuseTooManyItems(record);
  noteRunStart(record);
  writeBanner();

  registerRespondent(record);
  showInstructions(record);
  runToTheEnd(record);
}

void resumeQuestionnaire(RunRecord& record, std::string_view name) {
  startJournalClocks(record);
  startConsole();
  readConfiguration(record);
  removeStaleTemporaryFiles();
  setStartupValues(record);
  refuseTooManyItems(record);
  takeUpRun(record, name);  // or refuses, before the screen is touched
  clearScreen();
  writeBanner();
  showResumeScreen(record);
  goOnWithRun(record);

  // With every item answered before, nothing is asked: the closing sequence follows.
  if (record.resume.answeredItems < record.config.itemCount) showInstructions(record);
  runToTheEnd(record);
}
