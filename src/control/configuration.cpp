/*
 * Fills the record's configuration in two steps: the lines are read from the text file first, then
 * assigned to fields purely by their position. The second step touches no file, so it works on
 * lines from any source.
 */
#include "control/configuration.h"

#include "platform/numbers.h"
#include "platform/text_file.h"

ConfigurationLines readConfigurationLines(std::string_view fileName) {
  TextFile file;
  openForReading(file, fileName);
  ConfigurationLines lines;
  for (Text15& line : lines) line = readTextLine(file, configurationLineLength);
  closeFile(file);
  return lines;
}

TestConfig configurationFrom(const ConfigurationLines& lines) {
  TestConfig config;
  config.itemCount = ParseInteger(lines[0]).value;
  config.pauseCount = ParseInteger(lines[1]).value;
  config.itemFileName = lines[2];
  config.instructionFileName = lines[3];
  config.normsFileName = lines[4];
  return config;
}

void readConfiguration(TestRecord& record) {
  record.config = configurationFrom(readConfigurationLines(configurationFileName));
}
