#include "study/questionnaire_files.h"

#include <filesystem>
#include <system_error>

#include "items/item_file.h"
#include "platform/numbers.h"
#include "platform/text_file.h"
#include "results/norms_file.h"
#include "start/configuration_file.h"
#include "study/result_line.h"

namespace {

// Whether kvz's readers can read the file to its end: a folder of the name opens but fails at
// the first read, which would end the reading program as it ends a run.
bool readable(std::string_view name, QuestionnaireFiles& files) {
  std::error_code error;
  const std::filesystem::path path{std::string(name)};
  if (!std::filesystem::exists(path, error)) return false;
  if (std::filesystem::is_regular_file(path, error) && canOpenForReading(name)) return true;
  files.unusable.emplace_back(name);
  return false;
}

}  // namespace

QuestionnaireFiles readQuestionnaireFiles() {
  QuestionnaireFiles files;
  if (!readable(configurationFileName, files)) return files;
  const Configuration config = configurationFrom(readConfigurationLines(configurationFileName));
  files.config = config;
  files.itemFileName = utf8Of(config.itemFileName);
  files.normsFileName = utf8Of(config.normsFileName);

  // An empty name is the standard input stream: nothing a study can read.
  if (!config.itemFileName.empty() && readable(config.itemFileName, files)) {
    TextFile reader;
    openForReading(reader, config.itemFileName);
    std::vector<ItemRecord> items(maxItems + 1);
    for (int item = 1; item <= maxItems; ++item) items[item] = readItemRecord(reader);
    closeFile(reader);
    files.itemScales.assign(maxItems + 1, 0);
    files.itemKeys.assign(maxItems + 1, 0);
    for (int item = 1; item <= maxItems; ++item) {
      files.itemScales[item] = parseInteger(items[item].lines[itemScaleLine]).value;
      files.itemKeys[item] = parseInteger(items[item].lines[itemKeyLine]).value;
    }
    files.items = std::move(items);
  }
  if (!config.normsFileName.empty() && readable(config.normsFileName, files)) {
    files.norms = readNormsBlocks(config.normsFileName);
  }
  return files;
}

std::optional<std::array<NormsTable, normsBlocks>> readNormsBlocks(std::string_view name) {
  if (name.empty() || !canOpenForReading(name)) return std::nullopt;
  std::array<NormsTable, normsBlocks> norms{};
  for (int block = 0; block < normsBlocks; ++block) {
    TextFile reader;
    openForReading(reader, name);
    readNormsBlock(reader, block, norms[block]);
    closeFile(reader);
  }
  return norms;
}
