#include "page_printing.h"
#include "platform/messages.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

#include "tools/common/output_files.h"

namespace {

// The browser's memory grows by about 0.6 MB with each row a document holds, and its time per
// page with the document's length: parts of this many rows keep it near 1 GB at any size
// (measured by scripts/bench-report).
constexpr std::size_t defaultRowsPerPart = 500;

// A private folder beside `pdf`, removed with all in it when the printing is done.
struct PrivateFolder {
  std::filesystem::path path;
  explicit PrivateFolder(const std::filesystem::path& beside) : path(privateFolderBeside(beside)) {}
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
};

// Joins the printed parts (stamped) into the private folder and moves the whole into place.
std::string joinIntoPlace(const std::vector<std::filesystem::path>& parts, const PdfStamp& stamp,
                          const std::filesystem::path& folder, const std::filesystem::path& pdf) {
  const std::filesystem::path joined = folder / pdf.filename();
  if (std::string fault = joinPdfs(parts, joined, stamp); !fault.empty()) return fault;
  return moveIntoPlace(joined, pdf);
}

}  // namespace

std::size_t studyRowsPerPart() {
  const char* given = std::getenv("KVZ_REPORT_PRINT_ROWS");
  if (given == nullptr) return defaultRowsPerPart;
  std::size_t rows = 0;
  const std::string_view text(given);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), rows);
  return error == std::errc() && end == text.data() + text.size() && rows > 0 ? rows
                                                                              : defaultRowsPerPart;
}

std::string printJob(BrowserPrinting& printing, const PrintJob& job) {
  const PrivateFolder folder(job.pdf);
  if (folder.path.empty()) return translated("cannot be written");
  const std::filesystem::path printed = folder.path / "printed.pdf";
  if (std::string fault = printPage(printing, job.page.string(), printed.string(), job.rows);
      !fault.empty()) {
    return fault;
  }
  return joinIntoPlace({printed}, job.stamp, folder.path, job.pdf);
}

void writeStudyPageEnd(std::ostream& out, const StudyTally& tally, SpoolFile& unfinishedRows,
                       const StudyPageOptions& options) {
  out << studyPageMiddle(tally, options);
  unfinishedRows.copyTo(out);
  out << tally.unfinishedRows << studyPageTail(tally, options);
}

std::string printStudyInParts(BrowserPrinting& printing, const StudyTally& tally, SpoolFile& rows,
                              SpoolFile& unfinishedRows, const std::vector<std::uint64_t>& partEnds,
                              const StudyPageOptions& options, const std::filesystem::path& pdf) {
  const PrivateFolder folder(pdf);
  if (folder.path.empty()) return translated("cannot be written");
  const std::size_t rowsPerPart = studyRowsPerPart();
  std::vector<std::filesystem::path> printed;
  for (std::size_t part = 0; part < partEnds.size(); ++part) {
    const std::string name = "part-" + std::to_string(part + 1);
    const std::filesystem::path page = folder.path / (name + ".html");
    {
      std::ofstream out(page, std::ios::binary | std::ios::trunc);
      out << (part == 0 ? studyPageHead(tally, options) : studyPagePartHead(options));
      rows.copyTo(out, part == 0 ? 0 : partEnds[part - 1], partEnds[part]);
      // The page's tail (what follows the runs table: the unfinished runs) closes the last
      // part only.
      if (part + 1 == partEnds.size()) {
        writeStudyPageEnd(out, tally, unfinishedRows, options);
      } else {
        out << studyPagePartTail();
      }
      out.close();
      for (const SpoolFile* spool : {&rows, &unfinishedRows}) {
        if (!spool->fault().empty()) return spool->fault();
      }
      if (!out) return page.string() + ": " + translated("cannot be written");
    }
    const std::filesystem::path partPdf = folder.path / (name + ".pdf");
    const std::size_t partRows =
        std::min(rowsPerPart, tally.runs - std::min(tally.runs, part * rowsPerPart));
    if (std::string fault = printPage(printing, page.string(), partPdf.string(), partRows);
        !fault.empty()) {
      return fault;
    }
    std::error_code ignored;
    std::filesystem::remove(page, ignored);
    printed.push_back(partPdf);
  }
  return joinIntoPlace(printed, {}, folder.path, pdf);
}
