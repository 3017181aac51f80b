// Reading a run's journal line by line for the tools: a piece at a time, each complete line
// parsed into its record as it comes (the records are those readJournalRecords gives for the
// same bytes), so that beside the records no more than a piece and a line is held, and never
// more than journalSizeLimit bytes: a journal that large is damaged (no run writes one) and
// is not read at all.
//
//   JournalRecords journal;
//   bool locked = false;
//   JournalReadFault fault;
//   if (!readJournalLines("/data/lab1/AbcFgh.j%1", journal, locked, fault)) report(fault);
#pragma once

#include <cstddef>
#include <string>

#include "record/journal_reading.h"
#include "tools/common/whole_file.h"

// The largest journal read.
inline constexpr std::size_t journalSizeLimit = std::size_t{256} << 20;

// Why a journal could not be read.
struct JournalReadFault {
  WholeFileFault file;       // the open or the read that failed (error 0 when too large)
  bool tooLarge = false;     // larger than the limit
  int line = 0, column = 0;  // where a failed read stopped, from 1; 0 when it did not open
};

// The records of the journal `name` into `journal`; nothing waits for a FIFO's writer, and
// `locked` tells whether another process holds its lock (the run is going on). With
// `keptBytes`, its bytes go there too (for a digest of them). False on a fault, `journal`
// then holds the lines read before it.
bool readJournalLines(const std::string& name, JournalRecords& journal, bool& locked,
                      JournalReadFault& fault, std::string* keptBytes = nullptr,
                      std::size_t limit = journalSizeLimit);
// The same, each record handed to `pieces.take` as it is read and kept nowhere: a journal of any
// length is read in the memory of its longest line.
bool readJournalLines(const std::string& name, JournalPieces& pieces, bool& locked,
                      JournalReadFault& fault, std::string* keptBytes = nullptr,
                      std::size_t limit = journalSizeLimit);
