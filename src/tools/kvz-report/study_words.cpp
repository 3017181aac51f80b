/*
 * Holds the study page's wording in both languages and the one table of data-quality flags.
 * studyWords hands out a set of words that is built once and then shared. flagLegend and runFlags
 * both walk the table `flags`, the first to explain every flag, the second to write those whose
 * test the run meets, so the legend and the column agree in words and order. A flag is added by
 * one more row, with the array's size raised to match.
 */
#include "study_words.h"

#include <array>
#include <optional>
#include <string>

#include "platform/messages.h"
#include "study/study_runs.h"

namespace {

// The words are assigned field by field, so their order is free, but a field forgotten here or in
// englishWords compiles and stays an empty string on the page. A new field of StudyWords needs a
// line in both.
StudyWords czechWords() {
  StudyWords w;
  w.histogramsLegend =
      "Svislá osa: počet běhů s daným normovaným skórem; vodorovná osa: normovaný skór; "
      "čárkovaná čára: průměr skupiny.";
  w.columnsHeading = "Co znamenají sloupce";
  w.folderMeaning = "číslo složky testu ze seznamu nad tabulkou";
  w.answerFileMeaning = "soubor odpovědí běhu ve složce";
  w.pseudonymMeaning = "pseudonym běhu (týž jako v kvz-export se stejným klíčem)";
  w.nameMeaning = "příjmení a jméno respondenta, jak je zapsal";
  w.genderMeaning = "pohlaví respondenta";
  w.ageMeaning = "věk respondenta v letech";
  w.typedDateMeaning = "datum, jak je respondent zapsal";
  w.itemsMeaning = "počet položek dotazníku, které běh zadal";
  w.scalesMeaning = "normované skóry šestnácti primárních škál";
  w.resumedMeaning = "„ano“: běh byl přerušen a později pokračoval příkazem kvz --resume";
  w.flagsMeaning = "upozornění na kvalitu dat (vysvětlena níže); prázdné: žádné";
  w.pageLinkMeaning = "odkaz vede na stránku běhu, vytvořenou toutéž zprávou";
  w.flagsHeading = "Upozornění ve sloupci kvalita dat";
  w.unfinishedHeading = "Nedokončené a vyřazené běhy";
  w.unfinishedCount = "Nedokončené a vyřazené běhy (nejsou v přehledu)";
  w.unfinishedNone = "Žádný běh není nedokončený ani vyřazený.";
  w.unfinishedSee = "seznam níže";
  w.answered = "zodpovězeno";
  w.lastEvent = "poslední záznam";
  w.standing = "stav";
  w.note = "poznámka";
  w.resumable = "lze pokračovat: kvz --resume";
  w.notResumable = "nelze pokračovat";
  w.voidReason = "důvod vyřazení";
  w.standingsHeading = "Co znamenají stavy";
  return w;
}

StudyWords englishWords() {
  StudyWords w;
  w.histogramsLegend =
      "Vertical axis: the number of runs with the norm score; horizontal axis: the norm score; "
      "dashed line: the group's mean.";
  w.columnsHeading = "What the columns mean";
  w.folderMeaning = "the test folder's number in the list above the table";
  w.answerFileMeaning = "the run's answer file in its folder";
  w.pseudonymMeaning = "the run's pseudonym (the same as kvz-export's under the same key)";
  w.nameMeaning = "the respondent's surname and first name, as typed";
  w.genderMeaning = "the respondent's gender";
  w.ageMeaning = "the respondent's age in years";
  w.typedDateMeaning = "the date as the respondent typed it";
  w.itemsMeaning = "the number of items the run gave";
  w.scalesMeaning = "the norm scores of the sixteen primary scales";
  w.resumedMeaning = "\"yes\": the run was broken off and went on later with kvz --resume";
  w.flagsMeaning = "data-quality flags (explained below); empty: none";
  w.pageLinkMeaning = "the link leads to the run's page, made by the same report";
  w.flagsHeading = "The flags of the data-quality column";
  w.unfinishedHeading = "Unfinished and void runs";
  w.unfinishedCount = "Unfinished and void runs (not in the overview)";
  w.unfinishedNone = "No run is unfinished or void.";
  w.unfinishedSee = "listed below";
  w.answered = "answered";
  w.lastEvent = "last entry";
  w.standing = "standing";
  w.note = "note";
  w.resumable = "can go on: kvz --resume";
  w.notResumable = "cannot go on";
  w.voidReason = "reason for the void";
  w.standingsHeading = "What the standings mean";
  return w;
}

// A flag of the data-quality column: its short words, what it means, and whether a run has it
// (with the count it carries, if any).
struct Flag {
  // Views of string literals, which live as long as the program; a view of a temporary string
  // would dangle here.
  std::string_view czech, english;  // the words in the column
  std::string_view czechMeaning, englishMeaning;
  // A plain function pointer, which a lambda converts to only as long as it captures nothing: the
  // test can look at the run alone.
  bool (*has)(const StudyRun& run);
  // Names the member of StudyRun to print, or is null. Where it is set, `has` must be true only if
  // that member holds a value, because runFlags dereferences it without asking again.
  std::optional<int> StudyRun::*count;  // written after the words, if any
};

// The order of the rows is the order in the column and in the legend. The tests of optional
// members ask for a value first, so what is unknown of a run raises no flag: fastItems unset and
// fastItems 0 both leave "fast" out. The {1} in the first row's meanings is the place for the time
// limit that flagLegend passes in; the other rows have no such place.
const std::array<Flag, 5> flags = {{
    {"rychlé", "fast",
     "N odpovědí příliš rychlých na přečtení položky (0 s nebo do {1} ms od jejího zobrazení)",
     "N answers too fast to have read the item (0 s, or within {1} ms of its showing)",
     [](const StudyRun& run) { return run.fastItems && *run.fastItems > 0; }, &StudyRun::fastItems},
    {"počet položek", "item count", "počet položek běhu se liší od počtu v kvz.cfg složky",
     "the run's item count differs from that of the folder's kvz.cfg",
     [](const StudyRun& run) { return run.itemsMismatch && *run.itemsMismatch; }, nullptr},
    {"přepočet", "recomputed",
     "skóry přepočtené z odpovědí nesouhlasí se soubory výsledků (podrobnosti ukáže kvz-export)",
     "the scores recomputed from the answers differ from the result files (kvz-export shows "
     "where)",
     [](const StudyRun& run) { return run.recomputedMismatch && *run.recomputedMismatch; },
     nullptr},
    {"přepsané údaje", "overwritten data",
     "položky nad 205 přepsaly v souboru odpovědí údaje respondenta; údaje jsou z ostatních "
     "souborů a z deníku",
     "items above 205 wrote over the respondent's data in the answer file; the data come from "
     "the other files and the journal",
     [](const StudyRun& run) { return run.respondentSlotsOverwritten > 0; }, nullptr},
    {"bez deníku", "no journal",
     "běh nemá deník: rychlé odpovědi, odmítnuté klávesy a pokračování nelze posoudit",
     "the run has no journal: fast answers, refused keys and a resume cannot be told",
     [](const StudyRun& run) { return !run.hasJournal; }, nullptr},
}};

}  // namespace

const StudyWords& studyWords(ReportLanguage language) {
  // Both sets are made at the first call, whichever language it asks for, and C++ makes that
  // initialisation happen once even with several threads. The reference returned stays valid
  // afterwards, so callers need no copy.
  static const StudyWords czech = czechWords();
  static const StudyWords english = englishWords();
  return language == ReportLanguage::czech ? czech : english;
}

std::vector<LegendEntry> flagLegend(ReportLanguage language) {
  const bool cs = language == ReportLanguage::czech;
  std::vector<LegendEntry> legend;
  for (const Flag& flag : flags) {
    std::string term(cs ? flag.czech : flag.english);
    // The N stands for the number runFlags writes at the same place: the legend's "fast N"
    // explains a cell that reads "fast 36".
    if (flag.count != nullptr) term += " N";
    // The limit comes from the constant fastAnswerMilliseconds, not from the text, so the legend
    // follows when the constant changes.
    legend.push_back({term, filled(cs ? flag.czechMeaning : flag.englishMeaning,
                                   {std::to_string(fastAnswerMilliseconds)})});
  }
  return legend;
}

std::string runFlags(const StudyRun& run, ReportLanguage language) {
  const bool cs = language == ReportLanguage::czech;
  std::string text;
  for (const Flag& flag : flags) {
    if (!flag.has(run)) continue;
    // The separator goes before every flag but the first one written, whichever row of the table
    // that is. A run with 3 fast answers and a differing item count gives "fast 3, item count".
    if (!text.empty()) text += ", ";
    text += cs ? flag.czech : flag.english;
    if (flag.count != nullptr) {
      text += ' ';
      // The value is there because flag.has was true: for the one row with a count, the test
      // itself requires fastItems to be set and above 0.
      text += std::to_string(*(run.*flag.count));
    }
  }
  return text;
}
