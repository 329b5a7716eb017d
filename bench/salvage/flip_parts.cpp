// The mending of a flipped bit alone, on real entries as their own producers compressed them:
// each stream has bits flipped at random places, one at a time, and is mended told the entry's
// size and CRC. Reported: how many flips changed the content, how many came back exactly, how
// many came back otherwise (never to happen: listed on standard error), how many were left with
// the whole content decoding before the damage (nothing to mend), how many could not be mended
// (listed on standard error), and the time taken, in all and at worst. Built and run by
// flip_parts.sh; the stream files are named NAME__SIZE__CRC.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "engine/unz/bit_repair.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// What zlib makes of a stream, up to `limit` bytes; `whole` when it ends cleanly.
Bytes Inflate(const Bytes& stream, std::size_t limit, bool& whole) {
  Bytes out(limit);
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: flip_parts FLIPS_PER_STREAM STREAM...\n");
    return 2;
  }
  const int per_stream = std::atoi(argv[1]);
  std::mt19937_64 rng(20270105);
  long damaged = 0, exact = 0, otherwise = 0, whole_before = 0, unmended = 0;
  double total = 0, worst = 0;
  std::string worst_case;
  for (int i = 2; i < argc; ++i) {
    const std::string name = argv[i];
    const std::size_t crc_at = name.rfind("__");
    const std::size_t size_at = name.rfind("__", crc_at - 1);
    if (crc_at == std::string::npos || size_at == std::string::npos) continue;
    const std::uint64_t size = std::stoull(name.substr(size_at + 2, crc_at - size_at - 2));
    const std::uint32_t crc =
        static_cast<std::uint32_t>(std::stoul(name.substr(crc_at + 2), nullptr, 16));
    Bytes stream = ReadFile(name.c_str());
    bool whole = false;
    const Bytes truth = Inflate(stream, size, whole);
    if (!whole || truth.size() != size || stream.empty()) continue;
    for (int flip = 0; flip < per_stream; ++flip) {
      const std::uint64_t bit = rng() % (stream.size() * 8);
      stream[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
      const Bytes as_is = Inflate(stream, size + 1, whole);
      const std::string where = name + " bit " + std::to_string(bit);
      if (whole && as_is == truth) {  // a bit after the stream's end: no damage
      } else if (as_is.size() >= size && std::equal(truth.begin(), truth.end(), as_is.begin())) {
        ++damaged;
        ++whole_before;
      } else {
        ++damaged;
        unz::MendedBit mended;
        const auto began = std::chrono::steady_clock::now();
        const bool done = unz::MendFlippedBit(stream, size, crc, mended);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        total += seconds;
        if (seconds > worst) {
          worst = seconds;
          worst_case = where;
        }
        if (!done) {
          ++unmended;
          std::fprintf(stderr, "not mended: %s\n", where.c_str());
        } else if (mended.content == truth) {
          ++exact;
        } else {
          ++otherwise;
          std::fprintf(stderr, "MENDED WRONG: %s\n", where.c_str());
        }
      }
      stream[bit / 8] ^= static_cast<std::uint8_t>(1u << (bit % 8));
    }
  }
  std::printf(
      "| flips that damaged the content | mended exactly | mended otherwise | whole before "
      "the damage | not mended | time, all | time, worst |\n|---:|---:|---:|---:|---:|---:|"
      "---:|\n| %ld | %ld | %ld | %ld | %ld | %.2f s | %.3f s |\n",
      damaged, exact, otherwise, whole_before, unmended, total, worst);
  std::printf("\nslowest: %s\n", worst_case.c_str());
  return otherwise == 0 ? 0 : 1;
}
