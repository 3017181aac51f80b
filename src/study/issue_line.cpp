/*
 * Builds one newline-terminated line from an issue, giving line and column only for a positive
 * line.
 */
#include "study/issue_line.h"

std::string issueLine(const StudyIssue& issue) {
  std::string text = issue.file;
  if (issue.line > 0) text += ':' + std::to_string(issue.line) + ':' + std::to_string(issue.column);
  text += (issue.error ? ": error: " : ": warning: ") + issue.message + '\n';
  return text;
}
