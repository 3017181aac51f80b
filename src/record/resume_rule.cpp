/*
 * Derives from a journal's summary the single reason a run cannot be resumed, testing in order of
 * precedence, and puts that reason into words.
 */
#include "record/resume_rule.h"

#include "record/journal_layout.h"

ResumeRefusal resumeRefusalOf(const JournalSummary& summary) {
  // Once the result files are in place nothing is left to go on with, whatever is damaged.
  if (summary.badLine != 0 && journalSaysComplete(summary)) return ResumeRefusal::complete;
  if (summary.badLine != 0 || !summary.answersInOrder) return ResumeRefusal::unreadable;
  // Tested before the start line, so a journal holding only a void line is refused as voided, not
  // as an incomplete registration.
  if (summary.voided) return ResumeRefusal::voided;
  if (!summary.started || !summary.registered) return ResumeRefusal::registrationIncomplete;
  if (journalSaysComplete(summary)) return ResumeRefusal::complete;
  return ResumeRefusal::none;
}

std::string_view resumeRefusalWords(ResumeRefusal refusal) {
  switch (refusal) {
    case ResumeRefusal::none:
      return "";
    case ResumeRefusal::unreadable:
      return "journal unreadable";
    case ResumeRefusal::voided:
      return "void";
    case ResumeRefusal::registrationIncomplete:
      return "registration incomplete";
    case ResumeRefusal::complete:
      return "complete";
  }
  // Reached only by a value outside the enumerators.
  return "";
}
