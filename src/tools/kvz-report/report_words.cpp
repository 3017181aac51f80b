/*
 * Holds the report's wording in Czech and English and puts a run's data-quality findings into
 * sentences. The fixed words are built once per language and handed out by reference, while the
 * quality sentences are made anew for each run. Those sentences stand in qualityLines itself and
 * not in the word tables, so a change of wording or a further language touches both places.
 */
#include "report_words.h"

#include "record/norms_layout.h"

namespace {

// Fields are set by name, so the compiler does not report one that is forgotten here. A field
// added to ReportWords needs its text in both this function and the English one.
ReportWords czechWords() {
  ReportWords w;
  w.language = "cs";
  w.decimalComma = true;
  w.profileTitle = "Profil respondenta";
  w.studyTitle = "Přehled studie";
  w.respondent = "Respondent";
  w.name = "Jméno";
  w.gender = "Pohlaví";
  w.man = "muž";
  w.woman = "žena";
  w.age = "Věk";
  w.ageGroup = "věková skupina norem";
  w.biologist = "Biolog";
  w.yes = "ano";
  w.no = "ne";
  w.typedDate = "Datum (zapsané)";
  w.started = "Začátek běhu";
  w.items = "Počet položek";
  w.version = "Verze kvz";
  w.unknown = "neznámá";
  w.folder = "Složka testu";
  w.itemFile = "Soubor položek";
  w.instructionFile = "Soubor pokynů";
  w.normsFile = "Soubor norem";
  w.answerFile = "Soubor odpovědí";
  w.pseudonym = "Pseudonym běhu";
  w.folderPseudonym = "Pseudonym složky";
  w.profileHeading = "Profil primárních škál (normované skóry)";
  w.averageBand = "průměrné pásmo";
  w.normScore = "normovaný skór";
  w.profileNote = "Hodnota skóru stojí u každého bodu.";
  w.furtherHeading = "Další škály (hrubé skóry)";
  w.scale = "Škála";
  w.rawScore = "hrubý skór";
  w.seconds = "čas (s)";
  w.timesHeading = "Časy odpovědí podle škál (s)";
  w.totalTime = "celkový čas škál A–Q4";
  w.speedClass = "třída rychlosti";
  w.fast = "rychlý";
  w.slow = "pomalý";
  w.qualityHeading = "Kvalita dat";
  w.madeBy = "Vytvořil kvz-report z výsledkových souborů kvz";
  w.normGroup = "Normy";
  w.women = "ženy";
  w.men = "muži";
  w.testedOn = "Datum testování";
  w.printedOn = "Datum tisku";
  w.examiner = "Examinátor";
  w.lowEnd = "nízký skór";
  w.highEnd = "vysoký skór";
  w.rawShort = "hrubý";
  w.stenShort = "sten";
  w.normShort = "norm.";
  // The numbers are written out because this text fits only the axis from 1 to 10: averageBandOf
  // gives exactly 4 and 7 there, and the mean is (1 + 10) / 2 = 5.5, with the Czech decimal comma.
  w.stenLegend =
      "Sten: normovaný skór na stupnici 1–10 (průměr 5,5). Šedé pásmo: průměrné "
      "steny 4–7.";
  // The marks {1} and {2} stand for the ends of the scale, {3} and {4} for those of the average
  // band, and the English text uses the same ones. On an axis from 1 to 16 a third is 5, so
  // averageBandOf gives a band from 6 to 11.
  w.normLegend = "Normovaný skór na stupnici {1}–{2}. Šedé pásmo: průměrné skóry {3}–{4}.";
  w.nameColumn = "Název";
  w.notesHeading = "Poznámky";
  w.signature = "Podpis";
  w.dateLine = "Datum";
  w.answerFileShort = "odpovědi";
  w.itemsShort = "položky";
  w.instructionsShort = "pokyny";
  w.normsShort = "normy";
  w.kvzShort = "kvz";
  // In the genitive, as Czech writes a month after the number of the day; January comes first, at
  // index 0.
  w.months = {"ledna",    "února", "března", "dubna", "května",    "června",
              "července", "srpna", "září",   "října", "listopadu", "prosince"};
  w.runsHeading = "Běhy";
  // A field apart from the heading of the runs: English has "Runs" for both, Czech needs two
  // different texts. For allGenders and total it is the other way round, with one word in Czech
  // and two in English.
  w.runCount = "Počet běhů";
  w.countsHeading = "Počty podle pohlaví a věkové skupiny";
  w.allGenders = "celkem";
  w.unknownAge = "věk neznámý";
  w.total = "celkem";
  w.histogramsHeading = "Rozložení normovaných skórů primárních škál";
  w.mean = "průměr";
  w.sortHint = "Kliknutím na záhlaví sloupce se tabulka seřadí (znovu: obráceně).";
  w.resumedColumn = "pokrač.";
  w.flagsColumn = "kvalita dat";
  w.folderShort = "složka";
  w.folderPseudonymShort = "složka (pseudonym)";
  // The same five groups in the same order as the English list. They meet without a gap or
  // overlap: 19 ends the first and 20 begins the second.
  w.ageGroups = {"do 19", "20–24", "25–33", "34–45", "46 a více"};
  return w;
}

// The English counterpart of czechWords, field for field; the marks in normLegend and the order of
// the months and age groups must stay the same in both.
ReportWords englishWords() {
  ReportWords w;
  w.language = "en";
  w.decimalComma = false;
  w.profileTitle = "Respondent profile";
  w.studyTitle = "Study overview";
  w.respondent = "Respondent";
  w.name = "Name";
  w.gender = "Gender";
  w.man = "man";
  w.woman = "woman";
  w.age = "Age";
  w.ageGroup = "norms age group";
  w.biologist = "Biologist";
  w.yes = "yes";
  w.no = "no";
  w.typedDate = "Date (as typed)";
  w.started = "Run started";
  w.items = "Items";
  w.version = "kvz version";
  w.unknown = "unknown";
  w.folder = "Test folder";
  w.itemFile = "Item file";
  w.instructionFile = "Instruction file";
  w.normsFile = "Norms file";
  w.answerFile = "Answer file";
  w.pseudonym = "Run pseudonym";
  w.folderPseudonym = "Folder pseudonym";
  w.profileHeading = "Profile of the primary scales (norm scores)";
  w.averageBand = "average band";
  w.normScore = "norm score";
  w.profileNote = "Each point carries its score.";
  w.furtherHeading = "Further scales (raw scores)";
  w.scale = "Scale";
  w.rawScore = "raw score";
  w.seconds = "time (s)";
  w.timesHeading = "Answer times per scale (s)";
  w.totalTime = "total time of scales A–Q4";
  w.speedClass = "speed class";
  w.fast = "fast";
  w.slow = "slow";
  w.qualityHeading = "Data quality";
  w.madeBy = "Made by kvz-report from kvz's result files";
  w.normGroup = "Norms";
  w.women = "women";
  w.men = "men";
  w.testedOn = "Date of testing";
  w.printedOn = "Date of printing";
  w.examiner = "Examiner";
  w.lowEnd = "low score";
  w.highEnd = "high score";
  w.rawShort = "raw";
  w.stenShort = "sten";
  w.normShort = "norm";
  w.stenLegend =
      "Sten: the norm score on a scale of 1 to 10 (mean 5.5). Grey band: the average "
      "stens 4 to 7.";
  w.normLegend = "Norm score on a scale of {1} to {2}. Grey band: the average scores {3} to {4}.";
  w.nameColumn = "Name";
  w.notesHeading = "Notes";
  w.signature = "Signature";
  w.dateLine = "Date";
  w.answerFileShort = "answers";
  w.itemsShort = "items";
  w.instructionsShort = "instructions";
  w.normsShort = "norms";
  w.kvzShort = "kvz";
  w.months = {"January", "February", "March",     "April",   "May",      "June",
              "July",    "August",   "September", "October", "November", "December"};
  w.runsHeading = "Runs";
  w.runCount = "Runs";
  w.countsHeading = "Counts by gender and age group";
  w.allGenders = "all";
  w.unknownAge = "age unknown";
  w.total = "total";
  w.histogramsHeading = "Distribution of the primary scales' norm scores";
  w.mean = "mean";
  w.sortHint = "Click a column heading to sort the table by it (again: the other way round).";
  w.resumedColumn = "resumed";
  w.flagsColumn = "data quality";
  w.folderShort = "folder";
  w.folderPseudonymShort = "folder (pseudonym)";
  w.ageGroups = {"up to 19", "20–24", "25–33", "34–45", "46 and over"};
  return w;
}

// Czech plural of a count: 1 položka, 2-4 položky, 5 položek.
std::string czechCount(int count, const char* one, const char* few, const char* many) {
  // Zero and everything from 5 up take the last form, so 0 and 22 both give "položek"; 22 does not
  // follow its last digit.
  const char* word = count == 1 ? one : (count >= 2 && count <= 4 ? few : many);
  return std::to_string(count) + " " + word;
}

// Zero takes the plural: "0 items", "1 item", "2 items".
std::string englishCount(int count, const char* one, const char* many) {
  return std::to_string(count) + " " + (count == 1 ? one : many);
}

}  // namespace

// Each table is built on the first call and lives until the program ends, so callers may keep the
// reference. Any language other than Czech gets the English words.
const ReportWords& reportWords(ReportLanguage language) {
  static const ReportWords czech = czechWords();
  static const ReportWords english = englishWords();
  return language == ReportLanguage::czech ? czech : english;
}

// Goes through the findings in a fixed order, which is the order of the lines returned. A finding
// whose optional is empty adds no line, except the recomputed scores, which get a sentence in
// every case; the list is therefore never empty. The flag beside each text marks the findings that
// deserve attention.
std::vector<QualityLine> qualityLines(const StudyRun& run, ReportLanguage language) {
  const bool cs = language == ReportLanguage::czech;
  std::vector<QualityLine> lines;
  const auto add = [&](std::string text, bool notable) {
    lines.push_back({std::move(text), notable});
  };
  // Both tests are needed: an empty value means it is not known whether the run was resumed, and
  // then nothing is said.
  if (run.resumed && *run.resumed) {
    add(cs ? "Běh byl přerušen a pokračoval později (kvz --resume)."
           : "The run was broken off and resumed later (kvz --resume).",
        true);
  }
  // Only explains what cannot be judged, so it is not notable. The checks below look at their own
  // values and not at this flag.
  if (!run.hasJournal) {
    add(cs ? "Běh nemá deník: rychlé odpovědi, odmítnuté klávesy a řady stejné odpovědi nelze "
             "posoudit."
           : "The run has no journal: fast answers, refused keys and runs of one answer cannot "
             "be told.",
        false);
  }
  // A count of 0 is reported too, as a plain line, so the reader can tell "none" from "not known".
  // With 3 the English line ends in "3 items." and is notable.
  if (run.fastItems) {
    const int count = *run.fastItems;
    // Taken from the constant, so the limit in the sentence follows it when it changes.
    const std::string limit = std::to_string(fastAnswerMilliseconds);
    add(cs ? (count == 0 ? "Žádná odpověď nebyla příliš rychlá (0 s nebo do " + limit + " ms)."
                         : "Příliš rychlé odpovědi (0 s nebo do " + limit + " ms od zobrazení): " +
                               czechCount(count, "položka", "položky", "položek") + ".")
           : (count == 0 ? "No answer was too fast (0 s or within " + limit + " ms)."
                         : "Answers too fast (0 s or within " + limit +
                               " ms of the item): " + englishCount(count, "item", "items") + "."),
        count > 0);
  }
  // Given as a bare fact: no length of the run makes this line notable.
  if (run.longestSameKey) {
    const int count = *run.longestSameKey;
    add(cs ? "Nejdelší řada stejné odpovědi: " +
                 czechCount(count, "položka", "položky", "položek") + "."
           : "Longest run of one answer: " + englishCount(count, "item", "items") + ".",
        false);
  }
  // Refused keys are not notable however many there are; zero has a sentence of its own.
  if (run.refusedKeysTotal) {
    const int count = *run.refusedKeysTotal;
    add(cs ? (count == 0 ? "Žádná klávesa nebyla odmítnuta."
                         : "Odmítnuté klávesy: " + std::to_string(count) + ".")
           : (count == 0 ? "No key was refused." : "Keys refused: " + std::to_string(count) + "."),
        false);
  }
  // Speaks only when the counts are known to differ; equal counts and an unknown comparison both
  // pass in silence.
  if (run.itemsMismatch && *run.itemsMismatch) {
    add(cs ? "Počet položek běhu se liší od počtu v kvz.cfg složky."
           : "The run's item count differs from that of the folder's kvz.cfg.",
        true);
  }
  // Three outcomes: true means the scores differ and is notable, false means they agree, and empty
  // means they could not be recomputed. The value itself serves as the flag.
  if (run.recomputedMismatch) {
    add(*run.recomputedMismatch
            ? (cs ? "Skóry přepočtené z odpovědí nesouhlasí se soubory výsledků (podrobnosti "
                    "ukáže kvz-export)."
                  : "The scores recomputed from the answers differ from the result files "
                    "(kvz-export shows where).")
            : (cs ? "Skóry přepočtené z odpovědí souhlasí se soubory výsledků."
                  : "The scores recomputed from the answers agree with the result files."),
        *run.recomputedMismatch);
  } else {
    add(cs ? "Skóry nebylo možné přepočítat (chybí soubor položek i deník)."
           : "The scores could not be recomputed (neither the item file nor a journal).",
        false);
  }
  // A plain count and not an optional, so 0 simply means there is nothing to report. The number in
  // brackets is how many of the respondent's entries were overwritten.
  if (run.respondentSlotsOverwritten > 0) {
    add(cs ? "Položky nad 205 přepsaly v souboru odpovědí údaje respondenta (" +
                 std::to_string(run.respondentSlotsOverwritten) +
                 "); údaje jsou z ostatních souborů a z deníku."
           : "Items above 205 wrote over the respondent's data in the answer file (" +
                 std::to_string(run.respondentSlotsOverwritten) +
                 "); the data come from the other files and the journal.",
        true);
  }
  return lines;
}
