/*
 * Shows the instruction screen line by line, then waits at the prompt for a reply. A file shorter
 * than the screen gives empty lines for the rest, so the prompt follows the same number of lines.
 */
#include "items/instructions.h"

#include "items/instruction_file.h"
#include "journal/journal.h"
#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/text_file.h"
#include "record/instruction_layout.h"
#include "record/journal_layout.h"

namespace {

constexpr int replyLength = 15;
constexpr auto readyPrompt = kamenicky(u8" ▀▄  jestli chcete začít, stiskněte ENTER   ");
// Counts characters of the one-byte code page; the same text is longer in UTF-8.
static_assert(readyPrompt.length == 44);

}  // namespace

void showInstructions(const RunRecord& record) {
  TextFile file;
  openForReading(file, record.config.instructionFileName);
  noteFileOpened(record, JournalValue::instructionsRole, record.config.instructionFileName);
  for (int i = 0; i < instructionScreenLines; ++i) {
    const Text80 line = readInstructionLine(readerOf(file));
    writeLine(line);
  }
  writeLine();
  closeFile(file);
  writeText(readyPrompt);
  readReply(replyLength);  // any reply goes on
  clearScreen();
}
