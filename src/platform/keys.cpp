#include "platform/keys.h"

namespace {

bool isFinalByte(char byte) {
  return byte >= 0x40 && byte <= 0x7E;
}

// The scan code of "ESC [ n ~".
int scanCodeOfNumber(int number) {
  switch (number) {
    case 1:
    case 7:
      return ScanCode::home;
    case 2:
      return ScanCode::insert;
    case 3:
      return ScanCode::del;
    case 4:
    case 8:
      return ScanCode::end;
    case 5:
      return ScanCode::pageUp;
    case 6:
      return ScanCode::pageDown;
    case 23:
      return ScanCode::f11;
    case 24:
      return ScanCode::f12;
    default:
      break;
  }
  if (number >= 11 && number <= 15) return ScanCode::f1 + number - 11;      // F1-F5
  if (number >= 17 && number <= 21) return ScanCode::f1 + 5 + number - 17;  // F6-F10
  return ScanCode::unknown;
}

// The scan code of a final letter: cursor keys, Home, End and the F1-F4 of SS3.
int scanCodeOfLetter(char letter) {
  switch (letter) {
    case 'A':
      return ScanCode::up;
    case 'B':
      return ScanCode::down;
    case 'C':
      return ScanCode::right;
    case 'D':
      return ScanCode::left;
    case 'H':
      return ScanCode::home;
    case 'F':
      return ScanCode::end;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return ScanCode::f1 + (letter - 'P');
    default:
      return ScanCode::unknown;
  }
}

}  // namespace

bool EscapeSequence::add(char byte) {
  if (length == static_cast<int>(body.size())) return false;
  body[length++] = byte;
  if (introducer == 'O') return !isFinalByte(byte);
  // The Linux console writes F1-F5 as ESC [ [ A to ESC [ [ E.
  if (length == 1 && byte == '[') return true;
  return !isFinalByte(byte);
}

int scanCodeOf(const EscapeSequence& sequence) {
  const std::string_view body = sequence.view();
  if (body.empty()) return ScanCode::unknown;
  const char final = body.back();
  if (sequence.introducer == 'O') return scanCodeOfLetter(final);
  if (sequence.introducer != '[') return ScanCode::unknown;
  if (body.size() == 2 && body[0] == '[') {
    return final >= 'A' && final <= 'E' ? ScanCode::f1 + (final - 'A') : ScanCode::unknown;
  }
  // Parameters: the first number counts; modifiers after ";" do not change the key.
  int number = 0;
  bool haveNumber = false;
  for (char c : body.substr(0, body.size() - 1)) {
    if (c == ';') break;
    if (c < '0' || c > '9') return ScanCode::unknown;
    number = number * 10 + (c - '0');
    haveNumber = true;
    if (number > 999) return ScanCode::unknown;
  }
  if (final == '~') return haveNumber ? scanCodeOfNumber(number) : ScanCode::unknown;
  return scanCodeOfLetter(final);
}
