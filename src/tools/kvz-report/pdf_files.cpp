/*
 * Joins PDFs into one file and reads entries of a PDF's document information back, both through
 * the /Info dictionary of the trailer. What the first function writes under a stamp name, the
 * second finds under the same name, the slash being added on both sides. Exceptions end here: a
 * failed join returns the exception's text, a failed read leaves empty values.
 */
#include "pdf_files.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <exception>
#include <memory>

std::string joinPdfs(const std::vector<std::filesystem::path>& parts,
                     const std::filesystem::path& pdf, const PdfStamp& stamp) {
  try {
    // Each part stays open until the whole is written: its pages' contents are copied then.
    std::vector<std::unique_ptr<QPDF>> opened;
    // Declared after the opened parts, so it is destroyed before the sources its pages came from.
    QPDF joined;
    joined.emptyPDF();
    QPDFPageDocumentHelper pages(joined);
    for (const std::filesystem::path& part : parts) {
      auto& source = opened.emplace_back(std::make_unique<QPDF>());
      source->setSuppressWarnings(true);
      source->processFile(part.c_str());
      for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*source).getAllPages()) {
        // False appends the page at the end, which keeps the order of the parts.
        pages.addPage(page, false);
      }
    }
    // Text entries are copied as new strings, so the joined file refers to no object of the first
    // part; entries that are not strings are dropped.
    QPDFObjectHandle information = QPDFObjectHandle::newDictionary();
    if (!opened.empty()) {
      QPDFObjectHandle first = opened.front()->getTrailer().getKey("/Info");
      if (first.isDictionary()) {
        for (const std::string& key : first.getKeys()) {
          QPDFObjectHandle value = first.getKey(key);
          if (value.isString())
            information.replaceKey(key, QPDFObjectHandle::newUnicodeString(value.getUTF8Value()));
        }
      }
    }
    // Set after the copied entries, so a stamp entry replaces one of the same name.
    for (const auto& [name, text] : stamp) {
      information.replaceKey("/" + name, QPDFObjectHandle::newUnicodeString(text));
    }
    joined.getTrailer().replaceKey("/Info", joined.makeIndirectObject(information));
    QPDFWriter writer(joined, pdf.c_str());
    writer.setStaticID(false);
    writer.write();
  } catch (const std::exception& fault) {
    return fault.what();
  }
  return {};
}

std::vector<std::string> pdfStampOf(const std::filesystem::path& pdf,
                                    const std::vector<std::string>& names) {
  // Sized before anything can fail, so the result has one value per name, in the order asked, even
  // when reading throws.
  std::vector<std::string> values(names.size());
  try {
    QPDF document;
    document.setSuppressWarnings(true);
    document.processFile(pdf.c_str());
    QPDFObjectHandle information = document.getTrailer().getKey("/Info");
    if (!information.isDictionary()) return values;
    for (std::size_t i = 0; i < names.size(); ++i) {
      QPDFObjectHandle value = information.getKey("/" + names[i]);
      if (value.isString()) values[i] = value.getUTF8Value();
    }
  } catch (const std::exception&) {
  }
  return values;
}
