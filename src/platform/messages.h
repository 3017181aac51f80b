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
