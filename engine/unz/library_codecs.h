// Stream decoders of the methods whose work a library does: bzip2 (12), LZMA (14), zstd (93) and
// xz (95).
// Each takes input and gives output a buffer at a time, so an entry of any size is decoded in
// fixed room, and tells when its stream ends or cannot go on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/unz/method_libraries.h"

namespace unz {

class StreamCodec {
 public:
  enum class Step { kMore, kEnd, kFault };
  virtual ~StreamCodec() = default;
  // Decodes from `in` (`in_left` bytes) into `out` (`out_left` bytes of room), moving both on by
  // what was used; `input_ended` says that no input follows what is given.
  virtual Step Run(const std::uint8_t*& in, std::size_t& in_left, std::uint8_t*& out,
                   std::size_t& out_left, bool input_ended) = 0;
};

// Null when the decoder cannot be set up (no memory).
std::unique_ptr<StreamCodec> MakeBzip2Codec(const Bzip2Library& library);
// The zip form of LZMA: a 4-byte version and size, then the coder's 5 property bytes, then the
// data; `end_marker` (flag bit 1) says the data end with a marker, else `declared_size` ends them.
std::unique_ptr<StreamCodec> MakeLzmaCodec(const LzmaLibrary& library, bool end_marker,
                                           std::uint64_t declared_size);
std::unique_ptr<StreamCodec> MakeXzCodec(const LzmaLibrary& library);
std::unique_ptr<StreamCodec> MakeZstdCodec(const ZstdLibrary& library);

}  // namespace unz
