/*
 * Writes, dates and names decoded files on one worker thread, in the order they were posted. Post
 * appends to a shared queue, Run finishes jobs in place, and TakeOldest pops them with their
 * error. One mutex guards the queue; posted_ and taken_ are read without it, so Post and
 * TakeOldest belong to a single thread.
 */
#include "engine/unz/file_finisher.h"

#include <cerrno>
#include <new>
#include <utility>

#include "platform/safe_output.h"

namespace unz {

bool FileFinisher::WorthIt() { return std::thread::hardware_concurrency() >= 2; }

FileFinisher::FileFinisher() : thread_([this] { Run(); }) {}

// Queued jobs are still finished before the join returns: Run leaves only when none is left.
FileFinisher::~FileFinisher() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// With the worker idle, seven waiting jobs stay unstarted and the eighth wakes it; a waiting
// TakeOldest or the destructor wakes it for fewer.
void FileFinisher::Post(Job job) {
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queued_bytes_ += job.bytes.size();
    queue_.push_back(std::move(job));
    // Woken for a batch, not for every file: a wake-up costs about what finishing a file does.
    wake = worker_idle_ && queue_.size() - finished_ >= kBatch;
  }
  ++posted_;
  if (wake) changed_.notify_all();
}

std::uint64_t FileFinisher::bytes_unfinished() const {
  std::lock_guard lock(mutex_);
  return queued_bytes_;
}

bool FileFinisher::TakeOldest(bool wait, int& error) {
  if (unfinished() == 0) return false;
  std::unique_lock lock(mutex_);
  if (wait && finished_ == 0) {
    // Run signals a finished job only while this is set.
    run_waiting_ = true;
    changed_.notify_all();
    changed_.wait(lock, [this] { return finished_ > 0; });
    run_waiting_ = false;
  }
  if (finished_ == 0) return false;
  error = queue_.front().error;
  queue_.pop_front();
  --finished_;
  ++taken_;
  return true;
}

void FileFinisher::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    worker_idle_ = true;
    changed_.wait(lock, [this] { return finished_ < queue_.size() || stopping_; });
    worker_idle_ = false;
    if (finished_ == queue_.size()) return;
    // Stays valid unlocked: a deque's push_back and pop_front leave references to other elements
    // intact, and only finished jobs are popped.
    Job& job = queue_[finished_];
    lock.unlock();
    platform::PendingFile& file = *job.file;
    try {
      if (file.Write(job.bytes.data(), job.bytes.size())) {
        SetEntryTime(file.file(), job.dos_date_time);
        if (!file.Commit(job.name)) job.error = file.error();
      } else {
        job.error = file.error();
        file.Abandon();
      }
    } catch (const std::bad_alloc&) {
      job.error = ENOMEM;
      file.Abandon();
    }
    // The file is closed (or removed) before its folder may be, and the bytes go at once.
    job.file.reset();
    job.folder.reset();
    // Taken before the swap empties the vector.
    const std::size_t size = job.bytes.size();
    std::vector<std::uint8_t>().swap(job.bytes);
    lock.lock();
    queued_bytes_ -= size;
    ++finished_;
    if (run_waiting_) changed_.notify_all();
  }
}

// Seconds are stored halved: 0x58215A30 gives 2024-01-01 11:17:32.
void SetEntryTime(const platform::Descriptor& file, std::uint32_t dos_date_time) {
  const int second = static_cast<int>((dos_date_time & 0x1F) * 2);
  const int minute = static_cast<int>((dos_date_time >> 5) & 0x3F);
  const int hour = static_cast<int>((dos_date_time >> 11) & 0x1F);
  const int day = static_cast<int>((dos_date_time >> 16) & 0x1F);
  const int month = static_cast<int>((dos_date_time >> 21) & 0x0F);
  const int year = static_cast<int>((dos_date_time >> 25) & 0x7F) + 1980;
  if (day == 0 || month == 0) return;  // no time stored
  platform::SetFileLocalTime(file, year, month, day, hour, minute, second);
}

}  // namespace unz
