// Writes a large entry's output and takes its CRC on a second thread while the inflater goes on
// with the next stretch: one after the other, the inflater waits for every write and the write for
// every stretch.
#pragma once
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "engine/unz/entry_sink.h"

namespace unz {

class WriteBehind {
 public:
  using CrcFunction = std::function<std::uint32_t(std::uint32_t, const std::uint8_t*, std::size_t)>;

  // Whether an entry is worth a second thread: from `from` bytes on, where the machine has a
  // second core.
  static bool WorthIt(std::uint64_t declared_size, std::uint64_t from);

  // `written` and `crc32`: what the entry had written before, which the sums go on from.
  WriteBehind(EntrySink& sink, CrcFunction crc, std::uint64_t written = 0, std::uint32_t crc32 = 0);
  ~WriteBehind();
  WriteBehind(const WriteBehind&) = delete;
  WriteBehind& operator=(const WriteBehind&) = delete;

  // Waits until the stretch handed over last is written; false once a write failed. The bytes of
  // that stretch may then be reused.
  bool Wait();
  // Hands over `count` bytes at `data`; they must stay as they are until the next Wait. Only
  // after a Wait that returned true.
  void Post(const std::uint8_t* data, std::size_t count);
  // What was written, and its CRC; valid after a Wait.
  std::uint64_t written() const { return written_; }
  std::uint32_t crc32() const { return crc32_; }

 private:
  void Run();

  EntrySink& sink_;
  CrcFunction crc_;
  std::mutex mutex_;
  std::condition_variable changed_;
  const std::uint8_t* data_ = nullptr;
  std::size_t count_ = 0;
  bool pending_ = false;  // a stretch waits to be written
  bool failed_ = false;
  bool stopping_ = false;
  std::uint64_t written_ = 0;
  std::uint32_t crc32_ = 0;
  std::thread thread_;
};

}  // namespace unz
