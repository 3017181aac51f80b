#include "control/configuration.h"

#include "platform/numbers.h"
#include "platform/text_file.h"

void readConfiguration(TestRecord& record) {
  constexpr int lineCount = 5;
  constexpr int lineLength = 15;
  TextFile file;
  openForReading(file, configurationFileName);
  std::array<Text15, lineCount> lines;
  for (Text15& line : lines) line = readTextLine(file, lineLength);
  closeFile(file);

  TestConfig& config = record.config;
  config.itemCount = ParseInteger(lines[0]).value;
  config.pauseCount = ParseInteger(lines[1]).value;
  config.itemFileName = lines[2];
  config.instructionFileName = lines[3];
  config.normsFileName = lines[4];
}
