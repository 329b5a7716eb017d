/*
 * One stretch at a time passes between the caller and the thread in Run, with `pending_`, guarded
 * by `mutex_`, marking whose turn it is. The caller alternates Wait and Post; Run writes the
 * stretch, extends the sums and clears the flag, which wakes Wait.
 */
#include "engine/unz/write_behind.h"

#include <utility>

namespace unz {

bool WriteBehind::WorthIt(std::uint64_t declared_size, std::uint64_t from) {
  return declared_size >= from && std::thread::hardware_concurrency() >= 2;
}

// `thread_` is declared last, so Run starts with the other members already built.
WriteBehind::WriteBehind(EntrySink& sink, CrcFunction crc, std::uint64_t written,
                         std::uint32_t crc32)
    : sink_(sink), crc_(std::move(crc)), written_(written), crc32_(crc32), thread_([this] {
        Run();
      }) {}

WriteBehind::~WriteBehind() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

bool WriteBehind::Wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return !pending_; });
  return !failed_;
}

void WriteBehind::Post(const std::uint8_t* data, std::size_t count) {
  {
    std::lock_guard lock(mutex_);
    data_ = data;
    count_ = count;
    pending_ = true;
  }
  changed_.notify_all();
}

void WriteBehind::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return pending_ || stopping_; });
    // Tested instead of `stopping_`, so a stretch posted just before destruction is still written.
    if (!pending_) return;
    const std::uint8_t* data = data_;
    const std::size_t count = count_;
    lock.unlock();
    // Only this thread touches the sink and the sums while a stretch is pending.
    const bool ok = sink_.Write(data, count);
    if (ok) {
      crc32_ = crc_(crc32_, data, count);
      written_ += count;
    }
    lock.lock();
    // Never reset, so later Waits keep returning false.
    if (!ok) failed_ = true;
    pending_ = false;
    changed_.notify_all();
  }
}

}  // namespace unz
