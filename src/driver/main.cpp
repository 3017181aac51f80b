// kvz: a Czech questionnaire test at a text console, one respondent per run.
#include "driver/command_line.h"
#include "driver/driver.h"
#include "platform/failure.h"
#include "platform/messages.h"

namespace {
RunRecord record;  // all state of this run
}

int main(int argc, char** argv) {
  // Messages for people in the user's language: those of the end and signal paths are
  // translated now, while the run may still allocate.
  startMessages();
  prepareFailureMessages(argc > 0 ? argv[0] : "kvz");
  // The arguments are answered before the console starts: an option or a usage error leaves
  // the terminal and the folder untouched.
  const CommandLine command = readCommandLine(argc, argv);
  answerCommandLine(command);
  if (command.request == Request::resume) resumeQuestionnaire(record, command.argument);
  runQuestionnaire(record);
}
