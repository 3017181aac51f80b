#include "study/questionnaire_files.h"

#include "items/item_file.h"
#include "platform/text_file.h"
#include "results/norms_file.h"
#include "start/configuration_file.h"
#include "study/result_line.h"

QuestionnaireFiles readQuestionnaireFiles() {
  QuestionnaireFiles files;
  if (!canOpenForReading(configurationFileName)) return files;
  const Configuration config = configurationFrom(readConfigurationLines(configurationFileName));
  files.config = config;
  files.itemFileName = utf8Of(config.itemFileName);
  files.normsFileName = utf8Of(config.normsFileName);

  // An empty name is the standard input stream: nothing a study can read.
  if (!config.itemFileName.empty() && canOpenForReading(config.itemFileName)) {
    TextFile reader;
    openForReading(reader, config.itemFileName);
    std::vector<ItemRecord> items(maxItems + 1);
    for (int item = 1; item <= maxItems; ++item) items[item] = readItemRecord(reader);
    closeFile(reader);
    files.items = std::move(items);
  }
  if (!config.normsFileName.empty() && canOpenForReading(config.normsFileName)) {
    std::array<NormsTable, normsBlocks> norms{};
    for (int block = 0; block < normsBlocks; ++block) {
      TextFile reader;
      openForReading(reader, config.normsFileName);
      readNormsBlock(reader, block, norms[block]);
      closeFile(reader);
    }
    files.norms = norms;
  }
  return files;
}
