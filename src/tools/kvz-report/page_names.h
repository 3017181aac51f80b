// Which run a page shows, carried in the page itself, and the names pages take by it: a page
// is named after its answer file as people file it, and takes a short suffix of its run's
// identity only where that name holds (or, in the same call, goes to) another run's page, so
// that no page is ever replaced by another run's.
//
//   const PageIdentity identity = pageIdentityOf(run, key ? &*key : nullptr);
//   const std::string stem = pageStemFor("NovJan.s-1", identity, output, taken);
//   write(output / (stem + ".html"), withIdentity(runPage(run, options), identity));
#pragma once

#include <filesystem>
#include <set>
#include <string>

#include "pdf_files.h"
#include "study/pseudonym_key.h"
#include "study/study_runs.h"

// A run as its pages carry it: the run id of its journal ("" without one) and the digest of
// its answer-file name and result files, which a copy of the run keeps; under pseudonyms both
// keyed, so that a page names no identity the key's holder could not.
struct PageIdentity {
  std::string runId, filesDigest;
};

PageIdentity pageIdentityOf(const StudyRun& run, const PseudonymKey* key);

// Whether two pages show the same run: the same run id where both have one, else the same
// files.
bool sameRun(const PageIdentity& one, const PageIdentity& other);

// The page with its run carried in its head (<meta name="kvz-run-id"> and
// <meta name="kvz-files-digest">).
std::string withIdentity(std::string page, const PageIdentity& identity);

// The PDF's stamp of the run, and the run an HTML page or a PDF that is there carries (empty
// when it carries none, or cannot be read).
PdfStamp pdfStampOf(const PageIdentity& identity);
PageIdentity identityOfHtml(const std::filesystem::path& page);
PageIdentity identityOfPdf(const std::filesystem::path& pdf);

// Who has the name STEM (.html and .pdf) in the folder.
enum class NameHolder { nobody, thisRun, anotherRun };
NameHolder holderOf(const std::filesystem::path& folder, const std::string& stem,
                    const PageIdentity& identity);

// The stem the run's pages take in `folder`: `plain` where its pages are there already or
// nobody holds it, else `plain` and a suffix of the run's identity; `taken` holds the stems
// given in this call, and gets this one.
std::string pageStemFor(const std::string& plain, const PageIdentity& identity,
                        const std::filesystem::path& folder, std::set<std::string>& taken);
