/*
 * Gives a norms block its name for people, choosing by gender and age group from two tables and
 * passing the text through translated.
 */
#include "record/norms_blocks.h"

#include <array>
#include <string_view>

#include "platform/messages.h"

std::string normsBlockName(int block) {
  static constexpr std::array<std::string_view, ageGroupsPerGender> womenAged = {
      translatable("women aged 19 or less"), translatable("women aged 20-24"),
      translatable("women aged 25-33"), translatable("women aged 34-45"),
      translatable("women aged 46 or more")};
  static constexpr std::array<std::string_view, ageGroupsPerGender> menAged = {
      translatable("men aged 19 or less"), translatable("men aged 20-24"),
      translatable("men aged 25-33"), translatable("men aged 34-45"),
      translatable("men aged 46 or more")};
  // Block 6 is age group 2, so index 1, and no women's block: "men aged 20-24". Both tables must
  // keep the order of the age groups.
  const auto group = static_cast<std::size_t>(ageGroupOfBlock(block) - 1);
  return std::string(translated(isWomenBlock(block) ? womenAged[group] : menAged[group]));
}
