// Which unfinished runs kvz --resume goes on with, as far as the journal alone tells: the one
// rule for kvz (which refuses the others) and for the tools (which offer the command only for
// the runs it takes, and say why not for the others). kvz checks the folder's files against
// the journal besides, when it takes a run up.
#pragma once

#include <string_view>

#include "record/journal_reading.h"

enum class ResumeRefusal {
  none,        // kvz --resume takes the run up
  unreadable,  // a line that is no journal line, or answers out of their order, and no results
  voided,      // set aside by kvz --void (until kvz --unvoid)
  registrationIncomplete,  // no start line, or a registration cut before its end
  complete,                // the run has ended with its result files, even in a damaged journal
};

// The refusal from the journal's summary, which holds its bad line.
ResumeRefusal resumeRefusalOf(const JournalSummary& summary);

// The refusal in the words the tools show ("registration incomplete"); "" for none.
std::string_view resumeRefusalWords(ResumeRefusal refusal);
