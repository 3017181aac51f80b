// The questionnaire of a study folder as kvz reads it: kvz.cfg, the scale and key of every
// item slot from the item file, and the ten blocks of the norms file, each where it is present.
// They are read with kvz's own readers, so the values are those a run in the folder used.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/item_layout.h"
#include "record/norms_layout.h"
#include "record/run_record.h"

struct QuestionnaireFiles {
  std::optional<Configuration> config;  // kvz.cfg
  // Lines 13 and 14 of items 1 to 210, as read (Kamenický), when the item file is there.
  std::optional<std::vector<ItemRecord>> items;
  // Those two lines read as numbers the way kvz reads them, by item (with items).
  std::vector<int> itemScales, itemKeys;
  std::optional<std::array<NormsTable, normsBlocks>> norms;  // when the norms file is there
  std::string itemFileName, normsFileName;                   // UTF-8, for the messages
  // Files named but not read: what is in the folder under the name is no file, or unreadable.
  std::vector<std::string> unusable;  // names as on disk
};

// Reads the files of the working folder (the caller enters the study folder first).
QuestionnaireFiles readQuestionnaireFiles();

// The ten blocks of a norms file by kvz's own reader, or nothing when it cannot be opened (the
// name relative to the working folder, or absolute).
std::optional<std::array<NormsTable, normsBlocks>> readNormsBlocks(std::string_view name);
