// zlib, where the platform has no libdeflate: one inflate call over the whole stream.
#include <zlib.h>

#include <climits>
#include <new>

#include "engine/unz/whole_inflate.h"

namespace unz {

struct WholeInflater::State {
  z_stream z{};
};

WholeInflater::WholeInflater() : state_(std::make_unique<State>()) {
  if (inflateInit2(&state_->z, -MAX_WBITS) != Z_OK) throw std::bad_alloc();
}

WholeInflater::~WholeInflater() { inflateEnd(&state_->z); }

bool WholeInflater::Inflate(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out,
                            std::size_t out_size, std::size_t& actual) {
  actual = 0;
  // Whole entries are small (a megabyte or so): one call takes them, within zlib's counts.
  if (in_size > UINT_MAX || out_size > UINT_MAX) return false;
  z_stream& z = state_->z;
  if (inflateReset(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = out;
  z.avail_out = static_cast<uInt>(out_size);
  const int rc = inflate(&z, Z_FINISH);
  actual = out_size - z.avail_out;
  return rc == Z_STREAM_END;
}

std::uint32_t WholeInflater::Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const uInt piece = size > UINT_MAX ? UINT_MAX : static_cast<uInt>(size);
    crc = static_cast<std::uint32_t>(crc32(crc, data, piece));
    data += piece;
    size -= piece;
  }
  return crc;
}

}  // namespace unz
