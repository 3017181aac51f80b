#include "study/study_ahead.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <utility>

namespace {

// Batches read but not yet handled, at most: enough to keep the reading going while one is
// handled, few enough to keep the memory of a handful of batches.
constexpr std::size_t batchesAhead = 2;

// What the reading thread and the caller share, under `mutex`.
struct Handover {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<Study> batches;     // read, not yet handled
  std::size_t done = 0;          // files read so far, for the progress line
  std::size_t total = 0;         // files to read
  bool progressed = false;       // done and total have been set
  bool readingEnded = false;     // the reading thread has handed over its last batch
  bool stopped = false;          // the caller gave up: the reading ends at its next batch
  std::exception_ptr readFault;  // what ended the reading, if it failed
};

// Thrown inside the reading thread to end readStudy when the caller has stopped.
struct ReadingStopped {};

}  // namespace

Study readStudyAhead(const std::vector<std::filesystem::path>& folders, StudyProgress progress,
                     const StudySink& sink, const StudyReading& reading) {
  Handover handover;
  Study rest;
  std::thread reader([&] {
    const auto noteProgress = [&](std::size_t done, std::size_t total) {
      const std::lock_guard<std::mutex> lock(handover.mutex);
      handover.done = done;
      handover.total = total;
      handover.progressed = true;
    };
    const auto handOver = [&](Study& batch) {
      std::unique_lock<std::mutex> lock(handover.mutex);
      handover.changed.wait(
          lock, [&] { return handover.stopped || handover.batches.size() < batchesAhead; });
      if (handover.stopped) throw ReadingStopped{};
      handover.batches.push_back(std::move(batch));
      handover.changed.notify_all();
    };
    try {
      rest =
          readStudy(folders, progress ? StudyProgress(noteProgress) : nullptr, handOver, reading);
    } catch (const ReadingStopped&) {
      // The caller's fault is the one passed on.
    } catch (...) {
      const std::lock_guard<std::mutex> lock(handover.mutex);
      handover.readFault = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(handover.mutex);
    handover.readingEnded = true;
    handover.changed.notify_all();
  });

  const auto showProgress = [&](std::size_t done, std::size_t total, bool shown) {
    if (progress && shown) progress(done, total);
  };
  for (;;) {
    std::unique_lock<std::mutex> lock(handover.mutex);
    handover.changed.wait(lock, [&] { return !handover.batches.empty() || handover.readingEnded; });
    if (handover.batches.empty()) {
      lock.unlock();
      break;
    }
    Study batch = std::move(handover.batches.front());
    handover.batches.pop_front();
    const std::size_t done = handover.done, total = handover.total;
    const bool shown = handover.progressed;
    handover.changed.notify_all();
    lock.unlock();
    try {
      showProgress(done, total, shown);
      sink(batch);
    } catch (...) {
      {
        const std::lock_guard<std::mutex> stop(handover.mutex);
        handover.stopped = true;
        handover.changed.notify_all();
      }
      reader.join();
      throw;
    }
  }
  reader.join();
  if (handover.readFault) std::rethrow_exception(handover.readFault);
  showProgress(handover.done, handover.total, handover.progressed);
  return rest;
}
