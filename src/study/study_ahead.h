// Reading a study a batch ahead: the folders are read in a thread of their own while the
// caller handles the batch read before, so that reading the files and writing their rows
// share two processors instead of taking turns on one. The sink and the progress function are
// called on the caller's thread, with the batches in the order readStudy gives them; an
// exception from the sink stops the reading and is passed on, as is one from the reading.
//
//   readStudyAhead(folders, showProgress, [&](Study& batch) { database.addRuns(batch); });
#pragma once

#include "study/study.h"

// As readStudy with a sink; at most a few batches are held ahead of the sink.
Study readStudyAhead(const std::vector<std::filesystem::path>& folders, StudyProgress progress,
                     const StudySink& sink, const StudyReading& reading = {});
