// The scales file (skaly.txt beside kvz.cfg): the names a user gives the 28 scales for the
// printed profile. UTF-8 text, lines ended by LF or CR LF, a line starting with '#' a comment,
// blank lines ignored, and one line per scale label (A ... Q4, X, T1 ... T11):
//
//   A<TAB>name<TAB>low-end words<TAB>high-end words      (the sixteen primary scales)
//   X<TAB>name                                           (X and T1 ... T11)
//
// A name is at most 40 characters, an end's words at most 30, so that they fit their column.
#pragma once

#include <cstddef>
#include <string_view>

inline constexpr char scalesFieldSeparator = '\t';
inline constexpr char scalesCommentStart = '#';
inline constexpr std::string_view scalesDefaultFileName = "skaly.txt";
inline constexpr std::string_view utf8ByteOrderMark = "\xEF\xBB\xBF";

inline constexpr std::size_t scaleNameMostCharacters = 40;
inline constexpr std::size_t scaleEndMostCharacters = 30;

// The fields of a line: the label, the name, and on a primary scale's line the two ends.
inline constexpr std::size_t scalesLabelField = 0;
inline constexpr std::size_t scalesNameField = 1;
inline constexpr std::size_t scalesLowEndField = 2;
inline constexpr std::size_t scalesHighEndField = 3;
inline constexpr std::size_t scalesPrimaryFields = 4;
inline constexpr std::size_t scalesFurtherFields = 2;

// A file larger than this is no scales file (28 lines of some hundred bytes, and comments).
inline constexpr std::size_t scalesFileBound = std::size_t{1024} * 1024;
