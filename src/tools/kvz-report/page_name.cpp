/*
 * Names a run's page by passing its `run` member to pageNameOf.
 */
#include "page_name.h"

#include "run_page.h"

std::string pageNameFor(const StudyRun& run) {
  return pageNameOf(run.run);
}
