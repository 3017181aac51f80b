#include "workbook.h"
#include "platform/messages.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>

#include "platform/codepage.h"
#include "tools/common/output_files.h"
#include "utc_time.h"
#include "whole_number.h"
#include "workbook_zip.h"

namespace {

// Column widths in characters: at least the header's, at most this.
constexpr double widestColumn = 60;
// Above about this many bytes of cells the zip needs its 64-bit extensions.
constexpr std::size_t zip64Threshold = std::size_t{1} << 31;
// What a cell adds to its text in the sheet's XML, about.
constexpr std::size_t cellOverhead = 24;
// The cell formats of styles.xml: the bold header, and a time's date cell (in UTC, which its
// format says, as a cell holds no zone).
constexpr std::string_view headerStyle = " s=\"1\"";
constexpr std::string_view timeStyle = " s=\"2\"";

constexpr std::string_view declaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
constexpr std::string_view mainNamespace =
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
constexpr std::string_view relationshipsNamespace =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr std::string_view packageRelationshipsNamespace =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// The letters of a column (0 is A, 26 is AA).
std::string columnLetters(std::size_t column) {
  std::string letters;
  for (std::size_t rest = column + 1; rest > 0; rest = (rest - 1) / 26) {
    letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
  }
  return letters;
}

void appendNumber(std::string& to, long long value) {
  char digits[24];
  const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
  to.append(digits, end);
}

// A fraction as printf's %.16G writes it: 16 significant digits, the least that any double's
// digits are read back by Excel as.
void appendNumber(std::string& to, double value) {
  char digits[32];
  const auto [end, error] =
      std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
  for (char* at = digits; at < end; ++at) {
    if (*at == 'e') *at = 'E';
  }
  to.append(digits, end);
}

// Text as XML character data (or an attribute's value, where quotes are escaped too): the
// markup characters as entities, the control characters that XML cannot hold as Excel's _xHHHH_.
void appendEscaped(std::string& to, std::string_view text, bool attribute = false) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte != '&' && byte != '<' && byte != '>' && (byte != '"' || !attribute) &&
        (byte >= 0x20 || byte == '\t' || byte == '\n' || byte == '\r')) {
      continue;
    }
    to.append(text.substr(plain, i - plain));
    plain = i + 1;
    switch (byte) {
      case '&':
        to.append("&amp;");
        break;
      case '<':
        to.append("&lt;");
        break;
      case '>':
        to.append("&gt;");
        break;
      case '"':
        to.append("&quot;");
        break;
      default: {
        constexpr char hex[] = "0123456789ABCDEF";
        to.append("_x00");
        to.push_back(hex[byte >> 4]);
        to.push_back(hex[byte & 0xF]);
        to.push_back('_');
      }
    }
  }
  to.append(text.substr(plain));
}

bool isSpace(char c) {
  return c == ' ' || (c >= '\t' && c <= '\r');
}

// The cell reference's letters and row number are written before each cell's attributes.
void beginCell(std::string& to, std::string_view letters, std::string_view row,
               std::string_view style) {
  to.append("<c r=\"");
  to.append(letters);
  to.append(row);
  to.push_back('"');
  to.append(style);
}

// A text cell, its text inline.
void appendTextCell(std::string& to, std::string_view letters, std::string_view row,
                    std::string_view style, std::string_view text) {
  beginCell(to, letters, row, style);
  to.append(isSpace(text.front()) || isSpace(text.back())
                ? " t=\"inlineStr\"><is><t xml:space=\"preserve\">"
                : " t=\"inlineStr\"><is><t>");
  // Only the text's own markup characters need escaping; a value is almost always plain.
  appendEscaped(to, text);
  to.append("</t></is></c>");
}

template <typename Number>
void appendNumberCell(std::string& to, std::string_view letters, std::string_view row,
                      std::string_view style, Number value) {
  beginCell(to, letters, row, style);
  to.append("><v>");
  appendNumber(to, value);
  to.append("</v></c>");
}

// A time as Excel's count of days since 1899-12-30, of its instant in UTC.
double excelDays(const UtcTime& time) {
  const double seconds =
      time.hour * 3600 + time.minute * 60 + time.second + time.millisecond / 1000.0;
  return static_cast<double>(daysSinceEpoch(time.year, time.month, time.day) + 25569) +
         seconds / 86400.0;
}

// A column's width as Excel keeps it: whole pixels of a 7-pixel digit and 5 of padding.
double storedWidth(double characters) {
  const auto pixels = static_cast<unsigned>(characters * 7 + 0.5) + 5;
  return static_cast<double>(static_cast<unsigned>(pixels / 7.0 * 256.0)) / 256.0;
}

// A sheet's name in a formula, quoted unless it is letters, digits and underscores.
std::string sheetReference(const std::string& name) {
  const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (plain) return name;
  std::string quoted = "'";
  for (char c : name) quoted += c == '\'' ? std::string("''") : std::string(1, c);
  return quoted + "'";
}

// What the XML of a sheet's rows needs of its columns.
struct SheetColumns {
  std::vector<std::string> letters;
  std::vector<ColumnType> types;
};

// Rows of a sheet on their way to be made into XML where they are deflated: their values one
// after another, and where each ends, a row's columns in turn.
struct RowBatch {
  std::size_t firstRow = 0;  // the sheet's row number of the first
  std::string values;
  std::vector<std::uint32_t> ends;
};

// The XML of the rows: a cell for each value that is not empty (a time as a date cell, a whole
// number of an integer or flag column as a number, anything else as a text), and no row where
// there is none.
void appendRowsXml(std::string& xml, const SheetColumns& columns, const RowBatch& batch) {
  const std::size_t width = columns.letters.size();
  const std::string_view values = batch.values;
  std::size_t value = 0;
  std::size_t at = 0;
  char rowDigits[24];
  for (std::size_t number = batch.firstRow; value < batch.ends.size(); ++number) {
    const auto end = std::to_chars(rowDigits, rowDigits + sizeof rowDigits, number).ptr;
    const std::string_view row(rowDigits, static_cast<std::size_t>(end - rowDigits));
    const std::size_t rowStart = xml.size();
    xml += "<row r=\"";
    xml += row;
    xml += "\">";
    bool any = false;
    for (std::size_t c = 0; c < width; ++c, ++value) {
      const std::string_view text = values.substr(at, batch.ends[value] - at);
      at = batch.ends[value];
      if (text.empty()) continue;
      any = true;
      if (columns.types[c] == ColumnType::time) {
        if (const std::optional<UtcTime> time = utcTimeOf(text)) {
          appendNumberCell(xml, columns.letters[c], row, timeStyle, excelDays(*time));
          continue;
        }
      } else if (columns.types[c] == ColumnType::integer || columns.types[c] == ColumnType::flag) {
        if (const std::optional<long long> whole = wholeNumber(text)) {
          appendNumberCell(xml, columns.letters[c], row, "", *whole);
          continue;
        }
      }
      appendTextCell(xml, columns.letters[c], row, "", text);
    }
    if (any) {
      xml += "</row>";
    } else {
      xml.resize(rowStart);
    }
  }
}

struct Sheet {
  std::string name;
  std::string lastColumn;    // letters; empty for a sheet with no columns
  std::size_t rows = 0;      // data rows, below the header
  std::size_t firstRow = 0;  // the table's row number of its first row, from 0 (a table goes
                             // on over more sheets)
};

// One sheet's XML: the layout, the header, then the table's `sheet.rows` rows from
// `sheet.firstRow`, whose ranges are `ranges`; "" on success, else why not, naming the
// workbook `file`.
std::string writeSheet(WorkbookZip& zip, const std::string& file, std::size_t index,
                       const Sheet& sheet, SpooledTable& table,
                       const std::vector<ColumnRange>& ranges) {
  const std::vector<Column>& columns = table.described().columns;
  zip.beginMember("xl/worksheets/sheet" + std::to_string(index + 1) + ".xml");
  std::string xml(declaration);
  xml += "<worksheet xmlns=\"" + std::string(mainNamespace) + "\" xmlns:r=\"" +
         std::string(relationshipsNamespace) + "\">";
  const std::string lastRow = std::to_string(sheet.rows + 1);
  const std::string range =
      columns.empty() ? std::string("A1") : "A1:" + sheet.lastColumn + lastRow;
  xml += "<dimension ref=\"" + range + "\"/>";
  xml += index == 0 ? "<sheetViews><sheetView tabSelected=\"1\" workbookViewId=\"0\">"
                    : "<sheetViews><sheetView workbookViewId=\"0\">";
  xml +=
      "<pane ySplit=\"1\" topLeftCell=\"A2\" activePane=\"bottomLeft\" state=\"frozen\"/>"
      "<selection pane=\"bottomLeft\"/></sheetView></sheetViews>"
      "<sheetFormatPr defaultRowHeight=\"15\"/>";
  if (!columns.empty()) {
    xml += "<cols>";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const std::size_t width = std::max(columns[c].name.size() + 2,  // room for the filter
                                         sheet.rows > 0 ? ranges[c].characters : 0);
      const std::string number = std::to_string(c + 1);
      xml += "<col min=\"" + number + "\" max=\"" + number + "\" width=\"";
      appendNumber(xml, storedWidth(std::min(widestColumn, static_cast<double>(width) + 1)));
      xml += "\" customWidth=\"1\"/>";
    }
    xml += "</cols>";
  }
  xml += "<sheetData>";
  auto layout = std::make_shared<SheetColumns>();
  for (std::size_t c = 0; c < columns.size(); ++c) {
    layout->letters.push_back(columnLetters(c));
    layout->types.push_back(columns[c].type);
  }
  const auto tooLong = [&] {
    return file + ": " + translated("a value exceeds Excel's limit of 32,767 characters in a cell");
  };
  if (!columns.empty()) {
    xml += "<row r=\"1\">";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      if (columns[c].name.empty()) continue;
      if (!fitsInACell(columns[c].name)) return tooLong();
      appendTextCell(xml, layout->letters[c], "1", headerStyle, columns[c].name);
    }
    xml += "</row>";
  }
  zip.add(std::move(xml));
  xml.clear();
  // The rows go a stretch at a time to the processors, each of which reads its stretch from the
  // spool, makes the XML and deflates it.
  for (std::size_t c = 0; c < columns.size() && sheet.rows > 0; ++c) {
    if (!ranges[c].fitsACell) return tooLong();
  }
  const std::size_t firstRow = sheet.firstRow;
  auto unread = std::make_shared<std::atomic<int>>(0);  // an error number, once a stretch is not
  for (const SpooledTable::Stretch& stretch : table.stretches()) {
    if (columns.empty() || stretch.firstRow < firstRow) continue;
    if (stretch.firstRow >= firstRow + sheet.rows) break;
    zip.addMade([layout, &table, stretch, firstRow, unread](std::string& xml) {
      RowBatch batch;
      batch.firstRow = stretch.firstRow - firstRow + 2;
      if (const int error = table.valuesOf(stretch, batch.values, batch.ends)) {
        *unread = error;
        return;
      }
      appendRowsXml(xml, *layout, batch);
    });
  }
  xml += "</sheetData>";
  if (!columns.empty()) xml += "<autoFilter ref=\"" + range + "\"/>";
  xml +=
      "<pageMargins left=\"0.7\" right=\"0.7\" top=\"0.75\" bottom=\"0.75\" header=\"0.3\" "
      "footer=\"0.3\"/></worksheet>";
  zip.add(std::move(xml));
  zip.endMember();
  if (const int error = *unread) return table.faultOf(error);
  return {};
}

// A small member, whole.
void writeMember(WorkbookZip& zip, const std::string& name, std::string text) {
  zip.beginMember(name);
  zip.add(std::move(text));
  zip.endMember();
}

// The parts around the sheets: the content types, the relationships, the workbook with its
// sheets and their filters' ranges, and the styles.
void writeFrame(WorkbookZip& zip, const std::vector<Sheet>& sheets) {
  const std::string worksheetType =
      "application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml";
  std::string types(declaration);
  types +=
      "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
      "<Default Extension=\"rels\" "
      "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
      "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
      "<Override PartName=\"/xl/styles.xml\" "
      "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
      "<Override PartName=\"/xl/workbook.xml\" "
      "ContentType=\"application/"
      "vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    types += "<Override PartName=\"/xl/worksheets/sheet" + std::to_string(i + 1) +
             ".xml\" ContentType=\"" + worksheetType + "\"/>";
  }
  types += "</Types>";
  writeMember(zip, "[Content_Types].xml", std::move(types));

  std::string packageRelations(declaration);
  packageRelations += "<Relationships xmlns=\"" + std::string(packageRelationshipsNamespace) +
                      "\"><Relationship Id=\"rId1\" Type=\"" + std::string(relationshipsNamespace) +
                      "/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
  writeMember(zip, "_rels/.rels", std::move(packageRelations));

  std::string relations(declaration);
  relations += "<Relationships xmlns=\"" + std::string(packageRelationshipsNamespace) + "\">";
  for (std::size_t i = 0; i <= sheets.size(); ++i) {
    const std::string id = "rId" + std::to_string(i + 1);
    relations +=
        i < sheets.size()
            ? "<Relationship Id=\"" + id + "\" Type=\"" + std::string(relationshipsNamespace) +
                  "/worksheet\" Target=\"worksheets/sheet" + std::to_string(i + 1) + ".xml\"/>"
            : "<Relationship Id=\"" + id + "\" Type=\"" + std::string(relationshipsNamespace) +
                  "/styles\" Target=\"styles.xml\"/>";
  }
  relations += "</Relationships>";
  writeMember(zip, "xl/_rels/workbook.xml.rels", std::move(relations));

  std::string workbook(declaration);
  workbook += "<workbook xmlns=\"" + std::string(mainNamespace) + "\" xmlns:r=\"" +
              std::string(relationshipsNamespace) +
              "\"><bookViews><workbookView xWindow=\"240\" yWindow=\"15\" "
              "windowWidth=\"16095\" windowHeight=\"9660\"/></bookViews><sheets>";
  std::string filters;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    const std::string number = std::to_string(i + 1);
    workbook += "<sheet name=\"";
    appendEscaped(workbook, sheets[i].name, true);
    workbook += "\" sheetId=\"" + number + "\" r:id=\"rId" + number + "\"/>";
    if (sheets[i].lastColumn.empty()) continue;
    filters += "<definedName name=\"_xlnm._FilterDatabase\" localSheetId=\"" + std::to_string(i) +
               "\" hidden=\"1\">";
    appendEscaped(filters, sheetReference(sheets[i].name) + "!$A$1:$" + sheets[i].lastColumn + "$" +
                               std::to_string(sheets[i].rows + 1));
    filters += "</definedName>";
  }
  workbook += "</sheets>";
  if (!filters.empty()) workbook += "<definedNames>" + filters + "</definedNames>";
  workbook += "<calcPr calcId=\"124519\" fullCalcOnLoad=\"1\"/></workbook>";
  writeMember(zip, "xl/workbook.xml", std::move(workbook));

  std::string styles(declaration);
  styles += "<styleSheet xmlns=\"" + std::string(mainNamespace) +
            "\"><numFmts count=\"1\"><numFmt numFmtId=\"164\" "
            "formatCode=\"yyyy-mm-dd hh:mm:ss.000 &quot;UTC&quot;\"/></numFmts>"
            "<fonts count=\"2\"><font><sz val=\"11\"/><name val=\"Calibri\"/><family "
            "val=\"2\"/></font><font><b/><sz val=\"11\"/><name val=\"Calibri\"/><family "
            "val=\"2\"/></font></fonts><fills count=\"2\"><fill><patternFill "
            "patternType=\"none\"/></fill><fill><patternFill "
            "patternType=\"gray125\"/></fill></fills><borders count=\"1\"><border><left/>"
            "<right/><top/><bottom/><diagonal/></border></borders><cellStyleXfs "
            "count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
            "</cellStyleXfs><cellXfs count=\"3\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\"/><xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" "
            "borderId=\"0\" xfId=\"0\" applyFont=\"1\"/><xf numFmtId=\"164\" fontId=\"0\" "
            "fillId=\"0\" borderId=\"0\" xfId=\"0\" applyNumberFormat=\"1\"/></cellXfs>"
            "<cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/>"
            "</cellStyles><dxfs count=\"0\"/><tableStyles count=\"0\" "
            "defaultTableStyle=\"TableStyleMedium9\" "
            "defaultPivotStyle=\"PivotStyleLight16\"/></styleSheet>";
  writeMember(zip, "xl/styles.xml", std::move(styles));
}

}  // namespace

std::string writeWorkbook(const std::vector<const Table*>& tables,
                          const std::filesystem::path& file, std::size_t rowsPerSheet) {
  rowsPerSheet = std::clamp<std::size_t>(rowsPerSheet, 1, sheetRowLimit);
  std::vector<std::unique_ptr<SpooledTable>> spooled;
  std::vector<SpooledTable*> sheets;
  for (const Table* table : tables) {
    spooled.push_back(std::make_unique<SpooledTable>(*table, file.parent_path(), rowsPerSheet));
    if (!spooled.back()->fault().empty()) return spooled.back()->fault();
    sheets.push_back(spooled.back().get());
  }
  return writeWorkbook(sheets, file);
}

std::string writeWorkbook(const std::vector<SpooledTable*>& tables,
                          const std::filesystem::path& file) {
  std::size_t bytes = 0;
  for (const SpooledTable* table : tables) {
    bytes += table->valueBytes() + table->valueCount() * cellOverhead;
  }
  // The sheets: a table of more rows than a sheet holds goes on over NAME_2, NAME_3 ...
  std::vector<Sheet> sheets;
  std::vector<std::size_t> sheetsOf;  // of each table
  for (const SpooledTable* table : tables) {
    const std::size_t rowsPerSheet =
        std::clamp<std::size_t>(table->rowsPerPart(), 1, sheetRowLimit);
    const std::size_t columns = table->described().columns.size();
    std::size_t first = 0;
    std::size_t part = 0;
    do {
      Sheet sheet;
      sheet.name = part == 0 ? table->described().name
                             : table->described().name + "_" + std::to_string(part + 1);
      sheet.lastColumn = columns == 0 ? std::string() : columnLetters(columns - 1);
      sheet.rows = std::min(table->size(), first + rowsPerSheet) - first;
      sheet.firstRow = first;
      for (const Sheet& other : sheets) {
        if (other.name == sheet.name) {
          return file.string() + ": " +
                 filled(translated("the sheet name {1} is already in use"), {sheet.name});
        }
      }
      sheets.push_back(sheet);
      first += sheet.rows;
      ++part;
    } while (first < table->size());
    sheetsOf.push_back(part);
  }

  const std::filesystem::path temporary = temporaryBeside(file);
  WorkbookZip zip(temporary.string(), file.string(), bytes > zip64Threshold);
  if (!zip.fault().empty()) {
    discardTemporary(temporary);
    return file.string() + ": " + translated("cannot be written");
  }
  writeFrame(zip, sheets);
  std::string fault;
  std::size_t index = 0;
  for (std::size_t t = 0; t < tables.size() && fault.empty(); ++t) {
    SpooledTable& table = *tables[t];
    table.rewind();
    const std::vector<ColumnRange> none(table.described().columns.size());
    for (std::size_t part = 0; part < sheetsOf[t] && fault.empty(); ++part, ++index) {
      fault = writeSheet(zip, file.string(), index, sheets[index], table,
                         sheets[index].rows > 0 ? table.partRanges(part) : none);
    }
  }
  if (fault.empty()) fault = zip.finish();
  for (const SpooledTable* table : tables) {
    if (fault.empty()) fault = table->fault();
  }
  if (!fault.empty()) {
    discardTemporary(temporary);
    return fault;
  }
  return putInPlace(temporary, file);
}
