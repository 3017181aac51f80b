// Spelling the program's texts in tests.
//
// The program works in Kamenický bytes: a redirected standard output and every file carry them
// unchanged, a terminal shows them as UTF-8. Tests write the texts readably in UTF-8 and turn
// them into the bytes they expect.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kvztest {

// The Kamenický bytes of a UTF-8 text; a character the code page lacks fails the test.
std::string toKamenicky(std::string_view utf8);
std::string toKamenicky(std::u8string_view utf8);

// The UTF-8 form of Kamenický bytes, as a terminal shows them.
std::string toUtf8(std::string_view kamenickyBytes);

// Each line followed by CR LF: the content of a text file such as kvz.cfg.
std::string crlfLines(std::initializer_list<std::string_view> lines);
std::string crlfLines(const std::vector<std::string>& lines);

// The bytes readable in a failure message: control and upper-half bytes as \xNN.
std::string printable(std::string_view bytes);

inline constexpr std::string_view crlf = "\r\n";

// The labels of the 28 scales as the program shows them, in their order: the 16 primary scales,
// then X and T1 to T11.
inline const std::vector<std::string> scaleLabels = {
    "A",  "B",  "C", "E",  "F",  "G",  "H",  "I",  "L",  "M",  "N",  "O",  "Q1",  "Q2",
    "Q3", "Q4", "X", "T1", "T2", "T3", "T4", "T5", "T6", "T7", "T8", "T9", "T10", "T11"};

}  // namespace kvztest
