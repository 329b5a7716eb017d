// Deflate64 (method 9): deflate with a 64 KiB window, a last length code that takes 16 extra bits
// (lengths up to 65,538) and two more distance codes (distances up to 65,536). No packaged
// library decodes it, so the engine has its own decoder. It pulls the entry's data through a
// window it refills, and hands its output out a buffer at a time. A damaged or cut-off stream
// keeps what came out before the fault.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/unz/byte_source.h"
#include "engine/unz/data_cipher.h"

namespace unz {

enum class Deflate64Outcome {
  kEnded,       // the last block ended
  kCutOff,      // the data ended first
  kDamaged,     // the data cannot be deflate64 from some point on
  kReadFailed,  // the source could not be read
  kStopped,     // the receiver of the output refused more
};

// Decodes the `available` bytes at `offset` of `source` (decrypted with `cipher` where it is
// given); `emit` takes each piece of output and returns false to stop. Where plenty of data lie
// ahead, a fast loop reads the codes with no check per field; `careful_only` keeps to the checked
// path everywhere, so that the fuzz target can hold the two to the same output.
Deflate64Outcome InflateDeflate64(const ByteSource& source, std::uint64_t offset,
                                  std::uint64_t available, DataCipher* cipher,
                                  const std::function<bool(const std::uint8_t*, std::size_t)>& emit,
                                  bool careful_only = false);

}  // namespace unz
