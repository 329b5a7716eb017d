// Where a decoder's output goes, whatever the method: held to the declared size, then written
// here, or, for a large entry on a machine with two cores, written (and its CRC taken) on a second
// thread while the decoder fills the other of two buffers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/unz/entry_decoder.h"
#include "engine/unz/write_behind.h"

namespace unz {

class EntryDecoder::Output {
 public:
  // `result` receives what was written; with a write-behind, only after Settle. Output goes on
  // from what `result` says was written already.
  Output(EntryDecoder& decoder, EntrySink& sink, Reporter& reporter, std::uint64_t declared_size,
         DecodeResult& result);
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Where the decoder writes next, and the room there: the current buffer, after what Append
  // gathered in it.
  std::uint8_t* buffer() { return buffers_[turn_] + gathered_; }
  std::size_t capacity() const { return decoder_.sizes_.output_chunk - gathered_; }
  // Hands over the first `size` bytes of buffer(), with what Append gathered before them. False
  // when the entry is settled: a write failed, or the output went past the declared size (the
  // result's fault says which).
  bool Hand(std::size_t size);
  // Takes `size` bytes from anywhere: written at once, or gathered into the buffers and handed
  // over a buffer at a time. As Hand.
  bool Append(const std::uint8_t* data, std::size_t size);
  // Hands over what Append gathered and waits for the write-behind; false when a write failed.
  // Every path that ends the entry settles first, so the result counts every byte written.
  bool Settle();

 private:
  EntryDecoder& decoder_;
  EntrySink& sink_;
  Reporter& reporter_;
  const std::uint64_t declared_size_;
  DecodeResult& result_;
  std::optional<WriteBehind> behind_;
  std::uint8_t* buffers_[2] = {nullptr, nullptr};
  int turn_ = 0;
  std::size_t gathered_ = 0;   // bytes of buffer() that Append filled
  std::size_t in_flight_ = 0;  // handed to the write-behind and not yet confirmed
  std::uint64_t handed_ = 0;   // handed over in all, written or on their way
};

}  // namespace unz
