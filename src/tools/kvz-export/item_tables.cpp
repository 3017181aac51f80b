/*
 * Builds the two tables of the item analysis and the Markdown codebook that explains them. Each
 * table is a list of columns, and each column carries a function that writes its cell from a row
 * source, a small struct of pointers into the statistics. itemAnalysisTables walks the item files
 * and passes one source per row to addRow. The statistics come in finished; apart from the answer
 * shares and the splitting of a group number into gender and age group, the values are only
 * formatted here. A figure that is missing becomes an empty cell, so a row keeps its width.
 */
#include "item_tables.h"

#include <charconv>
#include <functional>

#include "codebook.h"
#include "table_columns.h"

namespace {

// What an item_stats row is made of, and a scale_stats row.
struct ItemRowSource {
  // Borrowed from the vector given to itemAnalysisTables, which must stay unchanged while the rows
  // are added.
  const ItemFileStatistics* file;
  const ItemStatistics* item;
};
struct ScaleRowSource {
  const ItemFileStatistics* file;
  const ScaleStatistics* scale;
  // From 1 on, the groups run through the age groups of one gender, then those of the other; the
  // gender and age_group columns take the number apart again.
  int group;  // as scoreGroups says: 0 every run
};

// The empty braces stand where a column with coded values would list them; a decimal column has
// none.
Column numberColumn(std::string name, std::string label, std::string unit, std::string allowed,
                    std::string source) {
  return {std::move(name),    std::move(label), ColumnType::number, std::move(unit), {},
          std::move(allowed), std::move(source)};
}

// No value gives an empty cell and not 0, so that a figure that could not be computed is not read
// as a measured zero.
void addDecimal(TableRows& rows, const std::optional<double>& value) {
  rows.add(value ? decimalOf(*value) : std::string());
}

// The columns that say which item file a row is of.
template <typename Source>
std::vector<ColumnOf<Source>> itemFileColumns() {
  // Both tables begin with these three columns, so their rows can be matched by item file and item
  // count. Source may be any struct with a file pointer.
  return {
      {text("item_file_digest", "otisk souboru položek (SHA-256)",
            "řádek file deníku běhu, bez deníku soubor položek složky; běhy různých "
            "souborů položek se nikdy nesčítají"),
       [](TableRows& rows, const Source& source) { rows.add(source.file->digest); }},
      {text("item_file", "soubor položek", "jak ho jmenuje první běh s tímto otiskem"),
       [](TableRows& rows, const Source& source) { rows.add(source.file->itemFile); }},
      {integer("items", "počet položek běhů", "",
               "deník (start), jinak kvz.cfg; běhy jiného počtu položek mají řádky zvlášť"),
       [](TableRows& rows, const Source& source) { rows.addNumber(source.file->items); }},
  };
}

const std::string scaleSource =
    "škála, na kterou položka připisuje body (řádek 13 jejího záznamu, číslo mimo 0–28 je 0); "
    "položka škál T1–T11 kromě T4 se počítá i do X, jako sčítá kvz, a má proto řádek pro svou "
    "škálu i řádek pro X; 0 = položka nepatří k žádné škále (statistiky škály prázdné)";

TableOf<ItemRowSource> itemTable() {
  using Source = ItemRowSource;
  std::vector<ColumnOf<Source>> columns = itemFileColumns<Source>();
  // The order of the append calls is the order of the columns in the CSV and the codebook. The
  // lambda holds a reference to columns, so it may be used only before the list is moved into the
  // result.
  const auto append = [&](Column column, std::function<void(TableRows&, const Source&)> value) {
    columns.push_back({std::move(column), std::move(value)});
  };
  append(integer("item", "pořadí položky", "", "1 až počet položek"),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.item->item); });
  append(integer("scale", "škála", "", scaleSource, scaleValues()),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.item->scale); });
  append(integer("key", "klíčová odpověď", "", "řádek 14 záznamu položky"),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.item->key); });
  append(integer("runs", "počet dokončených běhů", "", "běhy tohoto souboru položek"),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.item->runs); });
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    // The answer itself is the index into answers, with nothing subtracted. The column functions
    // run long after the loop has ended, so they capture this copy by value.
    const auto at = static_cast<std::size_t>(answer);
    const std::string number = std::to_string(answer);
    append(integer("answer_" + number, "počet odpovědí " + number, "",
                   "deník; bez něj značka v souboru odpovědí, kde ji dává jen tato odpověď"),
           [at](TableRows& rows, const Source& s) { rows.addNumber(s.item->answers[at]); });
  }
  for (int answer = lowestAnswer; answer <= highestAnswer; ++answer) {
    const auto at = static_cast<std::size_t>(answer);
    const std::string number = std::to_string(answer);
    append(numberColumn("share_" + number, "podíl odpovědí " + number, "", "0 až 1",
                        "answer_" + number + " / počet běhů se známou odpovědí"),
           [at](TableRows& rows, const Source& s) {
             // Without a known answer there is nothing to divide by, and the share stays empty.
             // Otherwise 3 of 12 known answers give 0.25; the divisor is answersKnown, which can
             // differ from the number of runs in the runs column.
             if (s.item->answersKnown == 0) {
               rows.add("");
               return;
             }
             addDecimal(rows, static_cast<double>(s.item->answers[at]) /
                                  static_cast<double>(s.item->answersKnown));
           });
  }
  append(numberColumn("mean_score", "průměrný skór položky", "body", "0 až 3",
                      "body, které kvz za odpověď připíše na škálu položky (škála 2: 1 za klíč; "
                      "jinde 2 za klíč a 1 za prostřední odpověď 2), průměr přes běhy"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, s.item->meanScore); });
  append(numberColumn("corrected_r", "opravená korelace položky se škálou", "", "-1 až 1",
                      "Pearsonova korelace skóru položky se součtem ostatních položek škály (jako "
                      "r.drop v psych::alpha); prázdné, když skór položky nebo zbytku škály "
                      "nekolísá"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, s.item->correctedCorrelation); });
  append(numberColumn("alpha_if_deleted", "alfa škály bez položky", "", "",
                      "Cronbachova alfa ostatních položek škály (raw_alpha v alpha.drop "
                      "psych::alpha); prázdné pod dvěma zbylými položkami"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, s.item->alphaIfDeleted); });
  append(numberColumn("median_seconds", "medián času odpovědi", "s", "",
                      "čas položky v celých sekundách z deníku, medián přes běhy s deníkem "
                      "(u sudého počtu průměr dvou prostředních)"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, s.item->medianSeconds); });
  append(integer("timed_runs", "počet běhů s časem položky", "", "deník"),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.item->timedRuns); });
  return {"item_stats", "Rozbor položek (řádek na položku a její škálu)", std::move(columns)};
}

// Entry 0 covers every run, so the same columns serve the overall row and the group rows.
const ScoreDescription& groupOf(const ScaleRowSource& source) {
  return source.scale->groups[static_cast<std::size_t>(source.group)];
}

TableOf<ScaleRowSource> scaleTable() {
  using Source = ScaleRowSource;
  std::vector<ColumnOf<Source>> columns = itemFileColumns<Source>();
  const auto append = [&](Column column, std::function<void(TableRows&, const Source&)> value) {
    columns.push_back({std::move(column), std::move(value)});
  };
  append(integer("scale", "škála", "",
                 "škála s aspoň jednou položkou; X ze svých položek a "
                 "položek T1–T11 kromě T4",
                 scaleValues()),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.scale->scale); });
  // The group of the row: empty for every run, else one gender and age group.
  append(
      integer("gender", "pohlaví skupiny", "",
              "prázdné = všechny běhy; jinak běhy tohoto pohlaví a věkové skupiny", genderValues),
      [](TableRows& rows, const Source& s) {
        if (s.group == 0) return rows.add("");
        // Group 0 has been dealt with, so counting starts from zero after subtracting 1. If
        // ageGroupsPerGender were 5, groups 1 to 5 would give gender 2 and groups 6 to 10 gender
        // 1.
        rows.addNumber((s.group - 1) / ageGroupsPerGender == 0 ? 2 : 1);
      });
  append(integer("age_group", "věková skupina norem skupiny", "",
                 "prázdné = všechny běhy; hranice 19, 24, 33, 45 let jako v kvz", ageGroupValues()),
         [](TableRows& rows, const Source& s) {
           if (s.group == 0) return rows.add("");
           // The remainder restarts with each gender: with 5 age groups per gender, group 7 gives
           // 6 % 5 + 1 = 2. This must stay in step with the division in the gender column.
           rows.addNumber((s.group - 1) % ageGroupsPerGender + 1);
         });
  append(integer("runs", "počet běhů skupiny", "", "dokončené běhy"),
         [](TableRows& rows, const Source& s) { rows.addNumber(groupOf(s).runs); });
  append(integer("scale_items", "počet položek škály", "", "soubor položek"),
         [](TableRows& rows, const Source& s) { rows.addNumber(s.scale->items); });
  append(numberColumn("mean", "průměr skóru škály", "body", "",
                      "součet skórů položek škály (hrubý skór), průměr přes běhy skupiny"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, groupOf(s).mean); });
  append(numberColumn("sd", "směrodatná odchylka skóru škály", "body", "",
                      "výběrová (n − 1); prázdná pod dvěma běhy"),
         [](TableRows& rows, const Source& s) { addDecimal(rows, groupOf(s).sd); });
  // The alpha and its interval: of every run only.
  const auto ofAll = [](const std::optional<double> ScaleStatistics::*figure) {
    return [figure](TableRows& rows, const Source& s) {
      addDecimal(rows, s.group == 0 ? s.scale->*figure : std::nullopt);
    };
  };
  append(numberColumn("alpha", "Cronbachova alfa", "", "",
                      "raw_alpha psych::alpha ze skórů položek; jen v řádku všech běhů, prázdná "
                      "pod dvěma položkami nebo když součet škály nekolísá"),
         ofAll(&ScaleStatistics::alpha));
  append(numberColumn("alpha_lower", "dolní mez 95% intervalu alfy", "", "",
                      "Feldtův interval (psych::alpha.ci, feldt v psych::alpha)"),
         ofAll(&ScaleStatistics::alphaLower));
  append(numberColumn("alpha_upper", "horní mez 95% intervalu alfy", "", "",
                      "Feldtův interval (psych::alpha.ci, feldt v psych::alpha)"),
         ofAll(&ScaleStatistics::alphaUpper));
  return {"scale_stats", "Škály (řádek na škálu a soubor položek, pak na pohlaví a věk)",
          std::move(columns)};
}

}  // namespace

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// with a point whatever the locale, so 0.25 becomes "0.25". 32 characters are enough for any
// double in this form. No terminating zero is written, hence the string is made from the two ends.
std::string decimalOf(double value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string();
}

std::vector<Table> itemAnalysisTables(const std::vector<ItemFileStatistics>& files) {
  const TableOf<ItemRowSource> items = itemTable();
  const TableOf<ScaleRowSource> scales = scaleTable();
  // The headings come from the same column lists that fill the rows below, so a column added to a
  // list appears in both.
  Table itemStats = columnsOf(items);
  Table scaleStats = columnsOf(scales);
  for (const ItemFileStatistics& file : files) {
    for (const ItemStatistics& item : file.itemRows) addRow(itemStats.rows, items, {&file, &item});
    for (const ScaleStatistics& scale : file.scales) {
      for (int group = 0; group < scoreGroups; ++group) {
        // The row for every run is written even with no runs, while an empty gender and age group
        // gets none. A scale with runs only in groups 2 and 7 has three rows: 0, 2 and 7.
        if (group != 0 && scale.groups[static_cast<std::size_t>(group)].runs == 0) continue;
        addRow(scaleStats.rows, scales, ScaleRowSource{&file, &scale, group});
      }
    }
  }
  // writeItemAnalysis picks the tables by position, so this order is part of the contract.
  return {std::move(itemStats), std::move(scaleStats)};
}

// The introduction is fixed text, while the sections after it are made from the tables' own
// columns. A change to how the figures are computed or written has to be carried into the
// introduction by hand.
std::string itemCodebookMarkdown(const std::vector<Table>& tables) {
  const std::string introduction =
      "# Kodebook rozboru položek kvz\n\n"
      "`item_stats.csv` a `scale_stats.csv` počítá `kvz-export --items` znovu při každém "
      "spuštění z dokončených běhů složek. Tabulky jsou v UTF-8, oddělené čárkou, s "
      "uvozovkami podle RFC 4180, desetinná čísla s tečkou (`number`, nejkratší zápis, který "
      "se přečte zpět jako totéž číslo); prázdná hodnota znamená, že ji nelze zjistit.\n\n"
      "Běhy různých souborů položek (podle otisku `item_file_digest`) nebo různého počtu "
      "položek se nikdy nesčítají: každý má své řádky.\n\n"
      "Skór položky jsou body, které kvz za odpověď připíše na její škálu. Položka škál T1–T11 "
      "kromě T4 připisuje body i do X (kvz je do X sčítá), a má proto v `item_stats.csv` dva "
      "řádky: pro svou škálu a pro X; X má za položky své vlastní a položky těchto škál. "
      "Položka se škálou 0 (číslo mimo 0–28) nepatří k žádné škále.\n\n"
      "Alfa, opravená korelace a alfa bez položky jsou spočteny jako v R balíku psych "
      "(`psych::alpha`: `raw_alpha`, `r.drop`, `alpha.drop`), interval alfy jako jeho "
      "`feldt` (`psych::alpha.ci`, 95 %). Běh, u něhož nelze zjistit skór každé položky "
      "(bez deníku a bez značky), je vynechán.\n";
  return introduction + codebookSections(tables);
}
