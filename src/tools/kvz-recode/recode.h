// Conversion of questionnaire text files between the two forms they live in: UTF-8 with LF
// line ends, for editing, and Kamenický bytes with CR LF line ends, as kvz reads them.
//
// Every LF of the UTF-8 text is one CR LF of the Kamenický text and nothing is added or
// dropped, so a last line without a line end stays without one and a file converted there
// and back is unchanged byte for byte. Whatever would break that is refused: a character the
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

// UTF-8 with LF line ends to Kamenický with CR LF line ends.
RecodeResult recodeToKamenicky(std::string_view utf8Text);

// Kamenický with CR LF line ends to UTF-8 with LF line ends.
RecodeResult recodeToUtf8(std::string_view kamenickyText);
