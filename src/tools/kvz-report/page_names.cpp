#include "page_names.h"

#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {

constexpr std::string_view runIdMeta = "kvz-run-id";
constexpr std::string_view filesDigestMeta = "kvz-files-digest";
constexpr const char* runIdEntry = "KvzRunId";
constexpr const char* filesDigestEntry = "KvzFilesDigest";
// The head of a page that is read for its run: the meta lines come right after <head>.
constexpr std::size_t headBytesRead = 4096;
// The hexadecimal digits of the identity a name's suffix takes, at first.
constexpr std::size_t suffixDigits = 8;

std::string metaLine(std::string_view name, const std::string& value) {
  return "<meta name=\"" + std::string(name) + "\" content=\"" + value + "\">\n";
}

// The content of the meta line `name` in the head, "" without one.
std::string metaValue(const std::string& head, std::string_view name) {
  const std::string start = "<meta name=\"" + std::string(name) + "\" content=\"";
  const std::size_t at = head.find(start);
  if (at == std::string::npos) return {};
  const std::size_t begin = at + start.size();
  const std::size_t end = head.find('"', begin);
  if (end == std::string::npos) return {};
  return head.substr(begin, end - begin);
}

bool isKnown(const PageIdentity& identity) {
  return !identity.runId.empty() || !identity.filesDigest.empty();
}

}  // namespace

PageIdentity pageIdentityOf(const StudyRun& run, const PseudonymKey* key) {
  if (key == nullptr) return {run.runId, run.filesDigest};
  return {run.runId.empty() ? std::string() : key->digestOf(run.runId),
          run.filesDigest.empty() ? std::string() : key->digestOf(run.filesDigest)};
}

bool sameRun(const PageIdentity& one, const PageIdentity& other) {
  // Two runs of their own ids are two runs even where their result files are alike.
  if (!one.runId.empty() && !other.runId.empty()) return one.runId == other.runId;
  return !one.filesDigest.empty() && one.filesDigest == other.filesDigest;
}

std::string withIdentity(std::string page, const PageIdentity& identity) {
  const std::string lines =
      metaLine(runIdMeta, identity.runId) + metaLine(filesDigestMeta, identity.filesDigest);
  const std::size_t head = page.find("<head>\n");
  if (head != std::string::npos) page.insert(head + std::string_view("<head>\n").size(), lines);
  return page;
}

PdfStamp pdfStampOf(const PageIdentity& identity) {
  return {{runIdEntry, identity.runId}, {filesDigestEntry, identity.filesDigest}};
}

PageIdentity identityOfHtml(const std::filesystem::path& page) {
  std::ifstream in(page, std::ios::binary);
  std::string head(headBytesRead, '\0');
  in.read(head.data(), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<std::size_t>(in.gcount()));
  return {metaValue(head, runIdMeta), metaValue(head, filesDigestMeta)};
}

PageIdentity identityOfPdf(const std::filesystem::path& pdf) {
  const std::vector<std::string> values = pdfStampOf(pdf, {runIdEntry, filesDigestEntry});
  return {values[0], values[1]};
}

NameHolder holderOf(const std::filesystem::path& folder, const std::string& stem,
                    const PageIdentity& identity) {
  bool any = false;
  for (const char* extension : {".html", ".pdf"}) {
    const std::filesystem::path file = folder / (stem + extension);
    std::error_code error;
    if (!std::filesystem::exists(std::filesystem::symlink_status(file, error))) continue;
    any = true;
    const PageIdentity there =
        std::string_view(extension) == ".html" ? identityOfHtml(file) : identityOfPdf(file);
    // A file that carries no run (of an older report, or put there by hand) is nobody's to
    // replace.
    if (!isKnown(there) || !sameRun(there, identity)) return NameHolder::anotherRun;
  }
  return any ? NameHolder::thisRun : NameHolder::nobody;
}

std::string pageStemFor(const std::string& plain, const PageIdentity& identity,
                        const std::filesystem::path& folder, std::set<std::string>& taken) {
  const std::string& own = identity.runId.empty() ? identity.filesDigest : identity.runId;
  std::vector<std::string> candidates = {plain};
  for (std::size_t digits = suffixDigits; digits < own.size(); digits *= 2) {
    candidates.push_back(plain + "." + own.substr(0, digits));
  }
  if (!own.empty()) candidates.push_back(plain + "." + own);
  // Where the run's pages are already, they stay; else the first name nobody holds (each name
  // asked about once: a PDF there is read to tell). A name given in this call is another run's.
  std::vector<NameHolder> holders;
  for (const std::string& candidate : candidates) {
    holders.push_back(taken.count(candidate) != 0 ? NameHolder::anotherRun
                                                  : holderOf(folder, candidate, identity));
    if (holders.back() == NameHolder::thisRun) {
      taken.insert(candidate);
      return candidate;
    }
  }
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (holders[i] == NameHolder::nobody) {
      taken.insert(candidates[i]);
      return candidates[i];
    }
  }
  // Every name is held by another run's page (or given in this call): the run's whole identity
  // with a number.
  for (int number = 2;; ++number) {
    const std::string candidate = plain + "." + own + "." + std::to_string(number);
    if (taken.count(candidate) == 0 &&
        holderOf(folder, candidate, identity) != NameHolder::anotherRun) {
      taken.insert(candidate);
      return candidate;
    }
  }
}
