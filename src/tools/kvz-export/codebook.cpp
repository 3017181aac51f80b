/*
 * Describes the columns of a list of tables in two shapes. codebookTable makes one row of each
 * column; codebookCsv turns that table into CSV text, and the workbook and the database take it as
 * a table. codebookMarkdown puts a Czech introduction before codebookSections, which writes a
 * heading and a Markdown table for each table. Both shapes take their value texts from
 * allowedValues, so they agree. Only names, titles and columns are read, so tables without rows
 * will do.
 */
#include "codebook.h"

#include "csv_table.h"

std::string allowedValues(const Column& column) {
  std::string text;
  for (const ValueLabel& value : column.values) {
    if (!text.empty()) text += "; ";
    text += value.value + " = " + value.label;
  }
  // The allowed values in words follow the labelled ones: 1 = muž, 2 = žena and the words x give
  // "1 = muž; 2 = žena; x". Without labelled values there is no separator in front.
  if (!column.allowed.empty()) text += (text.empty() ? "" : "; ") + column.allowed;
  return text;
}

namespace {

// A Markdown table cell: the bar and line ends would end the cell.
std::string cell(const std::string& text) {
  std::string escaped;
  // Going byte by byte is enough in UTF-8, as no byte of a multi-byte character equals a bar, CR
  // or LF. A CR LF pair becomes two spaces.
  for (char c : text) {
    if (c == '|') {
      escaped += "\\|";
    } else if (c == '\n' || c == '\r') {
      escaped += ' ';
    } else {
      escaped += c;
    }
  }
  return escaped;
}

}  // namespace

Table codebookTable(const std::vector<Table>& tables, const std::string& suffix) {
  std::vector<Column> columns;
  // The rows below give their values in this order. DatabaseExport makes its codebook table from
  // these names and updates it with the first two, table and column, as the key, so a new name or
  // order here reaches the database too.
  for (const char* name : {"table", "column", "label", "type", "unit", "values", "source"}) {
    columns.push_back({name, "", ColumnType::text, "", {}, "", ""});
  }
  Table codebook =
      tableWith("codebook", "Kodebook (jeden řádek na sloupec tabulky)", std::move(columns));
  for (const Table& table : tables) {
    for (const Column& column : table.columns) {
      codebook.rows.addRow({table.name + suffix, column.name, column.label, typeName(column.type),
                            column.unit, allowedValues(column), column.source});
    }
  }
  return codebook;
}

std::string codebookCsv(const std::vector<Table>& tables) {
  // The codebook's columns are of type text, so a label that begins with = or - takes the
  // apostrophe here like any other text.
  return csvText(codebookTable(tables, ".csv"));
}

std::string codebookMarkdown(const std::vector<Table>& tables) {
  // The paragraph on the apostrophe lists by hand the characters that takesApostrophe tests, so
  // the two must change together. The last line end here and the one that begins each section make
  // the blank line before a heading.
  std::string text =
      "# Kodebook exportu kvz\n\n"
      "Tabulky jsou v UTF-8, oddělené čárkou, s uvozovkami podle RFC 4180 a s jedním řádkem "
      "záhlaví. Prázdná hodnota znamená, že ji nelze zjistit (většinou chybí deník běhu). "
      "Soubory výsledků kvz jsou v kódování Kamenických; export je převádí do UTF-8. "
      "Načtení: v R `source(\"read_kvz.R\")`, v SPSS nebo PSPP `kvz.sps`, v LibreOffice "
      "otevřít CSV a v dialogu importu zvolit znakovou sadu UTF-8 a oddělovač čárku.\n\n"
      "Typy: `text`, `integer` (celé číslo), `flag` (0 = ne, 1 = ano), `datetime` (okamžik: "
      "v CSV a SQLite text ISO 8601 s posunem od UTC, v PostgreSQL `timestamptz`, v souborech "
      ".sav a .dta a v sešitu .xlsx datum a čas v UTC, v R (`read_kvz.R`) `POSIXct` v UTC, v "
      "SPSS (`kvz.sps`) proměnná DATETIME v UTC).\n\n"
      "Identita běhu: `identity` je id běhu z deníku (32 šestnáctkových číslic), bez deníku "
      "`files_digest`; kopie běhu (jiná složka, jiná stanice) je týž běh, `station`, `folder` "
      "a `run` jsou místo, kde byl nalezen (v databázi jeho první místo, všechna v "
      "`run_places`).\n\n"
      "Pseudonymy (`--pseudonymize`, stejné pravidlo v kvz-report): stanice, cesta ke složce "
      "a název souboru odpovědí jsou nahrazeny pseudonymy (pseudonym běhu z jeho identity), "
      "otisky klíčovanými otisky; kód, jméno, zadané datum a příkaz k dokončení jsou prázdné, "
      "stejně jako každý absolutní čas (začátek, konec, čas každé klávesy, poslední řádek "
      "deníku nedokončeného běhu, první nalezení místa). Relativní časy (milisekundy od "
      "zobrazení položky, sekundy položek a škál), věk, pohlaví a odpovědi zůstávají.\n\n"
      "Apostrof v CSV: text, který začíná znakem `=`, `+`, `-`, `@`, `'`, tabulátorem nebo "
      "návratem vozíku (CR), má v souborech CSV před sebou apostrof navíc, aby ho tabulkový "
      "procesor ukázal jako text a nevzal za vzorec. `read_kvz.R` a `kvz.sps` apostrof "
      "odeberou a dají text přesně; databáze, soubory .sav a .dta a sešit .xlsx mají text bez "
      "apostrofu. Týká se to jen sloupců typu `text`, u každé tabulky vyjmenovaných.\n";
  return text + codebookSections(tables);
}

std::string codebookSections(const std::vector<Table>& tables) {
  std::string text;
  for (const Table& table : tables) {
    text += "\n## " + table.name + ".csv: " + table.title + "\n\n";
    // Collects the names of the text columns, the first without a comma before it; a table that
    // has none gets no sentence about the apostrophe.
    std::string marked;
    for (const Column& column : table.columns) {
      if (mayTakeApostrophe(column)) marked += (marked.empty() ? "`" : ", `") + column.name + "`";
    }
    if (!marked.empty())
      text += "Sloupce, jejichž text může mít v CSV apostrof navíc: " + marked + ".\n\n";
    text += "| sloupec | popis | typ | jednotka | hodnoty | zdroj |\n";
    text += "|---|---|---|---|---|---|\n";
    for (const Column& column : table.columns) {
      text += "| `" + column.name + "` | " + cell(column.label) + " | " + typeName(column.type) +
              " | " + cell(column.unit) + " | " + cell(allowedValues(column)) + " | " +
              cell(column.source) + " |\n";
    }
  }
  return text;
}
