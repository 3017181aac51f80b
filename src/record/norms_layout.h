// The norms file: ten blocks (women in age groups 1 to 5, then men in the same groups) of 27
// rows, one row per raw score 0 to 26. A row holds sixteen fields of four characters, the norm
// scores of the primary scales A to Q4, each a right-aligned number.
#pragma once

#include <cstdint>
#include <optional>

#include "record/run_record.h"

inline constexpr int normsBlocks = 10;
inline constexpr int ageGroupsPerGender = normsBlocks / 2;
inline constexpr int normsBlockLines = maxRawScore + 1;
inline constexpr int normsFileLines = normsBlocks * normsBlockLines;
inline constexpr int normsFieldWidth = 4;
inline constexpr int normsRowWidth = primaryScales * normsFieldWidth;

// Upper age of groups 1 to 4: an age above limit g belongs to group g + 1 at least.
inline constexpr std::int16_t ageGroupLimits[ageGroupsPerGender - 1] = {19, 24, 33, 45};

// The age group (1 to 5) of an age in years.
constexpr int ageGroupOf(int age) {
  int group = 1;
  for (int g = 1; g < ageGroupsPerGender; ++g) {
    if (age > ageGroupLimits[g - 1]) group = g + 1;
  }
  return group;
}

// The block of a gender (1 man, 2 woman) and age group (1 to 5), 0 to 9.
constexpr int normsBlockOf(int gender, int ageGroup) {
  return (2 - gender) * ageGroupsPerGender + ageGroup - 1;
}

// The block of a run's gender and age group where both are known: nothing for a gender other
// than 1 or 2, or for an age group that is missing or outside 1 to 5.
constexpr std::optional<int> normsBlockFor(int gender, std::optional<int> ageGroup) {
  if ((gender != 1 && gender != 2) || !ageGroup || *ageGroup < 1 ||
      *ageGroup > ageGroupsPerGender) {
    return std::nullopt;
  }
  return normsBlockOf(gender, *ageGroup);
}
