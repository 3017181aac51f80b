// The seven registration questions and their answer markers, as Kamenický bytes.
#pragma once

#include "platform/codepage.h"

// Each question keeps its trailing blanks; the lengths count single-byte characters.
inline constexpr auto surnameQuestion =
    kamenicky(u8"Příjmeni ? (ukončete stiskem klávesy ENTER) :   ");
inline constexpr auto firstNameQuestion =
    kamenicky(u8"Jmeno ? (ukončete stiskem klávesy ENTER) :   ");
inline constexpr auto genderQuestion =
    kamenicky(u8"pohlaví (1 -muž, 2 -žena, ukončete klávesou ENTER) :  ");
inline constexpr auto disambiguationQuestion =
    kamenicky(u8"Stiskněte  klávesu 0-9  (ukončete stiskem klávesy ENTER) :  ");
inline constexpr auto ageQuestion = kamenicky(u8"věk (ukončete klávesou ENTER) :  ");
inline constexpr auto biologistQuestion =
    kamenicky(u8"jste biolog nebo student biologie odborne (ano -1, ne -2) ?  ");
inline constexpr auto dateQuestion = kamenicky(u8"dnešní datum  (ukončete ENTER)  : ");

static_assert(surnameQuestion.view().size() == 48);
static_assert(firstNameQuestion.view().size() == 45);
static_assert(genderQuestion.view().size() == 54);
static_assert(disambiguationQuestion.view().size() == 60);
static_assert(ageQuestion.view().size() == 33);
static_assert(biologistQuestion.view().size() == 61);
static_assert(dateQuestion.view().size() == 34);

// The marker after which the reply is typed; the biologist question has one blank more.
inline constexpr std::string_view replyMarker = "  :  ";
inline constexpr std::string_view biologistReplyMarker = "  :   ";

// Longest replies taken.
inline constexpr int nameReplyLength = 30;   // surname, first name, disambiguation, date
inline constexpr int shortReplyLength = 15;  // gender, age, biologist
