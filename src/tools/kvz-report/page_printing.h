// The PDFs of a call, all printed by one browser start: each page printed into a private folder
// beside its PDF, stamped with its run and renamed into place; the study's page in parts of a
// bounded number of table rows (the first with the summary), which the browser lays out in
// bounded memory, joined into one PDF.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "browser_print.h"
#include "pdf_files.h"
#include "study_page.h"
#include "tools/common/spool_file.h"

// The study's runs table printed at most this many rows to a part, unless the environment's
// KVZ_REPORT_PRINT_ROWS says otherwise (a positive number).
std::size_t studyRowsPerPart();

// A page's PDF to print.
struct PrintJob {
  std::filesystem::path page, pdf;  // absolute
  PdfStamp stamp;
  std::size_t rows = 0;  // the table rows of the page, for the likely cause of a failure
};

// Prints the page into its PDF, put in place only when whole; "" on success, else the reason.
std::string printJob(BrowserPrinting& printing, const PrintJob& job);

// The study page after its runs table's last row: the unfinished runs (their rows spooled,
// then those still in the tally) and the page's end.
void writeStudyPageEnd(std::ostream& out, const StudyTally& tally, SpoolFile& unfinishedRows,
                       const StudyPageOptions& options);

// Prints the study (its tally, its rows and unfinished rows spooled whole) into `pdf` in its parts,
// joined: part by part the rows up to its end in `partEnds` (byte offsets in the rows' spool, the
// last one its end), studyRowsPerPart() rows to a part; "" on success, else the reason.
std::string printStudyInParts(BrowserPrinting& printing, const StudyTally& tally, SpoolFile& rows,
                              SpoolFile& unfinishedRows, const std::vector<std::uint64_t>& partEnds,
                              const StudyPageOptions& options, const std::filesystem::path& pdf);
