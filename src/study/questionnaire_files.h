// The questionnaire of a study folder as kvz reads it: kvz.cfg, the scale and key of every
// item slot from the item file, and the ten blocks of the norms file, each where it is present.
// Each file is read whole and taken apart by kvz's own byte readers, so the values are those a
// run in the folder used.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "record/item_layout.h"
#include "record/norms_layout.h"
#include "record/run_record.h"

// A file named but not read, and why: what is in the folder under the name is no file (a
// folder, a FIFO), or a file that cannot be read (`unreadable`: line and column where the
// reading stopped, 0 for the file as a whole).
struct UnusableFile {
  std::string name;  // as on disk: relative to the folder, or absolute
  int line = 0;
  int column = 0;
  std::string message;
  bool unreadable = false;
};

struct QuestionnaireFiles {
  std::optional<Configuration> config;  // kvz.cfg
  // Lines 13 and 14 of items 1 to 210, as read (Kamenický), when the item file is there.
  std::optional<std::vector<ItemRecord>> items;
  // Those two lines read as numbers the way kvz reads them, by item (with items).
  std::vector<int> itemScales, itemKeys;
  std::string itemFileDigest;  // SHA-256 of the item file's bytes (with items)
  std::optional<std::array<NormsTable, normsBlocks>> norms;  // when the norms file is there
  std::string itemFileName, normsFileName;                   // UTF-8, for the messages
  std::vector<UnusableFile> unusable;
};

// Reads the files of `folder`; the names kvz.cfg gives are relative to it, as they are to a
// run in it. A missing file is not read, without a fault.
QuestionnaireFiles readQuestionnaireFiles(const std::filesystem::path& folder);

// The path of a file named `name` in `folder`: the name itself when it is absolute.
std::string pathIn(const std::filesystem::path& folder, std::string_view name);
