// Reads a stretch of a source front to back through one reused buffer, so a central directory
// of any size costs the same few pages of memory: fresh memory is what a large directory would
// otherwise cost most.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

#include "zipformat/byte_source.h"

namespace zipformat {

class ForwardReader {
 public:
  // Small enough to be reused from the heap rather than mapped afresh; grown for a longer piece.
  static constexpr std::size_t kBufferSize = 64 * 1024;

  ForwardReader(const ByteSource& source, std::uint64_t start, std::uint64_t end)
      : source_(source),
        next_(start),
        end_(std::min(end, source.Size())),
        buffer_(std::make_unique_for_overwrite<char[]>(kBufferSize)),
        capacity_(kBufferSize) {}

  // The next `count` bytes without moving on; valid until the next call. False when the stretch
  // ends first or a read fails.
  bool Peek(std::size_t count, std::string_view& out) {
    if (filled_ - pos_ < count && !Fill(count)) return false;
    out = std::string_view(buffer_.get() + pos_, count);
    return true;
  }
  // Moves on by `count` bytes, all of them seen by Peek.
  void Skip(std::size_t count) { pos_ += count; }
  // Bytes consumed so far.
  std::uint64_t Consumed() const { return consumed_base_ + pos_; }
  bool ReadFailed() const { return read_failed_; }

 private:
  bool Fill(std::size_t count) {
    const std::size_t kept = filled_ - pos_;
    if (count > capacity_) {
      auto larger = std::make_unique_for_overwrite<char[]>(count);
      std::memcpy(larger.get(), buffer_.get() + pos_, kept);
      buffer_ = std::move(larger);
      capacity_ = count;
    } else {
      std::memmove(buffer_.get(), buffer_.get() + pos_, kept);
    }
    consumed_base_ += pos_;
    pos_ = 0;
    filled_ = kept;
    const std::uint64_t left = end_ > next_ ? end_ - next_ : 0;
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>(capacity_ - kept, left));
    if (want > 0) {
      const std::int64_t got = source_.ReadAt(next_, buffer_.get() + kept, want);
      if (got < 0) {
        read_failed_ = true;
        return false;
      }
      filled_ += static_cast<std::size_t>(got);
      next_ += static_cast<std::uint64_t>(got);
      if (static_cast<std::size_t>(got) < want) end_ = next_;  // the file is shorter than it was
    }
    return filled_ >= count;
  }

  const ByteSource& source_;
  std::uint64_t next_;
  std::uint64_t end_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_;
  std::size_t pos_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t consumed_base_ = 0;
  bool read_failed_ = false;
};

}  // namespace zipformat
