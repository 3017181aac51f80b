#include "record/run_standing.h"

#include "record/journal_layout.h"

const RunStandingEntry& runStandingEntry(RunStanding standing) {
  for (const RunStandingEntry& entry : runStandings) {
    if (entry.standing == standing) return entry;
  }
  return runStandings.front();
}

RunStanding runStandingOf(const JournalSummary* summary, bool locked, bool placeholder,
                          bool emptyAnswerFile) {
  // A damaged journal that holds a results or complete line is a complete run all the same.
  if (summary != nullptr && summary->badLine != 0) {
    return journalSaysComplete(*summary) ? RunStanding::complete : RunStanding::unreadable;
  }
  if (locked) return RunStanding::running;
  if (summary != nullptr && summary->voided) return RunStanding::voided;
  if (summary == nullptr || !summary->started) {
    if (emptyAnswerFile) return RunStanding::registrationIncomplete;
    return placeholder ? RunStanding::placeholder : RunStanding::complete;
  }
  // Once the result files are in place the run is complete, however its last wait ended.
  if (journalSaysComplete(*summary)) return RunStanding::complete;
  if (!summary->registered) return RunStanding::registrationIncomplete;
  if (summary->ending == JournalEvent::failed) return RunStanding::failed;
  if (summary->ending == JournalEvent::brokenOff) return RunStanding::brokenOff;
  return RunStanding::crashed;
}

std::string runStandingText(RunStanding standing, const JournalSummary* summary) {
  std::string text(runStandingWord(standing));
  if (standing == RunStanding::failed && summary != nullptr && !summary->endingDetail.empty()) {
    text.append(" ").append(summary->endingDetail);
  }
  return text;
}
