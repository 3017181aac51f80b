// kvz: a Czech questionnaire test at a text console, one respondent per run.
#include "driver/command_line.h"
#include "driver/driver.h"
#include "platform/messages.h"

namespace {
RunRecord record;  // all state of this run
}

int main(int argc, char** argv) {
  startMessages();
  // The arguments are answered before the console starts: an option or a usage error leaves
  // the terminal and the folder untouched.
  const CommandLine command = readCommandLine(argc, argv);
  answerCommandLine(command);
  if (command.request == Request::resume) resumeQuestionnaire(record, command.argument);
  runQuestionnaire(record);
}
