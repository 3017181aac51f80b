/*
 * Streams a study into three CSV files under temporary names and puts them in place at the end.
 * The constructor opens the files and queues their headers; addRuns makes the rows of a batch,
 * replaces names by pseudonyms if asked, and appends the text to each file's pending buffer. Along
 * the way it gathers the largest item count and the column widths, which finish needs to cut
 * runs.csv and to write the SPSS loader. finish comes once, after the last addRuns, as it closes
 * the streams.
 */
#include "csv_export.h"
#include "platform/messages.h"

#include <algorithm>
#include <system_error>

#include "codebook.h"
#include "csv_table.h"
#include "item_columns.h"
#include "tools/common/output_files.h"

namespace {

// Text is written to the files in pieces of about this size.
constexpr std::size_t writeSize = std::size_t{1} << 20;

}  // namespace

CsvExport::CsvExport(const std::filesystem::path& folder, const ExportOptions& options,
                     const Pseudonyms* pseudonyms)
    : folder_(folder), options_(options), pseudonyms_(pseudonyms) {
  if (const std::string fault = prepareExportFolder(folder_); !fault.empty()) {
    throw ExportFileError(fault);
  }
  // An empty Study gives the tables' columns without rows. batchTables_ is copied before the
  // pseudonyms change described_, so the batches are filled under the columns exportTables gave,
  // while headers, codebook and loaders use the changed ones.
  described_ = exportTables(Study{}, options_);
  batchTables_ = described_;
  if (pseudonyms_ != nullptr) {
    for (Table& table : described_) pseudonyms_->applyToColumns(table);
  }
  widths_.resize(described_.size());
  for (std::size_t i = 0; i < tableCount; ++i) {
    TableFile& file = files_[i];
    file.name = described_[i].name + ".csv";
    file.temporary = temporaryBeside(folder_ / file.name);
    file.stream.open(file.temporary, std::ios::binary | std::ios::trunc);
    if (!file.stream)
      throw ExportFileError((folder_ / file.name).string() + ": " +
                            translated("cannot be written"));
    file.pending = csvHeader(described_[i]);
  }
}

CsvExport::~CsvExport() {
  if (finished_) return;
  for (TableFile& file : files_) {
    file.stream.close();
    discardTemporary(file.temporary);
  }
}

void CsvExport::write(TableFile& file, bool all) {
  // Small batches gather in pending until it holds 1048576 bytes; with all set, whatever is left
  // is written.
  if (!all && file.pending.size() < writeSize) return;
  file.stream.write(file.pending.data(), static_cast<std::streamsize>(file.pending.size()));
  if (!file.stream)
    throw ExportFileError((folder_ / file.name).string() + ": " + translated("cannot be written"));
  file.pending.clear();
}

void CsvExport::addRuns(const Study& batch) {
  // The batch's rows, in tables kept from batch to batch for the room they have grown.
  for (Table& table : batchTables_) table.rows.clear();
  addExportRows(batchTables_, batch, options_);
  items_ = std::max(items_, itemColumnsOf(batch));
  const RunPseudonyms runs = pseudonyms_ != nullptr ? pseudonyms_->runsOf(batch) : RunPseudonyms();
  for (std::size_t i = 0; i < tableCount; ++i) {
    // Pseudonyms go in before the widths are measured and the text is made, so that both see the
    // values that reach the file.
    if (pseudonyms_ != nullptr) pseudonyms_->applyToRows(batchTables_[i], runs);
    widenColumns(widths_[i], batchTables_[i].rows);
    appendCsvRows(files_[i].pending, batchTables_[i].rows, described_[i].columns);
    write(files_[i], false);
  }
}

// runs.csv was written with every item column, before the largest item count was known: it
// is copied without the columns beyond it, a piece at a time.
void CsvExport::cutItemColumns() {
  // Fields kept up to but not including last are dropped, counted from 0. If the item columns
  // began at 20 with 100 slots and the largest run had 75 items, fields 95 to 119 would go. When
  // the slots are all used, nothing is copied.
  const std::size_t first = firstItemColumn(described_[0]);
  const std::size_t kept = first + static_cast<std::size_t>(items_);
  const std::size_t last = first + static_cast<std::size_t>(itemColumnSlots);
  if (kept == last) return;
  TableFile& file = files_[0];
  const std::filesystem::path cut = temporaryBeside(folder_ / file.name);
  const std::string fault = (folder_ / file.name).string() + ": " + translated("cannot be written");
  bool copied = false;
  {
    std::ifstream in(file.temporary, std::ios::binary);
    std::ofstream out(cut, std::ios::binary | std::ios::trunc);
    std::string piece(writeSize, '\0');
    std::string text;
    CsvCutState state;
    while (in && out) {
      // The read that meets the end of the file also sets the fail bit, but its gcount() bytes are
      // still cut and written before the loop ends. state is carried from piece to piece, as a
      // field may lie across two of them.
      in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
      text.clear();
      cutCsvFields(std::string_view(piece).substr(0, static_cast<std::size_t>(in.gcount())), kept,
                   last, state, text);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    // eof tells the end of the file from a read that broke off, and flush brings out a write error
    // still waiting in the buffer.
    copied = in.eof() && out.flush();
  }
  if (!copied) {
    discardTemporary(cut);
    throw ExportFileError(fault);
  }
  // The cut copy is the table from now on.
  discardTemporary(file.temporary);
  file.temporary = cut;
  keepItemColumns(described_[0], items_);
  // A table with no rows has no widths yet.
  if (widths_[0].size() >= last) {
    // The widths lose the same range as the columns did, so that an index still means the same
    // column in both.
    widths_[0].erase(widths_[0].begin() + static_cast<std::ptrdiff_t>(kept),
                     widths_[0].begin() + static_cast<std::ptrdiff_t>(last));
  }
}

void CsvExport::finish() {
  for (TableFile& file : files_) {
    write(file, true);
    // Closing writes out what the stream still buffers, so a full disk may show only here.
    // cutItemColumns reads the runs file through a stream of its own and needs it complete.
    file.stream.close();
    if (!file.stream)
      throw ExportFileError((folder_ / file.name).string() + ": " +
                            translated("cannot be written"));
  }
  cutItemColumns();
  const std::string folderName = std::filesystem::weakly_canonical(folder_).string();
  // These texts are made after the cut, when described_ and widths_ no longer hold the dropped
  // item columns.
  const std::vector<std::pair<std::string, std::string>> written = {
      {"codebook.csv", codebookCsv(described_)},
      {"codebook.md", codebookMarkdown(described_)},
      {"read_kvz.R", rLoader(described_, folderName)},
      {"kvz.sps", spssSyntax(described_, widths_, folderName)}};
  for (const auto& [name, bytes] : written) {
    if (const std::string fault = writeExportFile(folder_, name, bytes); !fault.empty()) {
      throw ExportFileError(fault);
    }
  }
  for (TableFile& file : files_) {
    if (const std::string fault = putInPlace(file.temporary, folder_ / file.name); !fault.empty()) {
      throw ExportFileError(fault);
    }
  }
  // Set only after the last file is in place: after an exception before this point the destructor
  // still removes the temporary files.
  finished_ = true;
}
