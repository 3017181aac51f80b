// The norms file's blocks by gender and age group, and their names for people.
#pragma once

#include <string>

#include "record/norms_layout.h"

// Blocks 0 to 4 are the women's age groups, 5 to 9 the men's.
constexpr bool isWomenBlock(int block) {
  return block < ageGroupsPerGender;
}
// The age group (1 to 5) of a block.
constexpr int ageGroupOfBlock(int block) {
  return block % ageGroupsPerGender + 1;
}

// "women aged 20-24" and the like, in the user's language.
std::string normsBlockName(int block);
