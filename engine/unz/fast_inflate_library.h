// ISA-L, loaded when first needed: its streaming inflate and its CRC, faster than libdeflate's.
// Most runs extract a few small entries, which libdeflate inflates whole, and loading the library
// at start-up would cost each of them a noticeable part of their time.
#pragma once
#include <cstddef>
#include <cstdint>

#include "platform/dynamic_library.h"

struct inflate_state;

namespace unz {

class FastInflateLibrary {
 public:
  // Loads the library on the first call; false when it cannot be had, and the callers do
  // without it (zlib streams, libdeflate takes the CRC).
  bool Load();

  void InflateInit(inflate_state* state) const { inflate_init_(state); }
  int Inflate(inflate_state* state) const { return inflate_(state); }
  std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) const {
    return crc32_(crc, data, static_cast<std::uint64_t>(size));
  }

 private:
  platform::DynamicLibrary library_;
  bool tried_ = false;
  bool loaded_ = false;
  void (*inflate_init_)(inflate_state*) = nullptr;
  int (*inflate_)(inflate_state*) = nullptr;
  std::uint32_t (*crc32_)(std::uint32_t, const unsigned char*, std::uint64_t) = nullptr;
};

}  // namespace unz
