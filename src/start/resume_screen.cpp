/*
 * Shows whose interrupted run is about to go on and waits for one typed line, which decides
 * between going on and breaking off. The record is only read here, so leaving at this point
 * changes nothing in it.
 */
#include "start/resume_screen.h"

#include <string_view>

#include "platform/codepage.h"
#include "platform/console.h"
#include "platform/key_decoder.h"
#include "platform/numbers.h"
#include "platform/run_end.h"

namespace {

// The screen's words, in the run's own code page.
constexpr auto heading = kamenicky(u8" Pokračování přerušeného testu");
// The four labels are padded to one width, so their values start in the same column.
constexpr auto respondentLabel = kamenicky(u8" Jméno              :  ");
constexpr auto answerFileLabel = kamenicky(u8" Soubor odpovědí    :  ");
constexpr auto answeredLabel = kamenicky(u8" Zodpovězené otázky :  ");
constexpr auto answeredOf = kamenicky(u8" z ");
constexpr auto stoppedLabel = kamenicky(u8" Test se zastavil   :  ");
constexpr auto goOnPrompt =
    kamenicky(u8" ▀▄  pokračujte stiskem klávesy ENTER (Esc a ENTER test přeruší)   ");

// A typed line may be long; what matters is whether it holds Esc or the break key.
constexpr int replyLength = 80;
constexpr char escapeKey = '\x1B';

// The key counts anywhere in the line, even after other typed text.
bool leaves(std::string_view typed) {
  return typed.find(escapeKey) != std::string_view::npos ||
         typed.find(static_cast<char>(breakKey)) != std::string_view::npos;
}

}  // namespace

void showResumeScreen(const RunRecord& record) {
  writeLine(heading);
  writeLine();
  writeText(respondentLabel);
  writeLine(record.answerMarks[fullNameSlot]);
  writeText(answerFileLabel);
  writeLine(record.answerFileName);
  writeText(answeredLabel);
  writeText(formatInteger(record.resume.answeredItems, 0));
  writeText(answeredOf);
  writeLine(formatInteger(record.config.itemCount, 0));
  writeText(stoppedLabel);
  writeLine(record.resume.stoppedAt);
  writeLine();
  writeText(goOnPrompt);
  readReply(replyLength);
  // Looks at the bytes of the line just read, so no other read may come between. This test stands
  // before the one for ended input, so a last line holding Esc still counts as breaking off.
  if (leaves(latestReplyBytes())) endRun(RunEnd::brokenOff());
  failIfInputEnded();
  clearScreen();
}
