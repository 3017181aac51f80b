#include "export_tables.h"

#include "record/journal_layout.h"
#include "record/journal_reading.h"
#include "record/norms_layout.h"
#include "record/result_file_name.h"
#include "record/run_record.h"
#include "record/scale_labels.h"
#include "study/recomputation.h"
#include "study/study_folder.h"

namespace {

const std::vector<ValueLabel> genderValues = {{"1", "muž"}, {"2", "žena"}};
const std::vector<ValueLabel> flagValues = {{"0", "ne"}, {"1", "ano"}};
const std::vector<ValueLabel> biologistValues = {{"1", "ano"}, {"2", "ne"}};
const std::vector<ValueLabel> speedValues = {{"1", "rychlý (celkový čas pod 700 s)"},
                                             {"2", "pomalý (celkový čas 700 s a více)"}};
const std::vector<ValueLabel> markValues = {
    {"0", "žádný bod: ani klíčová, ani střední odpověď (u škály B každá jiná než klíčová)"},
    {"1", "střední odpověď 2 (nevím), která není klíčová"},
    {"2", "klíčová odpověď"}};
const std::vector<ValueLabel> answerValues = {{"1", "ano"}, {"2", "nevím"}, {"3", "ne"}};

std::vector<ValueLabel> ageGroupValues() {
  std::vector<ValueLabel> values;
  int lower = 0;
  for (int group = 1; group <= ageGroupsPerGender; ++group) {
    std::string label;
    if (group == 1) {
      label = "do " + std::to_string(ageGroupLimits[0]) + " let";
    } else if (group == ageGroupsPerGender) {
      label = std::to_string(lower) + " let a více";
    } else {
      label = std::to_string(lower) + "–" + std::to_string(ageGroupLimits[group - 1]) + " let";
    }
    if (group < ageGroupsPerGender) lower = ageGroupLimits[group - 1] + 1;
    values.push_back({std::to_string(group), label});
  }
  return values;
}

std::vector<ValueLabel> scaleValues() {
  std::vector<ValueLabel> values = {{"0", "žádná škála (číslo mimo 0–28)"}};
  for (int scale = 1; scale <= maxScale; ++scale) {
    values.push_back({std::to_string(scale), std::string(scaleLabel(scale))});
  }
  return values;
}

const std::string journalOnly = " Prázdné bez deníku.";

Column text(std::string name, std::string label, std::string source) {
  return {std::move(name), std::move(label), ColumnType::text, "", {}, "", std::move(source)};
}
Column integer(std::string name, std::string label, std::string unit, std::string source,
               std::vector<ValueLabel> values = {}, std::string allowed = "") {
  return {std::move(name),   std::move(label),   ColumnType::integer, std::move(unit),
          std::move(values), std::move(allowed), std::move(source)};
}
Column flag(std::string name, std::string label, std::string source) {
  return {std::move(name),  std::move(label), ColumnType::flag, "", flagValues, "",
          std::move(source)};
}
// The column with its closed set of values marked as ordered.
Column ordinal(Column column) {
  column.ordered = true;
  return column;
}
Column time(std::string name, std::string label, std::string source) {
  return {std::move(name), std::move(label), ColumnType::time, "", {},
          "ISO 8601",      std::move(source)};
}

// The columns that say which run a row belongs to.
std::vector<Column> identityColumns() {
  return {text("station", "stanice (počítač)",
               "název počítače, na kterém běžel export, nebo volba --station"),
          text("folder", "složka běhu", "absolutní cesta ke složce běhu (odkazy rozřešené)"),
          text("run", "název souboru odpovědí", "název souboru .s% běhu, např. AbcFgh.s%1")};
}

std::string number(const std::optional<int>& value) {
  return value ? std::to_string(*value) : "";
}

// The text as one word of a shell command: quoted when it holds anything but plain characters.
std::string shellWord(const std::string& text) {
  bool plain = !text.empty();
  for (unsigned char c : text) {
    const bool safe =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c >= 0x80 ||
        std::string_view("._/%+-,:=@").find(static_cast<char>(c)) != std::string_view::npos;
    plain = plain && safe;
  }
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// The run's norm scores with the second norms file, where its gender and age group are known.
std::array<std::optional<int>, maxScale + 1> secondNormScores(const StudyRun& run,
                                                              const SecondNorms& norms) {
  std::array<std::optional<int>, maxScale + 1> scores{};
  if ((run.gender != 1 && run.gender != 2) || !run.ageGroup) return scores;
  std::array<int, maxScale + 1> raw{};
  for (int scale = 1; scale <= primaryScales; ++scale) {
    if (!run.rawScores[scale]) return scores;
    raw[scale] = *run.rawScores[scale];
  }
  const auto converted = normScoresWith(
      norms.blocks[static_cast<std::size_t>(normsBlockOf(run.gender, *run.ageGroup))], raw);
  for (int scale = 1; scale <= primaryScales; ++scale) scores[scale] = converted[scale];
  return scores;
}

std::string secondNormsSource(const SecondNorms& norms) {
  return "přepočteno z hrubého skóru se souborem norem " + norms.name + " (SHA-256 " +
         norms.digest + "), blok podle pohlaví a věkové skupiny";
}

Table runsColumns(const ExportOptions& options) {
  Table table{"runs", "Dokončené běhy (jeden řádek na běh)", identityColumns(), {}};
  std::vector<Column>& columns = table.columns;
  columns.push_back(
      text("code", "kód respondenta", "soubor hrubých skórů (.v%), hodnota 29 (kód za 28 skóry)"));
  columns.push_back(text("name", "jméno (příjmení a jméno, nejvýše 30 znaků)",
                         "deník: odpovědi surname a first-name; bez deníku soubor odpovědí "
                         "(.s%), pozice 206 (prázdné, když ji přepsala položka 206)"));
  columns.push_back(integer("gender", "pohlaví", "",
                            "text pohlaví (viz gender_text) přečtený jako číslo", genderValues));
  columns.push_back(text("gender_text", "pohlaví, jak bylo napsáno",
                         "soubor hrubých skórů (.v%), hodnota 31; od 207 položek (známka "
                         "položky 207 ji přepíše) deník, bez něj konec názvu souborů"));
  columns.push_back(integer("age", "věk", "roky",
                            "soubor hrubých skórů (.v%), hodnota 32 (text věku) přečtená jako "
                            "číslo; od 208 položek (známka položky 208 ji přepíše) deník, bez "
                            "něj prázdné"));
  columns.push_back(ordinal(integer("age_group", "věková skupina norem", "",
                                    "odvozeno z věku jako v kvz (hranice 19, 24, 33, 45 let)",
                                    ageGroupValues())));
  columns.push_back(integer("biologist", "biolog nebo student biologie", "",
                            "soubor odpovědí (.s%), hodnota 213", biologistValues,
                            "číslo, jak ho kvz přečetlo z odpovědi"));
  columns.push_back(text("date", "datum, jak bylo napsáno",
                         "deník: odpověď date; bez deníku soubor odpovědí (.s%), pozice 209 "
                         "(prázdné, když ji přepsala položka 209)"));
  columns.push_back(
      time("started", "začátek běhu", "deník: čas prvního řádku (start)." + journalOnly));
  columns.push_back(
      time("ended", "konec běhu", "deník: čas posledního řádku (complete)." + journalOnly));
  columns.push_back(integer("items", "počet položek", "",
                            "deník: pole items řádku start; bez deníku řádek 1 kvz.cfg složky"));
  columns.push_back(integer("total_seconds", "celkový upravený čas škál 1–16", "s",
                            "soubor odpovědí (.s%), poslední hodnota"));
  columns.push_back(ordinal(integer("speed_class", "třída rychlosti", "",
                                    "soubor odpovědí (.s%), hodnota 214", speedValues)));
  for (int scale = 1; scale <= maxScale; ++scale) {
    columns.push_back(integer("raw_" + std::string(scaleLabel(scale)),
                              "hrubý skór " + std::string(scaleLabel(scale)), "body",
                              "soubor hrubých skórů (.v%), hodnota " + std::to_string(scale)));
  }
  for (int scale = 1; scale <= primaryScales; ++scale) {
    columns.push_back(integer("norm_" + std::string(scaleLabel(scale)),
                              "normovaný skór " + std::string(scaleLabel(scale)), "",
                              "soubor normovaných skórů (.h%), hodnota " + std::to_string(scale)));
  }
  if (options.norms != nullptr) {
    for (int scale = 1; scale <= primaryScales; ++scale) {
      columns.push_back(integer(
          "norm2_" + std::string(scaleLabel(scale)),
          "normovaný skór " + std::string(scaleLabel(scale)) + " podle druhého souboru norem", "",
          secondNormsSource(*options.norms)));
    }
  }
  for (int scale = 1; scale <= maxScale; ++scale) {
    columns.push_back(integer("sec_" + std::string(scaleLabel(scale)),
                              "čas odpovědí škály " + std::string(scaleLabel(scale)), "s",
                              "časový soubor (.c%), hodnota " + std::to_string(scale) +
                                  " (dvě nejpomalejší odpovědi běhu v něm nahradil průměrný čas)"));
  }
  for (int slot = 1; slot < fullNameSlot; ++slot) {
    columns.push_back(ordinal(integer("item_" + std::to_string(slot),
                                      "známka položky " + std::to_string(slot), "",
                                      "soubor odpovědí (.s%), pozice " + std::to_string(slot) +
                                          "; prázdné nad počtem položek běhu",
                                      markValues)));
  }
  columns.push_back(
      integer("fast_items", "počet příliš rychlých odpovědí", "položky",
              "deník: položky s časem 0 s nebo s odpovědí do 300 ms od zobrazení." + journalOnly));
  columns.push_back(integer("longest_same_key", "nejdelší řada stejné odpovědi", "položky",
                            "deník: přijaté klávesy v pořadí položek." + journalOnly));
  columns.push_back(
      integer("refused_keys_total", "počet odmítnutých kláves", "klávesy",
              "deník: řádky key s refused (rozšířená klávesa se počítá jednou)." + journalOnly));
  columns.push_back(flag("items_mismatch", "počet položek jiný než v kvz.cfg",
                         "deník (items řádku start) proti řádku 1 kvz.cfg složky; prázdné bez "
                         "deníku nebo bez kvz.cfg"));
  columns.push_back(flag("recomputed_mismatch", "přepočtené skóry nesouhlasí",
                         "hrubé skóry přepočtené ze známek (nebo odpovědí deníku) a škál a klíčů "
                         "souboru položek, normované skóry ze souboru norem, s deníkem i časy "
                         "škál; 1 = některá hodnota souborů výsledků nesouhlasí (podrobnosti "
                         "jako varování na standardním chybovém výstupu); prázdné, když chybí "
                         "soubor položek i deník"));
  columns.push_back(
      integer("respondent_slots_overwritten", "přepsané pozice údajů respondenta", "pozice",
              "počet položek nad 205 (0–5): položky 206–210 zapisují své známky do pozic jména, "
              "pohlaví, věku, data a kódu v souboru odpovědí; tyto údaje se pak berou z ostatních "
              "souborů a z deníku",
              {}, "0–5"));
  columns.push_back(flag("resumed", "běh pokračoval po přerušení (kvz --resume)",
                         "deník: řádek resume." + journalOnly));

  return table;
}

void addRunsRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  const std::string& station = options.station;
  for (const StudyRun& run : study.runs) {
    rows.addValues({station, run.folder, run.run, run.code, run.name});
    rows.addNumber(run.gender);
    rows.add(run.genderText);
    rows.addNumber(run.age);
    rows.addNumber(run.ageGroup);
    rows.add(run.biologist);
    rows.add(run.date);
    rows.add(run.started);
    rows.add(run.ended);
    rows.addNumber(run.items);
    rows.addNumber(run.totalSeconds);
    rows.addNumber(run.speedClass);
    for (int scale = 1; scale <= maxScale; ++scale) rows.addNumber(run.rawScores[scale]);
    for (int scale = 1; scale <= primaryScales; ++scale) rows.addNumber(run.normScores[scale]);
    if (options.norms != nullptr) {
      const auto second = secondNormScores(run, *options.norms);
      for (int scale = 1; scale <= primaryScales; ++scale) rows.addNumber(second[scale]);
    }
    for (int scale = 1; scale <= maxScale; ++scale) rows.addNumber(run.scaleSeconds[scale]);
    for (int slot = 1; slot < fullNameSlot; ++slot) rows.add(run.marks[slot]);
    rows.addNumber(run.fastItems);
    rows.addNumber(run.longestSameKey);
    rows.addNumber(run.refusedKeysTotal);
    rows.addFlag(run.itemsMismatch);
    rows.addFlag(run.recomputedMismatch);
    rows.addNumber(run.respondentSlotsOverwritten);
    rows.addFlag(run.resumed);
    rows.endRow();
  }
}

Table answersColumns() {
  Table table{"answers", "Odpovědi (jeden řádek na položku běhu)", identityColumns(), {}};
  std::vector<Column>& columns = table.columns;
  columns.push_back(integer("item", "číslo položky", "", "pořadí položky v běhu", {}, "1–210"));
  columns.push_back(integer("scale", "škála položky", "",
                            "soubor položek, řádek 13 záznamu položky; bez něj deník (shown)",
                            scaleValues()));
  columns.push_back(integer("key", "klíčová odpověď", "",
                            "soubor položek, řádek 14 záznamu položky; bez něj deník (shown)",
                            answerValues));
  columns.push_back(
      ordinal(integer("mark", "známka", "",
                      "soubor odpovědí (.s%), pozice položky; u položek 206–210 známka, "
                      "jak ji kvz zapisuje, přepočtená z odpovědi deníku. Klíč 1: odpověď "
                      "1 = 2, 2 = 1, 3 = 0; klíč 2: 2 = 2, jinak 0; klíč 3: 3 = 2, 2 = 1, "
                      "1 = 0; škála B (2): klíčová = 2, jinak 0",
                      markValues)));
  columns.push_back(integer("answer", "stisknutá odpověď", "",
                            "deník: přijatá klávesa (řádek key, accepted)." + journalOnly,
                            answerValues));
  columns.push_back(integer("seconds", "čas položky", "s",
                            "deník: pole item_seconds přijaté klávesy (celé sekundy, jak je "
                            "počítají soubory výsledků)." +
                                journalOnly));
  columns.push_back(
      integer("ms", "čas položky", "ms",
              "deník: milisekundy od zobrazení položky do přijaté klávesy." + journalOnly));
  columns.push_back(text("refused_keys", "poslední odmítnuté klávesy",
                         "deník: kódy posledních čtyř odmítnutých kláves položky, oddělené "
                         "mezerou (rozšířená klávesa jako 0+kód)." +
                             journalOnly));
  return table;
}

void addAnswersRows(TableRows& rows, const Study& study, const std::string& station) {
  std::string refused;
  for (const StudyRun& run : study.runs) {
    for (const ItemRecordOfRun& item : run.itemRecords) {
      refused.clear();
      const std::size_t shown = std::min<std::size_t>(item.refusedKeys.size(), 4);
      for (std::size_t i = item.refusedKeys.size() - shown; i < item.refusedKeys.size(); ++i) {
        if (!refused.empty()) refused += ' ';
        refused += item.refusedKeys[i];
      }
      rows.addValues({station, run.folder, run.run});
      rows.addNumber(item.item);
      rows.addNumber(item.scale);
      rows.addNumber(item.key);
      rows.add(item.mark);
      rows.addNumber(item.answer);
      rows.addNumber(item.seconds);
      rows.addNumber(item.milliseconds);
      rows.add(refused);
      rows.endRow();
    }
  }
}

Table unfinishedColumns() {
  Table table{"unfinished",
              "Nedokončené běhy (rezervace a deníky bez dokončeného běhu)",
              identityColumns(),
              {}};
  std::vector<Column>& columns = table.columns;
  columns.push_back(text("name", "jméno", "deník: odpovědi surname a first-name"));
  columns.push_back(integer("items_answered", "zodpovězené položky", "položky",
                            "deník: položky 1 až N s přijatou klávesou." + journalOnly));
  columns.push_back(integer("items", "počet položek", "",
                            "deník: items řádku start; bez deníku řádek 1 kvz.cfg složky"));
  columns.push_back(time("last_event", "čas posledního řádku deníku",
                         "deník: čas posledního řádku." + journalOnly));
  columns.push_back({"ended",
                     "jak běh skončil",
                     ColumnType::text,
                     "",
                     {{"broken-off", "přerušen (klávesa přerušení nebo signál)"},
                      {"failed CODE", "selhal s kódem chyby CODE"},
                      {"crashed", "deník bez posledního řádku: proces zanikl"},
                      {"running", "běh stále probíhá (deník je zamčený)"},
                      {"placeholder", "jen rezervace souboru odpovědí, bez deníku"},
                      {"unreadable", "deník nelze přečíst"}},
                     "",
                     "deník: poslední řádek (failed, broken-off) nebo jeho zámek"});
  columns.push_back(text("resume", "příkaz, který běh dokončí",
                         "cd SLOŽKA && kvz --resume BĚH; prázdné bez deníku"));
  return table;
}

void addUnfinishedRows(TableRows& rows, const Study& study, const std::string& station) {
  for (const UnfinishedRun& run : study.unfinished) {
    std::string resume;
    if (run.ended != "placeholder" && run.ended != "running") {
      resume = "cd " + shellWord(run.folder) + " && kvz --resume " + shellWord(run.run);
    }
    rows.addRow({station, run.folder, run.run, run.name, number(run.itemsAnswered),
                 number(run.items), run.lastEvent, run.ended, resume});
  }
}

}  // namespace

std::vector<Table> exportTables(const Study& study, const ExportOptions& options) {
  std::vector<Table> tables = {runsColumns(options), answersColumns(), unfinishedColumns()};
  addExportRows(tables, study, options);
  return tables;
}

void addExportRows(std::vector<Table>& tables, const Study& study, const ExportOptions& options) {
  addRunsRows(tables[0].rows, study, options);
  addAnswersRows(tables[1].rows, study, options.station);
  addUnfinishedRows(tables[2].rows, study, options.station);
}

namespace {

Table scoresColumns() {
  Table table{"scores", "Skóry (jeden řádek na běh, škálu a soubor norem)", identityColumns(), {}};
  std::vector<Column>& columns = table.columns;
  columns.push_back(integer("scale", "škála", "", "pořadí škály (1–28)", scaleValues()));
  columns.push_back(integer("norms", "soubor norem", "",
                            "1 = normy složky běhu (soubor .h%), 2 = soubor norem volby --norms",
                            {{"1", "normy běhu"}, {"2", "druhý soubor norem (--norms)"}}));
  columns.push_back(integer("raw", "hrubý skór", "body", "soubor hrubých skórů (.v%)"));
  columns.push_back(integer("norm", "normovaný skór", "",
                            "norms 1: soubor normovaných skórů (.h%); norms 2: přepočteno "
                            "druhým souborem norem; prázdné u škál nad 16"));
  columns.push_back(integer("seconds", "čas odpovědí škály", "s", "časový soubor (.c%)"));
  return table;
}

}  // namespace

void addScoresRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  for (const StudyRun& run : study.runs) {
    const auto second = options.norms != nullptr ? secondNormScores(run, *options.norms)
                                                 : std::array<std::optional<int>, maxScale + 1>{};
    for (int set = 1; set <= (options.norms != nullptr ? 2 : 1); ++set) {
      for (int scale = 1; scale <= maxScale; ++scale) {
        rows.addValues({options.station, run.folder, run.run});
        rows.addNumber(scale);
        rows.addNumber(set);
        rows.addNumber(run.rawScores[scale]);
        rows.addNumber(scale > primaryScales ? std::nullopt
                       : set == 1            ? run.normScores[scale]
                                             : second[scale]);
        rows.addNumber(run.scaleSeconds[scale]);
        rows.endRow();
      }
    }
  }
}

namespace {

Table keyEventsColumns() {
  Table table{
      "key_events", "Klávesy z deníků (jeden řádek na řádek key deníku)", identityColumns(), {}};
  std::vector<Column>& columns = table.columns;
  columns.push_back(integer("line", "řádek deníku", "", "pořadí řádku v deníku (od 1)"));
  columns.push_back(time("time", "čas klávesy", "deník: čas řádku"));
  columns.push_back(integer("run_ms", "milisekundy běhu", "ms",
                            "deník: milisekundy od začátku běhu (od řádku resume od něj)"));
  const std::vector<std::string> labels = {"položka",
                                           "kód klávesy (rozšířená klávesa: 0, pak její kód)",
                                           "přijata nebo odmítnuta",
                                           "sekunda dne na začátku času položky",
                                           "sekunda dne při klávese",
                                           "čas položky v celých sekundách",
                                           "milisekundy od zobrazení položky"};
  for (std::size_t i = 0; i < journalKeyFields.size(); ++i) {
    const std::string name(journalKeyFields[i]);
    if (name == "verdict") {
      columns.push_back({name,
                         labels[i],
                         ColumnType::text,
                         "",
                         {{"accepted", "přijata"}, {"refused", "odmítnuta"}},
                         "",
                         "deník: pole verdict řádku key"});
    } else {
      columns.push_back(integer(name, labels[i], name == "milliseconds" ? "ms" : "",
                                "deník: pole " + name + " řádku key"));
    }
  }
  return table;
}

}  // namespace

void addKeyEventsRows(TableRows& rows, const Study& study, const ExportOptions& options) {
  for (const StudyRun& run : study.runs) {
    for (const KeyLineOfRun& key : run.keyLines) {
      rows.addValues({options.station, run.folder, run.run});
      rows.addNumber(static_cast<long long>(key.line));
      rows.add(key.time);
      rows.addNumber(static_cast<long long>(key.milliseconds));
      // The key line's fields in their order (journalKeyFields).
      static_assert(journalKeyFields.size() == 7);
      const JournalKey& fields = key.key;
      rows.addNumber(fields.item);
      rows.addNumber(fields.code);
      rows.add(fields.accepted ? JournalValue::accepted : JournalValue::refused);
      rows.addNumber(fields.startSeconds);
      rows.addNumber(fields.keySeconds);
      rows.addNumber(fields.itemSeconds);
      rows.addNumber(fields.milliseconds);
      rows.endRow();
    }
  }
}

Table scoresTable(const Study& study, const ExportOptions& options) {
  Table table = scoresColumns();
  addScoresRows(table.rows, study, options);
  return table;
}

Table keyEventsTable(const Study& study, const ExportOptions& options) {
  Table table = keyEventsColumns();
  addKeyEventsRows(table.rows, study, options);
  return table;
}

std::vector<Column> databaseRunColumns() {
  return {text("digest", "otisk obsahu běhu",
               "SHA-256 souborů výsledků a deníku běhu (s pseudonymy HMAC-SHA-256 klíčem); "
               "změní-li se, export řádky běhu nahradí"),
          flag("missing", "soubory běhu chybí",
               "1 = soubory běhu při posledním exportu jeho složky nebyly nalezeny; řádky "
               "zůstávají z dřívějšího exportu")};
}

bool isIdentifyingColumn(const std::string& name) {
  return name == "code" || name == "name" || name == "date" || name == "resume";
}

std::string typeName(ColumnType type) {
  switch (type) {
    case ColumnType::text:
      return "text";
    case ColumnType::integer:
      return "integer";
    case ColumnType::flag:
      return "flag";
    case ColumnType::time:
      return "datetime";
  }
  return "text";
}
