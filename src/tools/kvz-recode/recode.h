// Conversion of questionnaire text files between the two forms they live in: UTF-8 with LF
// line ends, for editing, and Kamenický bytes with CR LF line ends, as kvz reads them.
//
// Every LF of the UTF-8 text is one CR LF of the Kamenický text and nothing is added or
// dropped (but a byte-order mark at the start of the UTF-8 text, which an editor may write),
// so a last line without a line end stays without one and a file converted there and back is
// unchanged byte for byte. Whatever would break that is refused: a character the
// code page lacks, malformed UTF-8, a line end of the other form, and Ctrl-Z (0x1A), at which
// kvz stops reading a file.
// The input is taken a piece at a time, so that a file of any size needs the memory of a piece.
//
//   RecodeStream recode = recodeStream(true, false, 10);
//   while (read piece) { recodePiece(recode, piece, output); write output; output.clear(); }
//   recodeEnd(recode, output); write output;  // then recode.problemCount says whether to keep it
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// A place in the input that cannot be converted.
struct RecodeProblem {
  int line;             // 1-based
  int column;           // 1-based, counted in characters
  std::string message;  // what is wrong there, in UTF-8
};

// What the input of a refused conversion looks like, for a hint that names the other option.
enum class InputLooks {
  unclear,       // nothing to say
  kamenicky,     // --to-kamenicky was given a text that converts cleanly with --to-utf8
  utf8WithCrLf,  // --to-kamenicky was given UTF-8 whose only faults are its CR LF line ends
  utf8,          // --to-utf8 was given a text that converts cleanly with --to-kamenicky
};

// One conversion under way.
//
// To Kamenický: UTF-8 with LF line ends becomes Kamenický with CR LF line ends. With
// `acceptCrLf`, a CR LF of the UTF-8 text is taken as one line end too (as editors that save
// CR LF write it); a CR without an LF after it stays an error.
//
// To UTF-8: Kamenický with CR LF line ends becomes UTF-8 with LF line ends. A text that is
// wholly valid UTF-8 with at least one letter of the code page among its characters is refused
// as a whole (one problem at its first such character): Czech text in Kamenický does not read
// so, and converting UTF-8 again would garble every letter.
struct RecodeStream {
  bool toKamenicky = true;
  bool acceptCrLf = false;
  std::size_t keptProblems = 0;         // problems kept in `problems`; the rest are counted
  std::vector<RecodeProblem> problems;  // the first problems, in order
  long long problemCount = 0;           // every problem; the output is of use only without one

  // Where the conversion is.
  bool started = false;  // the start (with a byte-order mark or not) is behind
  std::string held;      // the end of the last piece, cut inside a character or after a CR
  int line = 1;
  int column = 1;
  long long goodSequences = 0;  // UTF-8 sequences of more than one byte read (to Kamenický)
  long long badBytes = 0;       // bytes not valid UTF-8 (to Kamenický)
  // To UTF-8: whether the text so far reads as UTF-8, and where its first code-page letter is.
  bool readsAsUtf8 = true;
  RecodeProblem firstUtf8Letter{0, 0, {}};
  int utf8Line = 1;
  int utf8Column = 1;
};

RecodeStream recodeStream(bool toKamenicky, bool acceptCrLf, std::size_t keptProblems);

// Converts the next piece of the input, appending to `output` what is sure of it.
void recodePiece(RecodeStream& stream, std::string_view piece, std::string& output);

// Converts what is held after the last piece; the problems are then complete.
void recodeEnd(RecodeStream& stream, std::string& output);

// A conversion beside the two that tell what a refused input looks like.
struct HintedRecode {
  RecodeStream conversion;
  RecodeStream asUtf8WithCrLf;  // to Kamenický, CR LF accepted
  RecodeStream asKamenicky;     // to UTF-8 (for a conversion to Kamenický)
  std::string unused;           // the output of the two, dropped
};

HintedRecode hintedRecode(bool toKamenicky, bool acceptCrLf, std::size_t keptProblems);
void hintedPiece(HintedRecode& recode, std::string_view piece, std::string& output);
void hintedEnd(HintedRecode& recode, std::string& output);
// For a conversion that had problems.
InputLooks lookOfRefusedInput(const HintedRecode& recode);

// A whole text at once: the converted text (of use only without problems) and every problem.
struct RecodeResult {
  std::string output;
  std::vector<RecodeProblem> problems;
};
RecodeResult recodeToKamenicky(std::string_view utf8Text, bool acceptCrLf = false);
RecodeResult recodeToUtf8(std::string_view kamenickyText);
// For a conversion to Kamenický (`toKamenicky`) or to UTF-8 of the whole `input` that had
// problems.
InputLooks lookOfRefusedInput(std::string_view input, bool toKamenicky);
