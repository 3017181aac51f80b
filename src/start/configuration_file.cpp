/*
 * Turns the five lines of the configuration into the run's settings and a digest of the lines that
 * must not change. Reading, converting and digesting are separate steps, so text from another
 * reader passes through the same rules.
 */
#include "start/configuration_file.h"

#include "platform/digest.h"
#include "platform/numbers.h"
#include "platform/text_file.h"

ConfigurationLines configurationLinesOf(TextReader& reader) {
  ConfigurationLines lines;
  for (Text15& line : lines) line = readTextLine(reader, configurationLineLength);
  return lines;
}

ConfigurationLines readConfigurationLines(std::string_view fileName) {
  TextFile file;
  openForReading(file, fileName);
  const ConfigurationLines lines = configurationLinesOf(readerOf(file));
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

// The LF after each line keeps "1", "23" apart from "12", "3". Four lines of at most 15 characters
// and their LFs make at most 64, well within Text255.
Digest configurationDigestOf(const ConfigurationLines& lines) {
  Text255 read;
  for (int line = 0; line < configurationDigestLines; ++line) {
    read.append(lines[static_cast<std::size_t>(line)]);
    read.append('\n');
  }
  return digestOf(read);
}

void readConfiguration(RunRecord& record) {
  // Read once, so the settings and the digest describe the same text.
  const ConfigurationLines lines = readConfigurationLines(configurationFileName);
  record.config = configurationFrom(lines);
  record.journal.configurationDigest = configurationDigestOf(lines);
}
