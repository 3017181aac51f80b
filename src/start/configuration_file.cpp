#include "start/configuration_file.h"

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

Configuration configurationFrom(const ConfigurationLines& lines) {
  Configuration config;
  config.itemCount = parseInteger(lines[0]).value;
  config.pauseCount = parseInteger(lines[1]).value;
  config.itemFileName = lines[2];
  config.instructionFileName = lines[3];
  config.normsFileName = lines[4];
  return config;
}

void readConfiguration(RunRecord& record) {
  record.config = configurationFrom(readConfigurationLines(configurationFileName));
}
