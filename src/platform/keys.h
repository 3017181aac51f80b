// Keys without a character: the terminal sends them as escape sequences, the program sees
// them as 0 followed by the scan code a PC keyboard gives them.
//
//   EscapeSequence sequence;
//   sequence.introducer = '[';                     // the byte after ESC
//   while (sequence.add(nextByte())) {}            // until its final byte
//   const int scanCode = scanCodeOf(sequence);     // ScanCode::up for "[A", 0 if unknown
#pragma once

#include <array>
#include <string_view>

namespace ScanCode {
inline constexpr int f1 = 59;  // F1 to F10 are 59 to 68
inline constexpr int f11 = 133;
inline constexpr int f12 = 134;
inline constexpr int home = 71;
inline constexpr int up = 72;
inline constexpr int pageUp = 73;
inline constexpr int left = 75;
inline constexpr int right = 77;
inline constexpr int end = 79;
inline constexpr int down = 80;
inline constexpr int pageDown = 81;
inline constexpr int insert = 82;
inline constexpr int del = 83;
inline constexpr int unknown = 0;  // a sequence of no key we know
}  // namespace ScanCode

// The bytes that follow an ESC, gathered one by one.
struct EscapeSequence {
  char introducer = 0;          // '[' (CSI), 'O' (SS3) or any other byte after the ESC
  std::array<char, 16> body{};  // parameters and the final byte
  int length = 0;               // bytes held in `body`

  // Adds a byte after the introducer; false once the sequence is complete.
  bool add(char byte);
  std::string_view view() const { return {body.data(), static_cast<std::size_t>(length)}; }
};

// The scan code of a complete sequence (xterm, VT220 and Linux console forms), or
// ScanCode::unknown.
int scanCodeOf(const EscapeSequence& sequence);
