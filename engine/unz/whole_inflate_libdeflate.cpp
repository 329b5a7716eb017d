// libdeflate decodes a whole stream about twice as fast as zlib.
#include <libdeflate.h>

#include <new>

#include "engine/unz/whole_inflate.h"

namespace unz {

// Each object owns one decompressor, reused by its Inflate calls, so two threads must not inflate
// through the same object at once; Crc32 touches no state.
struct WholeInflater::State {
  libdeflate_decompressor* decompressor = nullptr;
};

WholeInflater::WholeInflater() : state_(std::make_unique<State>()) {
  state_->decompressor = libdeflate_alloc_decompressor();
  if (state_->decompressor == nullptr) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() { libdeflate_free_decompressor(state_->decompressor); }

bool WholeInflater::Inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                            std::size_t out_size, std::size_t& actual) {
  actual = 0;
  // Passing `&actual` lets a stream end short of `out_size` and still succeed; with null,
  // libdeflate would demand an exact fill.
  return libdeflate_deflate_decompress(state_->decompressor, in, in_size, out, out_size, &actual) ==
         LIBDEFLATE_SUCCESS;
}

std::uint32_t WholeInflater::Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, data, size));
}

}  // namespace unz
