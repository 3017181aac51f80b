// kvz-recode's conversions on arbitrary bytes, taken as UTF-8 and as Kamenický: what converts
// comes back byte for byte (unless the Kamenický text reads as UTF-8, which --to-utf8 refuses
// as a whole), --crlf differs from the strict reading only in taking CR LF as a line end, and
// every problem stands at a place inside the text.
#include <cstdint>
#include <string>

#include "fuzz_support.h"
#include "recode.h"

namespace {

// The text with every CR LF made an LF.
std::string withLineFeeds(std::string_view text) {
  std::string result;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    result += text[i];
  }
  return result;
}

void requirePlaces(const RecodeResult& result, std::string_view text) {
  int lines = 1;
  for (const char c : text) lines += c == '\n';
  for (const RecodeProblem& problem : result.problems) {
    fuzz::require(problem.line >= 1 && problem.line <= lines, "problem line inside the text");
    fuzz::require(problem.column >= 1 && problem.column <= static_cast<int>(text.size()) + 1,
                  "problem column inside the text");
    fuzz::require(!problem.message.empty(), "problem message");
  }
}

// The text fed a few bytes at a time converts as it does whole: a character or a CR LF cut
// between two pieces is taken whole.
void requireSameInPieces(std::string_view text, bool toKamenicky, bool acceptCrLf,
                         const RecodeResult& whole) {
  RecodeStream stream = recodeStream(toKamenicky, acceptCrLf, static_cast<std::size_t>(-1));
  std::string output;
  for (std::size_t at = 0, step = 1; at < text.size(); at += step, step = step % 5 + 1) {
    recodePiece(stream, text.substr(at, step), output);
  }
  recodeEnd(stream, output);
  fuzz::require(stream.problems.size() == whole.problems.size(), "as many problems in pieces");
  for (std::size_t i = 0; i < whole.problems.size(); ++i) {
    fuzz::require(stream.problems[i].line == whole.problems[i].line &&
                      stream.problems[i].column == whole.problems[i].column &&
                      stream.problems[i].message == whole.problems[i].message,
                  "the same problems in pieces");
  }
  if (whole.problems.empty()) fuzz::require(output == whole.output, "the same text in pieces");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::bytesOf(data, size);

  const RecodeResult toKamenicky = recodeToKamenicky(text);
  requirePlaces(toKamenicky, text);
  requireSameInPieces(text, true, false, toKamenicky);
  if (toKamenicky.problems.empty()) {
    // The text back, but for a byte-order mark at its start, which is dropped.
    std::string_view unmarked = text;
    if (unmarked.starts_with("\xEF\xBB\xBF")) unmarked.remove_prefix(3);
    const RecodeResult back = recodeToUtf8(toKamenicky.output);
    fuzz::require(back.problems.empty() ? back.output == unmarked : back.problems.size() == 1,
                  "UTF-8 -> Kamenický -> UTF-8 gives the text back");
  }

  const RecodeResult withCrLf = recodeToKamenicky(text, true);
  requirePlaces(withCrLf, text);
  requireSameInPieces(text, true, true, withCrLf);
  const RecodeResult normalized = recodeToKamenicky(withLineFeeds(text));
  fuzz::require(withCrLf.problems.empty() == normalized.problems.empty(),
                "--crlf refuses what the strict reading of the LF text refuses");
  if (withCrLf.problems.empty()) {
    fuzz::require(withCrLf.output == normalized.output, "--crlf writes what LF line ends give");
  }

  const RecodeResult toUtf8 = recodeToUtf8(text);
  requirePlaces(toUtf8, text);
  requireSameInPieces(text, false, false, toUtf8);
  if (toUtf8.problems.empty()) {
    const RecodeResult again = recodeToKamenicky(toUtf8.output);
    fuzz::require(again.problems.empty() && again.output == text,
                  "Kamenický -> UTF-8 -> Kamenický gives the text back");
  }
  lookOfRefusedInput(text, true);
  lookOfRefusedInput(text, false);
  return 0;
}
