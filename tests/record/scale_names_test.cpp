// The scales file's reader over bytes: what it keeps of each line (blanks around a field
// dropped, a text too long kept, the first of a label given twice) and where it finds a fault.
#include "record/scale_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Lines for every scale but A and X, after `head`.
std::string withTheOthers(const std::string& head) {
  // The head goes first so that its lines keep their own numbers: a second A on the head's third
  // line is expected at 3:1, whatever is appended.
  std::string file = head;
  for (const char* label :
       {"B", "C", "E", "F", "G", "H", "I", "L", "M", "N", "O", "Q1", "Q2", "Q3", "Q4"}) {
    file += std::string(label) + "\tn\tl\th\n";
  }
  // A name and no end words, like the X line of the case that expects no faults.
  for (const char* label : {"T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11"}) {
    file += std::string(label) + "\tn\n";
  }
  return file;
}

// One input with the entries expected for A and X and the complete list of faults, in the order
// reported.
struct ReadCase {
  std::string what, bytes;
  ScaleName a;
  std::string x;
  std::vector<std::string> faults;  // "LINE:COLUMN kind"
};

TEST(ScaleNames, KeepWhatEachLineGivesAndLocateTheFaults) {
  const std::string fortyOne(41, 'n');
  // Columns start at 1 and a fault points at the field's first byte: in "X\tx\tlow\thigh" the low
  // end word starts at 5, and after the three bytes of the mark ZZ starts at 4.
  const ReadCase cases[] = {
      {"CR LF, a byte order mark, a comment and blanks around the fields",
       withTheOthers("\xEF\xBB\xBF# c\r\n\r\n A \t Vřelost \tchladný\t vřelý \r\nX\tSouhrn\r\n"),
       {"Vřelost", "chladný", "vřelý"},
       "Souhrn",
       {}},
      {"the first of a label given twice",
       withTheOthers("A\tprvní\ta\tb\nX\tx\nA\tdruhý\tc\td\n"),
       {"první", "a", "b"},
       "x",
       {"3:1 duplicate-label"}},
      {"a name too long is kept and reported",
       withTheOthers("A\t" + fortyOne + "\ta\tb\nX\tx\n"),
       {fortyOne, "a", "b"},
       "x",
       {"1:3 name-too-long"}},
      {"end words on X: the name is kept",
       withTheOthers("A\tn\ta\tb\nX\tx\tlow\thigh\n"),
       {"n", "a", "b"},
       "x",
       {"2:5 ends-on-further-scale"}},
      {"no line for A nor X, and a line that is not UTF-8 gives nothing",
       withTheOthers("X\t\xC3(\n"),
       {},
       "",
       {"1:3 not-utf8", "0:0 missing-scale"}},
      {"a column after a byte order mark counts its bytes",
       withTheOthers("\xEF\xBB\xBFZZ\tn\nA\tn\ta\tb\nX\tx\n"),
       {"n", "a", "b"},
       "x",
       {"1:4 unknown-label"}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    const ScaleNamesReading reading = readScaleNames(c.bytes);
    // A is entry 1 and the fifteen labels B to Q4 follow it, which puts X at 17.
    EXPECT_EQ(reading.names.of[1].name, c.a.name);
    EXPECT_EQ(reading.names.of[1].lowEnd, c.a.lowEnd);
    EXPECT_EQ(reading.names.of[1].highEnd, c.a.highEnd);
    EXPECT_EQ(reading.names.of[17].name, c.x);
    // Holds for the X line with end words too: they are reported, not stored.
    EXPECT_EQ(reading.names.of[17].lowEnd, "");
    std::vector<std::string> faults;
    for (const ScaleNamesFault& fault : reading.faults) {
      faults.push_back(std::to_string(fault.line) + ":" + std::to_string(fault.column) + " " +
                       fault.kind);
    }
    // The whole list must match, so an unexpected fault fails as well. With both A and X absent, a
    // single missing-scale at 0:0 is expected, not one for each.
    EXPECT_EQ(faults, c.faults);
  }
}

}  // namespace
