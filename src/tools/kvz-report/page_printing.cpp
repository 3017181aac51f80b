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

// The end of a part of the study that another part follows: the runs table closed.
constexpr std::string_view partEnd = "</tbody>\n</table>\n</body>\n</html>\n";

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
                              SpoolFile& unfinishedRows, const StudyParts& parts,
                              const StudyPageOptions& options, const std::filesystem::path& pdf) {
  const PrivateFolder folder(pdf);
  if (folder.path.empty()) return translated("cannot be written");
  rows.rewind();
  std::vector<std::filesystem::path> printed;
  std::uint64_t done = 0;
  std::string piece(std::size_t{1} << 20, '\0');
  for (std::size_t part = 0; part < parts.ends.size(); ++part) {
    const std::string name = "part-" + std::to_string(part + 1);
    const std::filesystem::path page = folder.path / (name + ".html");
    {
      std::ofstream out(page, std::ios::binary | std::ios::trunc);
      out << (part == 0 ? studyPageHead(tally, options) : studyPagePartHead(options));
      while (done < parts.ends[part]) {
        const std::size_t wanted = static_cast<std::size_t>(
            std::min<std::uint64_t>(piece.size(), parts.ends[part] - done));
        const std::size_t count = rows.read(piece.data(), wanted);
        if (count == 0) break;
        out.write(piece.data(), static_cast<std::streamsize>(count));
        done += count;
      }
      // The page's tail (what follows the runs table: the unfinished runs) closes the last
      // part only.
      if (part + 1 == parts.ends.size()) {
        writeStudyPageEnd(out, tally, unfinishedRows, options);
      } else {
        out << partEnd;
      }
      out.close();
      for (const SpoolFile* spool : {&rows, &unfinishedRows}) {
        if (!spool->fault().empty()) return spool->fault();
      }
      if (!out) return page.string() + ": " + translated("cannot be written");
    }
    const std::filesystem::path partPdf = folder.path / (name + ".pdf");
    if (std::string fault = printPage(printing, page.string(), partPdf.string(), parts.rows[part]);
        !fault.empty()) {
      return fault;
    }
    std::error_code ignored;
    std::filesystem::remove(page, ignored);
    printed.push_back(partPdf);
  }
  return joinIntoPlace(printed, {}, folder.path, pdf);
}
