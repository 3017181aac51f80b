// Fixed-capacity texts of single-byte characters.
//
// Every text of a run has a maximum length; storing a longer text keeps its first characters.
// The bytes live inside the object, so a record of texts needs no dynamic memory.
//
//   Text30 name("Novák");        // at most 30 bytes
//   name.append(' ');
//   name.append(firstName);      // cut at 30
//   writeLine(name);             // a text is a std::string_view
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <int Capacity>
struct FixedText {
  static_assert(Capacity >= 1 && Capacity <= 255, "a text holds 1 to 255 characters");

  std::array<char, Capacity> bytes{};  // the characters; only the first `length` count
  std::uint8_t length = 0;             // number of characters held

  constexpr FixedText() = default;
  constexpr FixedText(std::string_view text) { assign(text); }  // NOLINT: texts convert freely
  constexpr FixedText(const char* text) : FixedText(std::string_view(text)) {}  // NOLINT
  template <int Other>
  constexpr FixedText(const FixedText<Other>& text) {  // NOLINT: a longer text is cut
    assign(text.view());
  }

  static constexpr int capacity() { return Capacity; }
  constexpr int size() const { return length; }
  constexpr bool empty() const { return length == 0; }
  constexpr bool full() const { return length == Capacity; }
  constexpr std::string_view view() const { return {bytes.data(), length}; }
  constexpr operator std::string_view() const { return view(); }  // NOLINT
  constexpr char operator[](int index) const { return bytes[index]; }

  constexpr void clear() { length = 0; }
  constexpr void assign(std::string_view text) {
    clear();
    append(text);
  }
  // Appends as much of `text` as fits.
  constexpr void append(std::string_view text) {
    for (char c : text) {
      if (full()) return;
      bytes[length++] = c;
    }
  }
  constexpr void append(char c) {
    if (!full()) bytes[length++] = c;
  }

  friend constexpr bool operator==(const FixedText& a, std::string_view b) { return a.view() == b; }
};

using Text4 = FixedText<4>;
using Text15 = FixedText<15>;
using Text30 = FixedText<30>;
using Text80 = FixedText<80>;
using Text255 = FixedText<255>;

// The text of `size` bytes as lower-case hex, two digits a byte (as much as fits).
template <int Capacity>
constexpr FixedText<Capacity> hexOf(const std::uint8_t* bytes, std::size_t size) {
  constexpr char digits[] = "0123456789abcdef";
  FixedText<Capacity> hex;
  for (std::size_t i = 0; i < size; ++i) {
    hex.append(digits[bytes[i] >> 4]);
    hex.append(digits[bytes[i] & 0x0F]);
  }
  return hex;
}

// The first `count` characters of a text (all of it when shorter).
constexpr std::string_view firstCharacters(std::string_view text, int count) {
  return text.substr(0, static_cast<std::size_t>(count));
}
