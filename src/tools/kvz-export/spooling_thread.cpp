/*
 * Passes batches from the caller to a filler thread under one mutex and one condition variable.
 * The filler writes each batch to the table outside the lock and returns the emptied rows through
 * spent_. While it runs it alone uses the table, so callers read the copy in fault_.
 */
#include "spooling_thread.h"

SpoolingThread::SpoolingThread(std::unique_ptr<SpooledTable> table)
    : table_(std::move(table)), fault_(table_->fault()), filler_([this] {
        for (;;) {
          TableRows rows;
          {
            std::unique_lock<std::mutex> held(lock_);
            changed_.wait(held, [this] { return finishing_ || !waiting_.empty(); });
            // Tests the queue, not finishing_, so that a batch still queued at finish is spooled
            // before the thread ends.
            if (waiting_.empty()) return;
            rows = std::move(waiting_.front());
            waiting_.pop_front();
          }
          // A spool that failed takes no more rows; its fault is the first one.
          if (table_->fault().empty()) table_->add(rows);
          {
            const std::lock_guard<std::mutex> held(lock_);
            fault_ = table_->fault();
            rows.clear();
            spent_.push_back(std::move(rows));
          }
          changed_.notify_all();
        }
      }) {}

SpoolingThread::~SpoolingThread() {
  finish();
}

void SpoolingThread::add(TableRows& rows) {
  std::unique_lock<std::mutex> held(lock_);
  changed_.wait(held, [this] { return waiting_.size() < mostWaiting; });
  waiting_.push_back(std::move(rows));
  if (spent_.empty()) {
    rows = TableRows(waiting_.back().width());
  } else {
    rows = std::move(spent_.front());
    spent_.pop_front();
  }
  held.unlock();
  changed_.notify_all();
}

std::string SpoolingThread::fault() {
  const std::lock_guard<std::mutex> held(lock_);
  return fault_;
}

SpooledTable& SpoolingThread::finish() {
  {
    const std::lock_guard<std::mutex> held(lock_);
    finishing_ = true;
  }
  changed_.notify_all();
  // The destructor comes here again after an explicit finish, and joining twice would throw.
  if (filler_.joinable()) filler_.join();
  return *table_;
}
