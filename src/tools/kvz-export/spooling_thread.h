// A spooled table filled on a thread of its own: the batches' rows are handed over as the study
// is read, and their counting, encoding and writing to the spool go on beside the reading of
// the next batch. One batch waits at most, so that memory stays that of a few batches.
//
//   SpoolingThread answers(std::make_unique<SpooledTable>(described, "/data/out"));
//   answers.add(batchTables[1].rows);        // batch by batch, given back empty
//   answers.fault();                         // "" while every batch could be spooled
//   SpooledTable& whole = answers.finish();  // every row spooled
#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "spooled_table.h"

class SpoolingThread {
 public:
  explicit SpoolingThread(std::unique_ptr<SpooledTable> table);
  // Waits for the batches handed over, as finish does.
  ~SpoolingThread();
  SpoolingThread(const SpoolingThread&) = delete;
  SpoolingThread& operator=(const SpoolingThread&) = delete;

  // The rows of the next batch, spooled after those handed over before; waits while the most
  // batches wait already. `rows` is given back empty, with the room of an earlier batch's rows
  // where one is spooled: the batches' memory is used again, on the thread that made it.
  void add(TableRows& rows);
  // "" while every batch so far could be spooled, else why not.
  std::string fault();
  // The table, once every batch handed over is spooled; nothing more can be added.
  SpooledTable& finish();

 private:
  // The batches that may wait to be spooled: one waits while the one before it is spooled.
  static constexpr std::size_t mostWaiting = 1;

  std::unique_ptr<SpooledTable> table_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<TableRows> waiting_;  // handed over, not yet spooled
  std::deque<TableRows> spent_;    // spooled, emptied, for add to give back
  bool finishing_ = false;         // no more batches come
  std::string fault_;              // the table's, as it was after the latest batch
  std::thread filler_;             // last: it starts once everything else is made
};
