#include "items/instructions.h"

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/text_file.h"

namespace {

constexpr int instructionLines = 18;
constexpr int lineLength = 80;
constexpr int replyLength = 15;
constexpr auto readyPrompt = kamenicky(u8" ▀▄  jestli chcete začít, stiskněte ENTER   ");
static_assert(readyPrompt.length == 44);

}  // namespace

void showInstructions(RunRecord& record) {
  TextFile file;
  openForReading(file, record.config.instructionFileName);
  // Each line passes through the first line of the item record, the record's one line buffer.
  Text80& line = record.itemLines.lines[1];
  for (int i = 0; i < instructionLines; ++i) {
    line = readTextLine(file, lineLength);
    writeLine(line);
  }
  writeLine();
  closeFile(file);
  writeText(readyPrompt);
  record.replyText = readReply(replyLength);  // any reply goes on
  clearScreen();
}
