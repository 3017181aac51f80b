/*
 * Formats finished norms as text in three forms: the fixed-width norms file, a CSV table and a
 * report to read. The functions return strings and leave the writing to their caller. Both reports
 * join the study's counts with the record of how the norms were built, matching the two by block
 * index, so both must keep the same block order.
 */
#include "norms_output.h"

#include <cstdio>

#include "platform/messages.h"
#include "record/norms_blocks.h"
#include "record/scale_labels.h"

namespace {

// The carriage return is spelled out, so the text has to be written in binary mode; text mode on
// Windows would add a second one.
constexpr std::string_view rowEnd = "\r\n";

std::string rightAligned(long long value, std::size_t width) {
  std::string text = std::to_string(value);
  // A value wider than the field is kept whole, which would push the rest of its row to the right.
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

std::string decimal(const std::optional<double>& value) {
  // A missing value leaves the cell empty, so it cannot be taken for a mean or deviation of 0.
  if (!value) return "";
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", *value);
  return text;
}

}  // namespace

std::string normsFileText(const std::array<NormsTable, normsBlocks>& blocks) {
  std::string text;
  // The full size is known beforehand, so the string need not grow while the rows are added.
  text.reserve(static_cast<std::size_t>(normsFileLines) * (normsRowWidth + rowEnd.size()));
  for (const NormsTable& block : blocks) {
    for (int raw = 0; raw <= maxRawScore; ++raw) {
      for (int scale = 1; scale <= primaryScales; ++scale) {
        // A row of the file is one raw score across the scales, while the table is indexed by
        // scale first.
        text += rightAligned(block[static_cast<std::size_t>(scale)][static_cast<std::size_t>(raw)],
                             normsFieldWidth);
      }
      text += rowEnd;
    }
  }
  return text;
}

std::string_view methodWord(NormsMethod method) {
  return method == NormsMethod::sten ? "sten" : "percentile";
}

std::string normsReportCsv(const StudyTally& tally, const NormsBuilt& built) {
  std::string csv = "block,gender,age_group,runs,source,method,scale,mean,sd\r\n";
  for (int block = 0; block < normsBlocks; ++block) {
    const BlockTally& counts = tally.blocks[static_cast<std::size_t>(block)];
    // For a block taken from the old file the method cell stays empty, but runs, mean and SD still
    // describe the study's own runs.
    const bool fromOld = built.fromOld[static_cast<std::size_t>(block)];
    for (int scale = 1; scale <= primaryScales; ++scale) {
      csv += std::to_string(block + 1) + ',' + (isWomenBlock(block) ? "woman" : "man") + ',' +
             std::to_string(ageGroupOfBlock(block)) + ',' + std::to_string(counts.runs) + ',' +
             (fromOld ? "from" : "study") + ',' +
             (fromOld ? std::string() : std::string(methodWord(built.method))) + ',' +
             std::string(scaleLabel(scale)) + ',' + decimal(meanOf(counts, scale)) + ',' +
             decimal(deviationOf(counts, scale)) + "\r\n";
    }
  }
  return csv;
}

std::string normsReportText(const StudyTally& tally, const NormsBuilt& built) {
  std::string text =
      filled(translated("Norms built by kvz-build-norms {1} with the method {2} "
                        "from {3} complete runs of these folders:"),
             {built.version, std::string(methodWord(built.method)), std::to_string(tally.runs)}) +
      '\n';
  for (const std::string& folder : built.folders) text += "  " + folder + '\n';
  for (const ItemFileOfRuns& items : tally.itemFiles) {
    // A dash stands in for the digest of a file that has none.
    text += filled(translated("Item file: {1} (SHA-256 {2})"),
                   {items.file, items.digest.empty() ? "-" : items.digest}) +
            '\n';
  }
  // The line appears as soon as either count is above 0, and then gives both, even if one is 0.
  if (tally.withoutBlock + tally.withoutScores > 0) {
    text += filled(translated("Left out: {1} runs whose gender or age group is not known, {2} "
                              "with a raw score outside 0 to 26."),
                   {std::to_string(tally.withoutBlock), std::to_string(tally.withoutScores)}) +
            '\n';
  }
  text += filled(translated("A block is built from at least {1} runs."),
                 {std::to_string(built.minimumGroup)}) +
          "\n\n";
  for (int block = 0; block < normsBlocks; ++block) {
    const long long runs = tally.blocks[static_cast<std::size_t>(block)].runs;
    // The count goes in twice: as a number to choose between the singular and plural wording, and
    // as text to fill the placeholder.
    const std::string count =
        filled(translatedCount("{1} run", "{1} runs", static_cast<unsigned long>(runs)),
               {std::to_string(runs)});
    text += "  " + normsBlockName(block) + ": " + count + ", " +
            (built.fromOld[static_cast<std::size_t>(block)]
                 ? filled(translated("taken from {1}"), {built.from})
                 : filled(translated("built ({1})"), {std::string(methodWord(built.method))})) +
            '\n';
  }
  text += '\n' +
          std::string(translated("The mean and SD of each block and scale are in the CSV "
                                 "report beside this one.")) +
          '\n';
  return text;
}
