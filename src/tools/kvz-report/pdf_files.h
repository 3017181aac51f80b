// The PDFs the browser prints, made the report's own with libqpdf: a page's PDF stamped with
// the run it shows (entries of its document information, which every PDF reader keeps and
// none shows as text), the parts of a long page joined into one PDF, and the stamp of a PDF
// that is already there read back.
#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

// Entries of a PDF's document information: a name (without the "/") and its text.
using PdfStamp = std::vector<std::pair<std::string, std::string>>;

// Writes the pages of `parts`, in order, into `pdf` with the stamp's entries added to its
// document information (the first part's title kept); "" on success, else why not.
std::string joinPdfs(const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& pdf, const PdfStamp& stamp);

// The values of the entries `names` in the PDF's document information, "" for those it lacks
// or when it cannot be read as a PDF.
std::vector<std::string> pdfStampOf(const std::filesystem::path& pdf,
                                    const std::vector<std::string>& names);
