/*
 * Caps a decoder's output at the declared size and passes it on, either delivered directly or
 * posted to a second thread while the other buffer fills. Hand and Append draw on one running
 * total, and Settle is where the second thread's count, CRC and failures come back.
 */
#include "engine/unz/decoder_output.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace unz {

EntryDecoder::Output::Output(EntryDecoder& decoder, EntrySink& sink, Reporter& reporter,
                             std::uint64_t declared_size, DecodeResult& result)
    : decoder_(decoder),
      sink_(sink),
      reporter_(reporter),
      declared_size_(declared_size),
      result_(result),
      handed_(result.written) {
  buffers_[0] = decoder_.output_.Resize(decoder_.sizes_.output_chunk);
  if (!WriteBehind::WorthIt(declared_size, decoder_.sizes_.write_behind_from)) return;
  try {
    behind_.emplace(
        sink_,
        [this](std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
          return decoder_.Crc32(crc, data, size);
        },
        result_.written, result_.crc32);
    buffers_[1] = decoder_.output_behind_.Resize(decoder_.sizes_.output_chunk);
  } catch (const std::system_error&) {
    // No thread to be had: the entry is written here, as a small one is.
  }
}

bool EntryDecoder::Output::Hand(std::size_t size) {
  size += gathered_;
  // Cleared before Settle runs below: Settle calls Hand while bytes are gathered, so the two would
  // otherwise recurse without end.
  gathered_ = 0;
  const std::uint64_t room = declared_size_ - handed_;
  const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
  if (keep > 0) {
    if (behind_) {
      // Waits for the previous buffer, so one at most is in flight and the buffer turned to next
      // is free to fill.
      if (!Settle()) return false;
      behind_->Post(buffers_[turn_], keep);
      in_flight_ = keep;
      turn_ ^= 1;
    } else if (!decoder_.Deliver(sink_, reporter_, buffers_[turn_], keep, result_)) {
      return false;
    }
    handed_ += keep;
  }
  // With 100 declared and 90 handed over, a size of 30 keeps 10 and ends here; a failed write
  // takes precedence over kTooLarge.
  if (size > keep) {
    if (Settle()) result_.fault = DecodeFault::kTooLarge;
    return false;
  }
  return true;
}

bool EntryDecoder::Output::Append(const std::uint8_t* data, std::size_t size) {
  if (!behind_) {
    // Written at once: no copy.
    const std::uint64_t room = declared_size_ - handed_;
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(size, room));
    if (keep > 0 && !decoder_.Deliver(sink_, reporter_, data, keep, result_)) return false;
    handed_ += keep;
    if (size > keep) result_.fault = DecodeFault::kTooLarge;
    return size == keep;
  }
  while (size > 0) {
    const std::size_t take = std::min(size, capacity());
    std::memcpy(buffer(), data, take);
    gathered_ += take;
    data += take;
    size -= take;
    // A full buffer goes out at once, so the next pass has room to copy into.
    if (capacity() == 0 && !Hand(0)) return false;
  }
  return true;
}

bool EntryDecoder::Output::Settle() {
  if (gathered_ > 0 && !Hand(0)) return false;
  if (!behind_) return result_.fault != DecodeFault::kWriteFailed;
  const bool ok = behind_->Wait();
  // Progress is reported on the caller's thread, once the write is confirmed.
  if (ok) reporter_.Progress(in_flight_);
  in_flight_ = 0;
  result_.written = behind_->written();
  result_.crc32 = behind_->crc32();
  if (!ok) result_.fault = DecodeFault::kWriteFailed;
  return ok;
}

}  // namespace unz
