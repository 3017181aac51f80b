// How a run stands: the one table of its standings, each a fixed English word (for --tsv,
// unfinished.csv, the databases and the reports) with what it means, and the rule that gives
// a run its standing from its journal and its answer file.
//
//   const RunStanding standing = runStandingOf(&summary, locked, placeholder);
//   out << runStandingWord(standing);            // "broken-off"
//   out << translated(runStandingEntry(standing).shown);  // for people
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "platform/messages.h"
#include "record/journal_reading.h"

enum class RunStanding {
  complete,  // the journal holds results or complete, or an answer file without a journal
  running,   // a running kvz holds the journal's lock
  registrationIncomplete,  // ended before its registration did: nothing to go on with
  brokenOff,               // the last line is broken-off: the break key, or a signal
  failed,                  // the last line is failed, with the failure code
  crashed,                 // no last line: the process went without writing it
  voided,       // set aside by kvz --void, the latest of its void and unvoid lines a void
  unreadable,   // the journal holds a line that is no journal line, or cannot be read (and
                // no results or complete line)
  placeholder,  // the answer file holds the placeholder and there is no journal
};

struct RunStandingEntry {
  RunStanding standing;
  std::string_view word;          // fixed English, for scripts, files and databases
  std::string_view shown;         // English for people, through the catalogue
  std::string_view meaning;       // what it means, in English (kvz-journal(5) says the same)
  std::string_view czechMeaning;  // the same in Czech, for the codebook written in Czech
};

// In the order the codebook of unfinished.csv lists them, after complete.
inline constexpr std::array<RunStandingEntry, 9> runStandings = {{
    {RunStanding::complete, "complete", translatable("complete"),
     "its four result files are written", "dokončen se čtyřmi soubory výsledků"},
    {RunStanding::brokenOff, "broken-off", translatable("broken off"),
     "broken off by the break key or a signal", "přerušen (klávesa přerušení nebo signál)"},
    {RunStanding::failed, "failed", translatable("failed"),
     "ended with a failure, whose code follows the word (failed 2)", "selhal s kódem chyby CODE"},
    {RunStanding::crashed, "crashed", translatable("crashed"),
     "the journal has no last line: the process went without writing it",
     "deník bez posledního řádku: proces zanikl"},
    {RunStanding::running, "running", translatable("running"),
     "still going: a running kvz holds the journal's lock", "běh stále probíhá (deník je zamčený)"},
    {RunStanding::registrationIncomplete, "registration-incomplete",
     translatable("registration incomplete"),
     "ended before its registration did: it cannot be resumed",
     "skončil před koncem registrace: nelze pokračovat"},
    {RunStanding::placeholder, "placeholder", translatable("placeholder only"),
     "only the placeholder of the answer file, without a journal",
     "jen rezervace souboru odpovědí, bez deníku"},
    {RunStanding::unreadable, "unreadable", translatable("unreadable"),
     "the journal cannot be read, or holds a line that is no journal line", "deník nelze přečíst"},
    {RunStanding::voided, "void", translatable("void"),
     "set aside with kvz --void: left out of the tables of complete runs and of the reports",
     "vyřazen příkazem kvz --void: mimo tabulky dokončených běhů a zprávy"},
}};

const RunStandingEntry& runStandingEntry(RunStanding standing);
inline std::string_view runStandingWord(RunStanding standing) {
  return runStandingEntry(standing).word;
}

// The standing of a run from what there is of it: its journal's summary (null when it has no
// journal; the summary holds the journal's bad line) and whether a running kvz holds it, and
// whether its answer file holds the placeholder, or is empty (a registration that never got its
// journal). A journal's void or unvoid lines count even without a start line: kvz --void gives a
// run without a journal one that holds only its void line.
RunStanding runStandingOf(const JournalSummary* summary, bool locked, bool placeholder,
                          bool emptyAnswerFile = false);

// The word with its detail, as the tools and kvz --resume write it: "failed 2" for a failure
// with code 2, the word alone for the others.
std::string runStandingText(RunStanding standing, const JournalSummary* summary);
