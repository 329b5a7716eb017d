// Inflating an entry held whole in memory into a buffer of its declared size, and the CRC of
// small amounts: the common case of a run, done by the fastest library the platform has.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

namespace unz {

class WholeInflater {
 public:
  // Throws std::bad_alloc when the decoder's state cannot be had.
  WholeInflater();
  ~WholeInflater();
  WholeInflater(const WholeInflater&) = delete;
  WholeInflater& operator=(const WholeInflater&) = delete;

  // Inflates the raw deflate stream `in` into `out`; true when the stream ends within `out`,
  // with `actual` bytes written. False when it is damaged or holds more than `out` has room for.
  bool Inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size,
               std::size_t& actual);

  static std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace unz
