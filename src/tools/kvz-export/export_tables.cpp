/*
 * Turns a read study into tables of runs, answers, unfinished runs, scores and key events,
 * together with the texts that describe each column. A table is defined once as a list of columns,
 * each paired with the function that reads its value from a source struct; columnsOf takes the
 * descriptions from that list and addRow the values, so heading and cell cannot drift apart. For
 * each row the add...Rows functions build a source struct that points into the study. The options
 * shape the tables too, so the columns and the rows of one table have to be made with the same
 * options.
 */
#include "export_tables.h"

#include <functional>

#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "record/norms_layout.h"
#include "record/result_file_name.h"
#include "record/run_record.h"
#include "record/run_standing.h"
#include "record/scale_labels.h"
#include "study/recomputation.h"
#include "study/study_folder.h"
#include "table_columns.h"

namespace {

// The standings of an unfinished run, from the one table of them; a failure with its code.
std::vector<ValueLabel> unfinishedStandingLabels() {
  std::vector<ValueLabel> labels;
  // A complete run belongs to the runs table, so its standing is left out of the values an
  // unfinished run can have.
  for (const RunStandingEntry& entry : runStandings) {
    if (entry.standing == RunStanding::complete) continue;
    std::string word(entry.word);
    // CODE stands in the label for the code that follows the word in an actual value, so this
    // label describes a pattern and not one fixed text.
    if (entry.standing == RunStanding::failed) word += " CODE";
    labels.push_back({word, std::string(entry.czechMeaning)});
  }
  return labels;
}

const std::vector<ValueLabel> flagValues = {{"0", "ne"}, {"1", "ano"}};
// Here no is 2 and not 0, so the biologist column is an integer with these labels and not a flag.
const std::vector<ValueLabel> biologistValues = {{"1", "ano"}, {"2", "ne"}};
// The boundary belongs to the slow class: 699 s is class 1, 700 s is class 2. The class itself is
// read from the run, these labels only explain it.
const std::vector<ValueLabel> speedValues = {{"1", "rychlý (celkový čas pod 700 s)"},
                                             {"2", "pomalý (celkový čas 700 s a více)"}};
const std::vector<ValueLabel> markValues = {
    {"0", "žádný bod: ani klíčová, ani střední odpověď (u škály B každá jiná než klíčová)"},
    {"1", "střední odpověď 2 (nevím), která není klíčová"},
    {"2", "klíčová odpověď"}};
const std::vector<ValueLabel> answerValues = {{"1", "ano"}, {"2", "nevím"}, {"3", "ne"}};

// A scale's label as a part of a column's name: lower-case, as every name of every output is,
// so that no database needs its names quoted (norm_q4, not "norm_Q4").
std::string columnWordOf(int scale) {
  std::string word(scaleLabel(scale));
  for (char& c : word) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return word;
}

// Starts with a blank because it is appended to a source text, which therefore has to end with its
// own full stop.
const std::string journalOnly = " Prázdné bez deníku.";

// Every flag column gets the same two labels, 0 and 1, from here. The values are given by position
// in the order of Column's members, so a member put between them would shift the rest.
Column flag(std::string name, std::string label, std::string source) {
  return {std::move(name),  std::move(label), ColumnType::flag, "", flagValues, "",
          std::move(source)};
}
// The column with its closed set of values marked as ordered.
Column ordinal(Column column) {
  // The column is taken by value and handed back, so the call can wrap integer(...) where the
  // column is defined. Age group, speed class and the marks are ordered this way; the key and the
  // answer, though also numbered 1 to 3, are not.
  column.ordered = true;
  return column;
}
// The long text is the same for every time column, because the form of a moment depends on the
// output and not on the column: some outputs keep the offset from UTC, others give the time in
// UTC.
Column time(std::string name, std::string label, std::string source) {
  return {std::move(name),
          std::move(label),
          ColumnType::time,
          "",
          {},
          "okamžik: v CSV a SQLite ISO 8601 s posunem od UTC (2026-12-23T09:15:02.431+01:00), "
          "v PostgreSQL timestamptz, v .sav, .dta, .xlsx, R a SPSS datum a čas v UTC",
          std::move(source)};
}

// The columns that say which run a row belongs to, from the source's station, folder and run.
template <typename Source>
std::vector<ColumnOf<Source>> identityColumns() {
  // Source needs no more than members named station, folder and run, which all five source structs
  // here have. Each table begins with these three columns in this order; the database export
  // relies on them to find the run of a row and puts the run's number in their place.
  return {{text("station", "stanice (počítač)",
                "název počítače, na kterém běžel export, nebo volba --station"),
           [](TableRows& rows, const Source& s) { rows.add(s.station); }},
          {text("folder", "složka běhu", "absolutní cesta ke složce běhu (odkazy rozřešené)"),
           [](TableRows& rows, const Source& s) { rows.add(s.folder); }},
          {text("run", "název souboru odpovědí", "název souboru .s% běhu, např. AbcFgh.s%1"),
           [](TableRows& rows, const Source& s) { rows.add(s.run); }}};
}

// The text as one word of a shell command: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& text) {
  // An empty text counts as not plain, because unquoted it would vanish from the command instead
  // of being an empty word; it comes out as ''.
  bool plain = !text.empty();
  // Read as unsigned char so that the bytes of UTF-8 letters compare as 0x80 and above; they stay
  // unquoted, as does the % of an answer file name such as AbcFgh.s%1.
  for (unsigned char c : text) {
    const bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
        std::string_view("._/%+-,:=@").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  // A quote cannot be escaped inside single quotes, so each one closes the quoted part, adds an
  // escaped quote and opens the next part: a'b becomes 'a'\''b'.
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The run's norm scores with the second norms file, where its gender and age group are known.
std::array<std::optional<int>, maxScale + 1> secondNormScores(const StudyRun& run,
                                                              const SecondNorms& norms) {
  // Stays empty until the very end, so each early return gives a row without any second norm
  // score, never a row with some of them.
  std::array<std::optional<int>, maxScale + 1> scores{};
  const std::optional<int> block = normsBlockFor(run.gender, run.ageGroup);
  if (!block) return scores;
  std::array<int, maxScale + 1> raw{};
  for (int scale = 1; scale <= primaryScales; ++scale) {
    // One missing raw score among the primary scales leaves out all second norm scores of the run,
    // since the conversion takes the whole array and would read a missing score as 0.
    if (!run.rawScores[scale]) return scores;
    raw[scale] = *run.rawScores[scale];
  }
  // Scales above primaryScales keep raw 0 here and are not copied out below, so their second score
  // stays empty.
  const auto converted = normScoresWith(norms.blocks[static_cast<std::size_t>(*block)], raw);
  for (int scale = 1; scale <= primaryScales; ++scale) scores[scale] = converted[scale];
  return scores;
}

// The name and the digest go into the column's source text, so a table tells which norms file its
// second scores were made with, even when two files share a name.
std::string secondNormsSource(const SecondNorms& norms) {
  return "přepočteno z hrubého skóru se souborem norem " + norms.name + " (SHA-256 " +
         norms.digest + "), blok podle pohlaví a věkové skupiny";
}

// A run as the runs table's columns read it: the run, and its norm scores with the second
// norms file, made once for the row.
struct RunSource {
  // Views and a reference into the options and the study: a source must not outlive either, which
  // is why one is built for each row and dropped after it.
  std::string_view station, folder, run;
  const StudyRun& of;
  std::array<std::optional<int>, maxScale + 1> second{};
};

// Defines the columns of the runs table; the order of the value calls below is the order of the
// columns. The columns of databaseRunColumns are not among them, because they describe the state
// of a database and not the run, and emptyTables appends them.
TableOf<RunSource> runsTable(const ExportOptions& options) {
  TableOf<RunSource> table{"runs", "Dokončené běhy (jeden řádek na běh)",
                           identityColumns<RunSource>()};
  auto& columns = table.columns;
  // Each call adds one column with its reader. A reader has to add exactly one value for every
  // run, an empty one where nothing is known, or the cells after it would slip under the wrong
  // headings.
  const auto value = [&](Column column, std::function<void(TableRows&, const RunSource&)> get) {
    columns.push_back({std::move(column), std::move(get)});
  };
  // identityOf is also what storedRunOf uses, so the column and the stored run agree on who a run
  // is. The value is written plain here; the keyed form that the text mentions is not made in this
  // function.
  value(text("identity", "identita běhu",
             "deník (formátu 2): id běhu ze řádku start, 32 šestnáctkových číslic náhodných "
             "bitů; bez deníku (nebo s deníkem formátu 1 či poškozeným) files_digest. Kopie "
             "běhu má touž identitu; s pseudonymy HMAC-SHA-256 klíčem souboru klíče"),
        [](TableRows& rows, const RunSource& s) { rows.add(identityOf(s.of)); });
  value(text("files_digest", "otisk souborů výsledků běhu",
             "SHA-256 názvu souboru odpovědí a čtyř souborů výsledků (.s%, .v%, .h%, .c%), "
             "každý za svou délkou; kopie běhu bez deníku má týž; s pseudonymy HMAC-SHA-256 "
             "klíčem souboru klíče"),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.filesDigest); });
  value(text("code", "kód respondenta", "soubor hrubých skórů (.v%), hodnota 29 (kód za 28 skóry)"),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.code); });
  value(text("name", "jméno (příjmení a jméno, nejvýše 30 znaků)",
             "deník: odpovědi surname a first-name; bez deníku soubor odpovědí "
             "(.s%), pozice 206 (prázdné, když ji přepsala položka 206)"),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.name); });
  // The number is the run's parsed gender, while gender_text below keeps what was written, so a
  // text that gave no number can still be looked up.
  value(integer("gender", "pohlaví", "", "text pohlaví (viz gender_text) přečtený jako číslo",
                genderValues),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.gender); });
  value(text("gender_text", "pohlaví, jak bylo napsáno",
             "soubor hrubých skórů (.v%), hodnota 31; od 207 položek (známka "
             "položky 207 ji přepíše) deník, bez něj konec názvu souborů"),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.genderText); });
  value(integer("age", "věk", "roky",
                "soubor hrubých skórů (.v%), hodnota 32 (text věku) přečtená jako "
                "číslo; od 208 položek (známka položky 208 ji přepíše) deník, bez "
                "něj prázdné"),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.age); });
  // The group is taken from the run and not worked out here. secondNormScores picks the block of
  // the second norms by the same group and gender, so a run without a group has no norm2 values
  // either.
  value(
      ordinal(integer("age_group", "věková skupina norem", "",
                      "odvozeno z věku jako v kvz (hranice 19, 24, 33, 45 let)", ageGroupValues())),
      [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.ageGroup); });
  value(
      integer("biologist", "biolog nebo student biologie", "", "soubor odpovědí (.s%), hodnota 213",
              biologistValues, "číslo, jak ho kvz přečetlo z odpovědi"),
      [](TableRows& rows, const RunSource& s) { rows.add(s.of.biologist); });
  value(text("date", "datum, jak bylo napsáno",
             "deník: odpověď date; bez deníku soubor odpovědí (.s%), pozice 209 "
             "(prázdné, když ji přepsala položka 209)"),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.date); });
  value(time("started", "začátek běhu", "deník: čas prvního řádku (start)." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.started); });
  value(time("ended", "konec běhu", "deník: čas posledního řádku (complete)." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.add(s.of.ended); });
  value(integer("items", "počet položek", "",
                "deník: pole items řádku start; bez deníku řádek 1 kvz.cfg složky"),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.items); });
  value(integer("total_seconds", "celkový upravený čas škál 1–16", "s",
                "soubor odpovědí (.s%), poslední hodnota"),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.totalSeconds); });
  value(ordinal(integer("speed_class", "třída rychlosti", "", "soubor odpovědí (.s%), hodnota 214",
                        speedValues)),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.speedClass); });
  // The readers are kept in the table after the loop has ended, so each captures its scale by
  // value; a reference would point to a variable that is gone.
  for (int scale = 1; scale <= maxScale; ++scale) {
    value(integer("raw_" + columnWordOf(scale), "hrubý skór " + std::string(scaleLabel(scale)),
                  "body", "soubor hrubých skórů (.v%), hodnota " + std::to_string(scale)),
          [scale](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.rawScores[scale]); });
  }
  // Norm scores exist for the primary scales only, so this loop ends earlier than those for raw
  // scores and seconds.
  for (int scale = 1; scale <= primaryScales; ++scale) {
    value(integer("norm_" + columnWordOf(scale), "normovaný skór " + std::string(scaleLabel(scale)),
                  "", "soubor normovaných skórů (.h%), hodnota " + std::to_string(scale)),
          [scale](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.normScores[scale]); });
  }
  // These columns exist only with a second norms file. addRunsRows fills RunSource::second under
  // the same condition, so the two have to change together; without the file the runs table is
  // narrower, not filled with blanks.
  if (options.norms != nullptr) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      value(integer(
                "norm2_" + columnWordOf(scale),
                "normovaný skór " + std::string(scaleLabel(scale)) + " podle druhého souboru norem",
                "", secondNormsSource(*options.norms)),
            [scale](TableRows& rows, const RunSource& s) { rows.addNumber(s.second[scale]); });
    }
  }
  for (int scale = 1; scale <= maxScale; ++scale) {
    value(
        integer("sec_" + columnWordOf(scale),
                "čas odpovědí škály " + std::string(scaleLabel(scale)), "s",
                "časový soubor (.c%), hodnota " + std::to_string(scale) +
                    " (dvě nejpomalejší odpovědi běhu v něm nahradil průměrný čas)"),
        [scale](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.scaleSeconds[scale]); });
  }
  // Slots from fullNameSlot on can hold the respondent's data instead of a mark, so the columns
  // end just before it. By the source texts the name sits at position 206, which makes item_205
  // the last one; marks of later items are found in the answers table.
  for (int slot = 1; slot < fullNameSlot; ++slot) {
    value(ordinal(integer("item_" + std::to_string(slot), "známka položky " + std::to_string(slot),
                          "",
                          "soubor odpovědí (.s%), pozice " + std::to_string(slot) +
                              "; prázdné nad počtem položek běhu",
                          markValues)),
          [slot](TableRows& rows, const RunSource& s) { rows.add(s.of.marks[slot]); });
  }
  value(integer("fast_items", "počet příliš rychlých odpovědí", "položky",
                "deník: položky s časem 0 s nebo s odpovědí do 300 ms od zobrazení." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.fastItems); });
  value(integer("longest_same_key", "nejdelší řada stejné odpovědi", "položky",
                "deník: přijaté klávesy v pořadí položek." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.longestSameKey); });
  value(integer("refused_keys_total", "počet odmítnutých kláves", "klávesy",
                "deník: řádky key s refused (rozšířená klávesa se počítá jednou)." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.refusedKeysTotal); });
  // A comparison has three outcomes, as in recomputed_mismatch below: 1 for a difference, 0 for
  // agreement, empty when there was nothing to compare with. An empty value must not be read as
  // agreement.
  value(flag("items_mismatch", "počet položek jiný než v kvz.cfg",
             "deník (items řádku start) proti řádku 1 kvz.cfg složky; prázdné bez "
             "deníku nebo bez kvz.cfg"),
        [](TableRows& rows, const RunSource& s) { rows.addFlag(s.of.itemsMismatch); });
  value(flag("recomputed_mismatch", "přepočtené skóry nesouhlasí",
             "hrubé skóry přepočtené ze známek (nebo odpovědí deníku) a škál a klíčů "
             "souboru položek, normované skóry ze souboru norem, s deníkem i časy "
             "škál; 1 = některá hodnota souborů výsledků nesouhlasí (podrobnosti "
             "jako varování na standardním chybovém výstupu); prázdné, když chybí "
             "soubor položek i deník, a u běhů s 206 až 210 položkami bez deníku (známky "
             "položek 206 a dalších přepisují pozice údajů respondenta v souboru odpovědí, "
             "takže se z něj skóry nepřepočítávají)"),
        [](TableRows& rows, const RunSource& s) { rows.addFlag(s.of.recomputedMismatch); });
  // Shows how far the items reach into the respondent's slots: a run of 208 items has 3, for the
  // slots 206, 207 and 208, and a run of up to 205 items has 0.
  value(
      integer("respondent_slots_overwritten", "přepsané pozice údajů respondenta", "pozice",
              "počet položek nad 205 (0–5): položky 206–210 zapisují své známky do pozic jména, "
              "pohlaví, věku, data a kódu v souboru odpovědí; tyto údaje se pak berou z ostatních "
              "souborů a z deníku",
              {}, "0–5"),
      [](TableRows& rows, const RunSource& s) { rows.addNumber(s.of.respondentSlotsOverwritten); });
  value(flag("resumed", "běh pokračoval po přerušení (kvz --resume)",
             "deník: řádek resume." + journalOnly),
        [](TableRows& rows, const RunSource& s) { rows.addFlag(s.of.resumed); });
  value(flag("journal_damaged", "deník běhu je poškozený",
             "1 = deník běhu má řádek, který nelze přečíst (varování na standardním chybovém "
             "výstupu uvádí soubor a řádek); běh je přečten ze souborů výsledků a sloupce, "
             "které jsou jen v deníku, jsou prázdné"),
        [](TableRows& rows, const RunSource& s) {
          rows.addFlag(std::optional<bool>(s.of.journalDamaged));
        });
  return table;
}

// The definition is built once and used for all runs of the batch, since making its hundreds of
// columns for every row would be wasteful. An empty study adds no row.
void addRunsRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  const TableOf<RunSource> table = runsTable(options);
  for (const StudyRun& run : study.runs) {
    RunSource source{options.station, run.folder, run.run, run};
    // Computed here once for the row, because each norm2 column reads one scale of it and would
    // otherwise convert all scales again.
    if (options.norms != nullptr) source.second = secondNormScores(run, *options.norms);
    addRow(rows, table, source);
  }
}

// An item of a run as the answers table's columns read it, with its last refused keys.
struct ItemSource {
  std::string_view station, folder, run;
  // A reference into the run's itemRecords, whereas refused is a text of its own, because it is
  // put together for the row and exists nowhere in the study.
  const ItemRecordOfRun& item;
  std::string refused;  // the codes of the last four refused keys, by a blank
};

// Takes no options, so the answers table has the same columns in every export, with or without a
// second norms file.
TableOf<ItemSource> answersTable() {
  TableOf<ItemSource> table{"answers", "Odpovědi (jeden řádek na položku běhu)",
                            identityColumns<ItemSource>()};
  auto& columns = table.columns;
  const auto value = [&](Column column, std::function<void(TableRows&, const ItemSource&)> get) {
    columns.push_back({std::move(column), std::move(get)});
  };
  value(integer("item", "číslo položky", "", "pořadí položky v běhu", {}, "1–210"),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.item); });
  value(integer("scale", "škála položky", "",
                "soubor položek, řádek 13 záznamu položky; bez něj deník (shown)", scaleValues()),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.scale); });
  // Labelled with the same values as the answer column, so that the two can be compared directly;
  // the mark says how the answer scored against this key.
  value(integer("key", "klíčová odpověď", "",
                "soubor položek, řádek 14 záznamu položky; bez něj deník (shown)", answerValues),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.key); });
  value(ordinal(integer("mark", "známka", "",
                        "soubor odpovědí (.s%), pozice položky; u položek 206–210 známka, "
                        "jak ji kvz zapisuje, přepočtená z odpovědi deníku. Klíč 1: odpověď "
                        "1 = 2, 2 = 1, 3 = 0; klíč 2: 2 = 2, jinak 0; klíč 3: 3 = 2, 2 = 1, "
                        "1 = 0; škála B (2): klíčová = 2, jinak 0",
                        markValues)),
        [](TableRows& rows, const ItemSource& s) { rows.add(s.item.mark); });
  value(integer("answer", "stisknutá odpověď", "",
                "deník: přijatá klávesa (řádek key, accepted)." + journalOnly, answerValues),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.answer); });
  // Whole seconds as the result files count them, while ms below is measured from the display of
  // the item; the two come from different fields of the journal and need not round to each other.
  value(integer("seconds", "čas položky", "s",
                "deník: pole item_seconds přijaté klávesy (celé sekundy, jak je "
                "počítají soubory výsledků)." +
                    journalOnly),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.seconds); });
  value(integer("ms", "čas položky", "ms",
                "deník: milisekundy od zobrazení položky do přijaté klávesy." + journalOnly),
        [](TableRows& rows, const ItemSource& s) { rows.addNumber(s.item.milliseconds); });
  value(text("refused_keys", "poslední odmítnuté klávesy",
             "deník: kódy posledních čtyř odmítnutých kláves položky, oddělené "
             "mezerou (rozšířená klávesa jako 0+kód)." +
                 journalOnly),
        [](TableRows& rows, const ItemSource& s) { rows.add(s.refused); });
  return table;
}

// Adds one row for each item record, in the order the run holds them; a run without item records
// adds none.
void addAnswersRows(TableRows& rows, const Study& study, const std::string& station) {
  const TableOf<ItemSource> table = answersTable();
  for (const StudyRun& run : study.runs) {
    for (const ItemRecordOfRun& item : run.itemRecords) {
      ItemSource source{station, run.folder, run.run, item, {}};
      // Never more than there are, so the subtraction in the loop cannot fall below zero.
      const std::size_t shown = std::min<std::size_t>(item.refusedKeys.size(), 4);
      // Starts at the first of the last four and keeps their order: with six refused keys shown is
      // 4 and the loop takes indexes 2 to 5, with two keys it takes 0 and 1, with none it does not
      // run and the cell stays empty.
      for (std::size_t i = item.refusedKeys.size() - shown; i < item.refusedKeys.size(); ++i) {
        // The blank goes before every code but the first, so the text neither starts nor ends with
        // one.
        if (!source.refused.empty()) source.refused += ' ';
        source.refused += item.refusedKeys[i];
      }
      addRow(rows, table, source);
    }
  }
}

// An unfinished run as the unfinished table's columns read it.
struct UnfinishedSource {
  std::string_view station, folder, run;
  const UnfinishedRun& of;
};

// Defines the columns of the unfinished table. The last one is a command ready to paste into a
// shell, put together from the row's own folder and run name.
TableOf<UnfinishedSource> unfinishedTable() {
  TableOf<UnfinishedSource> table{"unfinished",
                                  "Nedokončené běhy (rezervace a deníky bez dokončeného běhu)",
                                  identityColumns<UnfinishedSource>()};
  auto& columns = table.columns;
  const auto value = [&](Column column,
                         std::function<void(TableRows&, const UnfinishedSource&)> get) {
    columns.push_back({std::move(column), std::move(get)});
  };
  value(text("name", "jméno", "deník: odpovědi surname a first-name"),
        [](TableRows& rows, const UnfinishedSource& s) { rows.add(s.of.name); });
  value(integer("items_answered", "zodpovězené položky", "položky",
                "deník: položky 1 až N s přijatou klávesou." + journalOnly),
        [](TableRows& rows, const UnfinishedSource& s) { rows.addNumber(s.of.itemsAnswered); });
  value(integer("items", "počet položek", "",
                "deník: items řádku start; bez deníku řádek 1 kvz.cfg složky"),
        [](TableRows& rows, const UnfinishedSource& s) { rows.addNumber(s.of.items); });
  value(time("last_event", "čas posledního řádku deníku",
             "deník: čas posledního řádku." + journalOnly),
        [](TableRows& rows, const UnfinishedSource& s) { rows.add(s.of.lastEvent); });
  // Spelled out member by member because this text column has a list of values, taken from the
  // table of standings, so a standing added there gets its label here too.
  value({"ended", "jak běh skončil", ColumnType::text, "", unfinishedStandingLabels(), "",
         "deník: poslední řádek (failed, broken-off), jeho zámek nebo řádek void"},
        [](TableRows& rows, const UnfinishedSource& s) { rows.add(s.of.ended); });
  value(text("resume", "příkaz, který běh dokončí",
             "cd SLOŽKA && kvz --resume BĚH; prázdné bez deníku a u běžícího běhu; "
             "\"registration incomplete\", když deník nemá celou registraci, \"void\" u běhu "
             "vyřazeného příkazem kvz --void (takový běh kvz --resume odmítne)"),
        [](TableRows& rows, const UnfinishedSource& s) {
          // A placeholder has no journal to go on from, a running run goes on already; a run
          // that kvz --resume refuses says why instead.
          if (s.of.standing == RunStanding::placeholder || s.of.standing == RunStanding::running) {
            // Tested before resumeRefused, so a placeholder or a running run stays empty even if
            // it also carries a reason. The empty cell has to be added all the same, to keep the
            // row complete.
            rows.add("");
          } else if (!s.of.resumeRefused.empty()) {
            rows.add(s.of.resumeRefused);
          } else {
            // Both words are quoted on their own when they need it: folder /data/my lab and run
            // AbcFgh.s%1 give cd '/data/my lab' && kvz --resume AbcFgh.s%1. With && nothing is
            // resumed when the folder cannot be entered.
            rows.add("cd " + shellWord(s.of.folder) + " && kvz --resume " + shellWord(s.of.run));
          }
        });
  return table;
}

void addUnfinishedRows(TableRows& rows, const Study& study, const std::string& station) {
  const TableOf<UnfinishedSource> table = unfinishedTable();
  for (const UnfinishedRun& run : study.unfinished) {
    // The source is a temporary that lives until addRow returns, which is long enough because the
    // cells are read during the call.
    addRow(rows, table, UnfinishedSource{station, run.folder, run.run, run});
  }
}

}  // namespace

// Makes the three tables with their columns first and then fills them through addExportRows. With
// an empty study it gives the columns alone, which is how emptyTables gets them.
std::vector<Table> exportTables(const Study& study, const ExportOptions& options) {
  // The order matters: addExportRows finds the tables by these positions and not by their names.
  std::vector<Table> tables = {columnsOf(runsTable(options)), columnsOf(answersTable()),
                               columnsOf(unfinishedTable())};
  addExportRows(tables, study, options);
  return tables;
}

// Adds a batch of a study to tables made by exportTables. The first three must be runs, answers
// and unfinished in this order, and further tables may follow; the list of emptyTables has scores
// in second place and does not fit. The options must be those the tables were made with, or the
// runs rows get norm2 cells without columns, or the reverse.
void addExportRows(std::vector<Table>& tables, const Study& study, const ExportOptions& options) {
  addRunsRows(tables[0].rows, study, options);
  addAnswersRows(tables[1].rows, study, options.station);
  addUnfinishedRows(tables[2].rows, study, options.station);
}

namespace {

// A scale of a run with one of its norms as the scores table's columns read it.
struct ScoreSource {
  std::string_view station, folder, run;
  const StudyRun& of;
  int scale, norms;
  // Chosen by addScoresRows, which knows which norms the row is for; the raw score and the seconds
  // are looked up by scale in the run instead.
  std::optional<int> norm;  // the norm score with these norms
};

// The second norms add rows here and not columns as in the runs table, so these columns are the
// same with and without a norms file.
TableOf<ScoreSource> scoresTableOf() {
  TableOf<ScoreSource> table{"scores", "Skóry (jeden řádek na běh, škálu a soubor norem)",
                             identityColumns<ScoreSource>()};
  auto& columns = table.columns;
  const auto value = [&](Column column, std::function<void(TableRows&, const ScoreSource&)> get) {
    columns.push_back({std::move(column), std::move(get)});
  };
  value(integer("scale", "škála", "", "pořadí škály (1–28)", scaleValues()),
        [](TableRows& rows, const ScoreSource& s) { rows.addNumber(s.scale); });
  value(integer("norms", "soubor norem", "",
                "1 = normy složky běhu (soubor .h%), 2 = soubor norem volby --norms",
                {{"1", "normy běhu"}, {"2", "druhý soubor norem (--norms)"}}),
        [](TableRows& rows, const ScoreSource& s) { rows.addNumber(s.norms); });
  // Does not depend on the norms, so with a second norms file the same raw score and seconds stand
  // in two rows of a scale; sums over the table need one value of norms picked first.
  value(integer("raw", "hrubý skór", "body", "soubor hrubých skórů (.v%)"),
        [](TableRows& rows, const ScoreSource& s) { rows.addNumber(s.of.rawScores[s.scale]); });
  value(integer("norm", "normovaný skór", "",
                "norms 1: soubor normovaných skórů (.h%); norms 2: přepočteno "
                "druhým souborem norem; prázdné u škál nad 16"),
        [](TableRows& rows, const ScoreSource& s) { rows.addNumber(s.norm); });
  value(integer("seconds", "čas odpovědí škály", "s", "časový soubor (.c%)"),
        [](TableRows& rows, const ScoreSource& s) { rows.addNumber(s.of.scaleSeconds[s.scale]); });
  return table;
}

}  // namespace

// Adds the rows of each run by norms and then by scale. With the 28 scales that the column's text
// names, a run gives 28 rows, or 56 with a second norms file.
void addScoresRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  const TableOf<ScoreSource> table = scoresTableOf();
  for (const StudyRun& run : study.runs) {
    // Converted once for a run, before the loops. Without a second file the array is empty and is
    // not read, since the loop below then ends after set 1.
    const auto second = options.norms != nullptr ? secondNormScores(run, *options.norms)
                                                 : std::array<std::optional<int>, maxScale + 1>{};
    for (int set = 1; set <= (options.norms != nullptr ? 2 : 1); ++set) {
      for (int scale = 1; scale <= maxScale; ++scale) {
        // Scales above the primary ones have no norm score in either set, yet they still get a row
        // for their raw score and seconds. Set 1 takes the score as the run holds it, set 2 the
        // converted one, which is empty when secondNormScores gave up.
        const std::optional<int> norm = scale > primaryScales ? std::nullopt
                                        : set == 1            ? run.normScores[scale]
                                                              : second[scale];
        addRow(rows, table,
               ScoreSource{options.station, run.folder, run.run, run, scale, set, norm});
      }
    }
  }
}

namespace {

// A key line of a run's journal as the key_events table's columns read it.
struct KeySource {
  std::string_view station, folder, run;
  const KeyLineOfRun& key;
};

// Defines the columns of key_events: three from the journal line itself, then one for each field
// of its key record, generated from journalKeyFields so that the columns carry the journal's
// names.
TableOf<KeySource> keyEventsTableOf() {
  TableOf<KeySource> table{"key_events", "Klávesy z deníků (jeden řádek na řádek key deníku)",
                           identityColumns<KeySource>()};
  auto& columns = table.columns;
  const auto value = [&](Column column, std::function<void(TableRows&, const KeySource&)> get) {
    columns.push_back({std::move(column), std::move(get)});
  };
  value(integer("line", "řádek deníku", "", "pořadí řádku v deníku (od 1)"),
        [](TableRows& rows, const KeySource& s) {
          rows.addNumber(static_cast<long long>(s.key.line));
        });
  value(time("time", "čas klávesy", "deník: čas řádku"),
        [](TableRows& rows, const KeySource& s) { rows.add(s.key.time); });
  // Counted from the start of the run, or from its resume line. It differs from the milliseconds
  // column further down, which comes from the key record and counts from the display of the item.
  value(integer("run_ms", "milisekundy běhu", "ms",
                "deník: milisekundy od začátku běhu (od řádku resume od něj)"),
        [](TableRows& rows, const KeySource& s) {
          rows.addNumber(static_cast<long long>(s.key.milliseconds));
        });
  // The labels, keyFields and journalKeyFields are matched by index, so all three have to list the
  // fields in the same order.
  const std::vector<std::string> labels = {"položka",
                                           "kód klávesy (rozšířená klávesa: 0, pak její kód)",
                                           "přijata nebo odmítnuta",
                                           "sekunda dne na začátku času položky",
                                           "sekunda dne při klávese",
                                           "čas položky v celých sekundách",
                                           "milisekundy od zobrazení položky"};
  // The key line's fields in their order (journalKeyFields), as the journal's record holds them.
  using KeyField = void (*)(TableRows&, const JournalKey&);
  // Plain function pointers, one for each field in the journal's order. The array takes its length
  // from journalKeyFields, so with a field more and no reader for it the last entry would be a
  // null pointer.
  const std::array<KeyField, journalKeyFields.size()> keyFields = {
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.item); },
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.code); },
      [](TableRows& rows, const JournalKey& key) {
        // The record holds a yes or no; the cell gets the word the journal uses, which has to
        // match the values listed for the verdict column below.
        rows.add(key.accepted ? JournalValue::accepted : JournalValue::refused);
      },
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.startSeconds); },
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.keySeconds); },
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.itemSeconds); },
      [](TableRows& rows, const JournalKey& key) { rows.addNumber(key.milliseconds); },
  };
  // Stops the build when the number of fields changes, before a label or a reader is missing at
  // run time. It does not notice a changed order, which would put values under the wrong names.
  static_assert(journalKeyFields.size() == 7);
  for (std::size_t i = 0; i < journalKeyFields.size(); ++i) {
    const std::string name(journalKeyFields[i]);
    // The pointer is copied into the reader, because keyFields is gone once this function returns
    // while the reader lives on in the table.
    const auto field = [get = keyFields[i]](TableRows& rows, const KeySource& s) {
      get(rows, s.key.key);
    };
    // The verdict is the one field that is a word and not a number, so it gets a text column with
    // its two values. It is recognised by its name, so a renamed field would fall through to the
    // integer columns.
    if (name == "verdict") {
      value({name,
             labels[i],
             ColumnType::text,
             "",
             {{"accepted", "přijata"}, {"refused", "odmítnuta"}},
             "",
             "deník: pole verdict řádku key"},
            field);
    } else {
      // Only the field named milliseconds gets a unit; the other numbers, such as the seconds of
      // the day, have their meaning in the label.
      value(integer(name, labels[i], name == "milliseconds" ? "ms" : "",
                    "deník: pole " + name + " řádku key"),
            field);
    }
  }
  return table;
}

}  // namespace

// Adds one row for each key line of each run. The lines are there only if the study was read with
// them, as databaseReading asks for; a run without them adds no row.
void addKeyEventsRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  const TableOf<KeySource> table = keyEventsTableOf();
  for (const StudyRun& run : study.runs) {
    for (const KeyLineOfRun& key : run.keyLines) {
      addRow(rows, table, KeySource{options.station, run.folder, run.run, key});
    }
  }
}

// Columns and rows in one step. With an empty study it returns the columns alone, which
// emptyTables uses, while addScoresRows can go on adding batches to such a table.
Table scoresTable(const Study& study, const ExportOptions& options) {
  Table table = columnsOf(scoresTableOf());
  addScoresRows(table.rows, study, options);
  return table;
}

Table keyEventsTable(const Study& study, const ExportOptions& options) {
  Table table = columnsOf(keyEventsTableOf());
  addKeyEventsRows(table.rows, study, options);
  return table;
}

// Plain columns without readers, since their values come from the database export and not from a
// run. They follow all columns of the runs table, so the rows made by addRunsRows lack them and
// whoever writes the rows has to supply the values.
std::vector<Column> databaseRunColumns() {
  return {text("digest", "otisk obsahu běhu",
               "SHA-256 souborů výsledků a deníku běhu (s pseudonymy HMAC-SHA-256 klíčem); "
               "změní-li se, export řádky běhu nahradí"),
          flag("missing", "soubory běhu chybí",
               "1 = soubory běhu při posledním exportu jeho složky nebyly nalezeny; řádky "
               "zůstávají z dřívějšího exportu"),
          flag("copy_conflict", "kopie běhu se liší",
               "1 = týž běh (identity) nalezený na jiném místě má jiné soubory výsledků; "
               "export to hlásí varováním, které jmenuje obě místa; řádky jsou z prvního "
               "místa (viz run_places)")};
}

// The names are fixed words and not always those of the enumerators: a time is called datetime.
std::string typeName(ColumnType type) {
  // Without a default case a compiler can warn when a new type is not handled here; the return
  // after the switch covers a value outside the enumeration.
  switch (type) {
    case ColumnType::text:
      return "text";
    case ColumnType::integer:
      return "integer";
    case ColumnType::flag:
      return "flag";
    case ColumnType::time:
      return "datetime";
    case ColumnType::number:
      return "number";
  }
  return "text";
}
