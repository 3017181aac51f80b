#include "study/questionnaire_files.h"
#include "platform/messages.h"

#include <system_error>

#include "items/item_file.h"
#include "platform/digest.h"
#include "platform/numbers.h"
#include "platform/text_reader.h"
#include "results/norms_file.h"
#include "start/configuration_file.h"
#include "study/result_line.h"
#include "tools/common/whole_file.h"

namespace {

// The whole file `name` of the folder into `bytes`; false when it cannot be read, with a fault
// in `files` when something is there under the name.
bool readFile(const std::filesystem::path& folder, std::string_view name, std::string_view role,
              std::string& bytes, QuestionnaireFiles& files) {
  const std::string path = pathIn(folder, name);
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  if (!std::filesystem::exists(status)) return false;
  // A name outside the folder is named with the folder whose kvz.cfg gives it.
  const std::string shownRole(translated(role));
  const std::string named = pathIn(folder, configurationFileName);
  // "the item file that FOLDER/kvz.cfg names is a folder, not a file; the runs are read ..."
  const auto unusable = [&](std::string_view fault) {
    return name.starts_with('/')
               ? filled(translated("the {1} that {2} names {3}; the runs are read without it"),
                        {shownRole, named, fault})
               : filled(translated("the {1} {2}; the runs are read without it"),
                        {shownRole, fault});
  };
  // Opened without blocking and refused by what it is (a folder, a FIFO, a device) or by its
  // size before a byte is read.
  WholeFileFault fault;
  if (readWholeFile(path, bytes, fault, questionnaireFileBound)) return true;
  const TextPlace place = placeOf(bytes, fault.readBefore);
  const bool located = fault.opened;
  files.unusable.push_back({std::string(name), located ? place.line : 0, located ? place.column : 0,
                            unusable(wholeFileFaultText(fault)), true});
  return false;
}

}  // namespace

std::string pathIn(const std::filesystem::path& folder, std::string_view name) {
  if (name.starts_with('/')) return std::string(name);
  return (folder / std::string(name)).string();
}

QuestionnaireFiles readQuestionnaireFiles(const std::filesystem::path& folder) {
  QuestionnaireFiles files;
  std::string bytes;
  if (!readFile(folder, configurationFileName, translatable("configuration file"), bytes, files))
    return files;
  TextReader configuration = textReaderOver(bytes);
  const Configuration config = configurationFrom(configurationLinesOf(configuration));
  files.config = config;
  files.itemFileName = utf8Of(config.itemFileName);
  files.normsFileName = utf8Of(config.normsFileName);

  // An empty name is the standard input stream: nothing a study can read.
  if (!config.itemFileName.empty() &&
      readFile(folder, config.itemFileName, translatable("item file"), bytes, files)) {
    TextReader reader = textReaderOver(bytes);
    std::vector<ItemRecord> items(maxItems + 1);
    for (int item = 1; item <= maxItems; ++item) items[item] = readItemRecord(reader);
    files.itemScales.assign(maxItems + 1, 0);
    files.itemKeys.assign(maxItems + 1, 0);
    for (int item = 1; item <= maxItems; ++item) {
      files.itemScales[item] = parseInteger(items[item].lines[itemScaleLine]).value;
      files.itemKeys[item] = parseInteger(items[item].lines[itemKeyLine]).value;
    }
    files.items = std::move(items);
    files.itemFileDigest = std::string(digestOf(bytes).view());
  }
  if (!config.normsFileName.empty() &&
      readFile(folder, config.normsFileName, translatable("norms file"), bytes, files)) {
    files.norms = normsBlocksOf(bytes);
  }
  return files;
}
