// Messages for people in the user's language, through GNU gettext.
//
// The English text is written in the source and is the key of the catalogue (po/cs.po); a
// Czech LC_MESSAGES shows Czech, any other locale the English text itself. Only the locale's
// messages category is read: numbers in files, SQL and SVG keep their points. The run's own
// screens and files, and the fixed words of machine-readable outputs, never go through here.
//
//   startMessages();                                   // once, first thing in main
//   std::cerr << filled(translated("{1}: no such folder"), {folder});
//   out << filled(translatedCount("{1} run", "{1} runs", n), {std::to_string(n)});
//   constexpr std::string_view help = translatable("display this help and exit");
//   ... translated(help) ...                           // looked up where it is shown
//
// The catalogue is the one installed beside the programs (share/locale, found from the
// executable's folder, so that an installed tree may move), or, for a program run from its
// build folder, the "locale" folder beside its executable.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

// The catalogue's name (the text domain): one for kvz and all its tools.
inline constexpr const char* messageDomain = "kvz";

// Reads the user's LC_MESSAGES and binds the catalogue, its texts in UTF-8. Allocates, so it
// runs at start-up, before anything that must not.
void startMessages();

// Shows every message from here on in English, whatever the locale: for an output made for
// programs that carries messages (kvz-check --json).
void keepMessagesEnglish();

// The user's language's text for an English message (a catalogue's text lives as long as the
// process), or the English text itself.
const char* translated(const char* english);
std::string_view translated(std::string_view english);

// The text for `count` things: the catalogue's plural form for the count, or in English
// `one` for 1 and `many` otherwise.
const char* translatedCount(const char* one, const char* many, unsigned long count);

// Marks a text for the catalogue where it is defined (a table of options, say) and leaves it
// as it is: it is translated where it is shown.
constexpr std::string_view translatable(std::string_view english) {
  return english;
}

// The pattern with {1}, {2} ... replaced by the values in their order; "{{" is a "{". A
// translation may put the values in another order.
std::string filled(std::string_view pattern, std::initializer_list<std::string_view> values);

// The same filling, piece by piece into `out` (anything with append(std::string_view) and
// append(char)): allocates nothing itself, for the lines of the run's end.
template <typename Out>
void fillInto(Out& out, std::string_view pattern, std::initializer_list<std::string_view> values) {
  for (std::size_t at = 0; at < pattern.size(); ++at) {
    const char c = pattern[at];
    if (c == '{' && at + 1 < pattern.size() && pattern[at + 1] == '{') {
      out.append('{');
      ++at;
      continue;
    }
    if (c == '{') {
      std::size_t end = at + 1;
      std::size_t number = 0;
      while (end < pattern.size() && pattern[end] >= '0' && pattern[end] <= '9') {
        number = number * 10 + static_cast<std::size_t>(pattern[end] - '0');
        ++end;
      }
      if (end < pattern.size() && pattern[end] == '}' && end > at + 1 && number >= 1 &&
          number <= values.size()) {
        out.append(values.begin()[number - 1]);
        at = end;
        continue;
      }
    }
    out.append(c);
  }
}
