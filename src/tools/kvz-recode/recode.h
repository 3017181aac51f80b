// Conversion of questionnaire text files between the two forms they live in: UTF-8 with LF
// line ends, for editing, and Kamenický bytes with CR LF line ends, as kvz reads them.
//
// Every LF of the UTF-8 text is one CR LF of the Kamenický text and nothing is added or
// dropped (but a byte-order mark at the start of the UTF-8 text, which an editor may write),
// so a last line without a line end stays without one and a file converted there and back is
// unchanged byte for byte. Whatever would break that is refused: a character the
// code page lacks, malformed UTF-8, a line end of the other form, and Ctrl-Z (0x1A), at which
// kvz stops reading a file.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A place in the input that cannot be converted.
struct RecodeProblem {
  int line;             // 1-based
  int column;           // 1-based, counted in characters
  std::string message;  // what is wrong there, in UTF-8
};

struct RecodeResult {
  std::string output;                   // the converted text; use it only without problems
  std::vector<RecodeProblem> problems;  // every place that cannot be converted, in order
};

// UTF-8 with LF line ends to Kamenický with CR LF line ends. With `acceptCrLf`, a CR LF of the
// UTF-8 text is taken as one line end too (as editors that save CR LF write it); a CR without
// an LF after it stays an error.
RecodeResult recodeToKamenicky(std::string_view utf8Text, bool acceptCrLf = false);

// Kamenický with CR LF line ends to UTF-8 with LF line ends. A text that is wholly valid UTF-8
// with at least one letter of the code page among its characters is refused as a whole (one
// problem at its first such character): Czech text in Kamenický does not read so, and
// converting UTF-8 again would garble every letter.
RecodeResult recodeToUtf8(std::string_view kamenickyText);

// What the input of a refused conversion looks like, for a hint that names the other option.
enum class InputLooks {
  unclear,       // nothing to say
  kamenicky,     // --to-kamenicky was given a text that converts cleanly with --to-utf8
  utf8WithCrLf,  // --to-kamenicky was given UTF-8 whose only faults are its CR LF line ends
  utf8,          // --to-utf8 was given a text that converts cleanly with --to-kamenicky
};

// For a conversion to Kamenický (`toKamenicky`) or to UTF-8 that had problems.
InputLooks lookOfRefusedInput(std::string_view input, bool toKamenicky);
