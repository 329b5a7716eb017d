// Finishes the files of small entries on a second thread: writes the decoded bytes, sets the
// time, closes the file and lets it keep its name, while the run goes on decoding the next
// entries. Each file costs several system calls and little else, so a run of many small entries
// spends most of its time there. Files are finished in the order they were handed over.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/pending_file.h"

namespace unz {

class FileFinisher {
 public:
  struct Job {
    std::unique_ptr<platform::PendingFile> file;         // created at its final name
    std::shared_ptr<const platform::Descriptor> folder;  // open until the file is finished
    std::string name;
    std::vector<std::uint8_t> bytes;
    std::uint32_t dos_date_time = 0;
    int error = 0;  // once finished: the system error number, 0 when written and named
  };

  // Whether a second thread is worth having: where the machine has a second core.
  static bool WorthIt();
  // A run's first small entries are written by the run itself: a document of a few parts would
  // pay for a thread it has no use for.
  static constexpr std::size_t kWrittenHereFirst = 8;

  // Throws std::system_error when no thread can be started.
  FileFinisher();
  ~FileFinisher();
  FileFinisher(const FileFinisher&) = delete;
  FileFinisher& operator=(const FileFinisher&) = delete;

  void Post(Job job);
  // Jobs handed over and not yet taken back, and their bytes.
  std::size_t unfinished() const { return posted_ - taken_; }
  std::uint64_t bytes_unfinished() const;
  // Takes back the oldest job once it is finished: true with `error` its system error number (0
  // when the file was written and named); false when there is none, or when it is not finished
  // and `wait` is false.
  bool TakeOldest(bool wait, int& error);

 private:
  void Run();

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  // Handed over and not yet taken back; the first `finished_` of them are finished. The second
  // thread works on the one after those, which only it touches until it is finished.
  std::deque<Job> queue_;
  std::size_t finished_ = 0;
  std::uint64_t queued_bytes_ = 0;  // of the jobs not yet finished
  std::size_t posted_ = 0;          // touched by the run's thread only
  std::size_t taken_ = 0;
  bool stopping_ = false;
  bool worker_idle_ = false;  // waiting for work
  bool run_waiting_ = false;  // the run waits for the oldest file
  static constexpr std::size_t kBatch = 8;
  std::thread thread_;
};

// Gives the file the date and time of a directory record (local time), where one is stored.
void SetEntryTime(const platform::Descriptor& file, std::uint32_t dos_date_time);

}  // namespace unz
