/*
 * Checks the mapping between code page bytes and Unicode characters in both directions, then the
 * conversion of whole texts and the decoding of UTF-8. The byte table is compared with a listing
 * read from the source tree at run time, while the other tests carry their expected bytes in
 * literals.
 */
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Every byte maps to the character the listing gives it, and back.
TEST(CodePage, MatchesTheListingBothWays) {
  std::ifstream listing(KVZ_SOURCE_DIR "/data/keybcs2.txt");
  ASSERT_TRUE(listing) << "data/keybcs2.txt";
  std::string line;
  int entries = 0;
  while (std::getline(listing, line)) {
    if (line.rfind("0x", 0) != 0) continue;
    std::istringstream fields(line);
    std::string byteText, codeText;
    fields >> byteText >> codeText;
    const int byte = std::stoi(byteText, nullptr, 16);
    const char32_t character = static_cast<char32_t>(std::stoul(codeText.substr(2), nullptr, 16));
    EXPECT_EQ(kamenickyToUnicode(static_cast<unsigned char>(byte)), character) << byteText;
    EXPECT_EQ(unicodeToKamenicky(character), byte) << byteText;
    ++entries;
  }
  // Without this count, a listing in which no line starts with 0x would pass with nothing
  // compared.
  EXPECT_EQ(entries, 128);
  for (int byte = 0; byte < 0x80; ++byte) {
    EXPECT_EQ(unicodeToKamenicky(kamenickyToUnicode(static_cast<unsigned char>(byte))), byte);
  }
  // A character without a byte gives -1, which no byte from 0 to 255 can be mistaken for.
  EXPECT_EQ(unicodeToKamenicky(U'€'), -1);
  EXPECT_EQ(unicodeToKamenicky(U'ł'), -1);
}

TEST(CodePage, LiteralsBecomeKamenickyBytes) {
  constexpr auto text = kamenicky(u8"začít ▀▄ Říha");
  EXPECT_EQ(text.view(), "za\x87\xa1t \xdf\xdc \x9e\xa1ha");
  // The length counts converted bytes: ř and í take two bytes each in UTF-8, so ten bytes become
  // eight.
  static_assert(kamenicky(u8"Příjmeni").length == 8);
}

TEST(CodePage, KamenickyToUtf8) {
  EXPECT_EQ(kamenickyToUtf8("\x9e\xa1h").view(), "Říh");
  EXPECT_EQ(kamenickyToUtf8("\xdc\xdf").view(), "▄▀");
}

TEST(CodePage, DecodesUtf8AndRejectsMalformedSequences) {
  struct Case {
    std::string_view bytes;
    char32_t character;
    int length;
    bool valid;
  };
  // A malformed sequence has length 1 even when more bytes follow, as with the three of the
  // surrogate. For a valid one, C5 99 gives 5 * 64 + 0x19 = 0x159, which is ř.
  const Case cases[] = {
      {"A", U'A', 1, true},
      {"\xc5\x99", U'ř', 2, true},
      {"\xe2\x96\x80", U'▀', 3, true},
      {"\xf0\x9f\x98\x80", U'😀', 4, true},
      {"\xc5", 0, 1, false},
      {"\xc0\x80", 0, 1, false},  // cut, overlong
      {"\x80", 0, 1, false},
      {"\xed\xa0\x80", 0, 1, false},  // stray, surrogate
  };
  for (const Case& c : cases) {
    const Utf8Character decoded = decodeUtf8(c.bytes);
    EXPECT_EQ(decoded.valid, c.valid) << c.bytes;
    EXPECT_EQ(decoded.length, c.length) << c.bytes;
    if (c.valid) {
      EXPECT_EQ(decoded.character, c.character) << c.bytes;
    }
  }
}

}  // namespace
