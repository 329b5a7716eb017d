// The resynchronising decoder alone, on real XML parts: each part is deflated at levels 1, 6 and
// 9, damaged inside its compressed data (16 or 64 random bytes, or 64 zero bytes as a lost stretch
// of a disk or a download leaves, at a quarter, half and three quarters), and decoded twice, with
// and without the size and CRC that an entry's records tell. Reported per level and damage: how
// often decoding went on past the damage, how many outputs hold bytes the part does not (in that
// order), and the mean share of the bytes after the damage point that come back. Built and run by
// resync_parts.sh.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <tuple>

#include "engine/unz/resync_inflate.h"
#include "fuzz/engine/resync_inputs.h"
#include "platform/text.h"

namespace {

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// How many bytes zlib hands out of the stream's first `prefix` bytes: what lies before the damage.
std::size_t DecodedBefore(const std::string& stream, std::size_t prefix, std::size_t size) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  std::string out(size + 1024, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(prefix);
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  inflate(&z, Z_SYNC_FLUSH);
  const std::size_t n = z.total_out;
  inflateEnd(&z);
  return n;
}

// The known bytes that follow the first marker.
std::size_t KnownAfterGap(std::string_view recovered) {
  constexpr std::string_view marker = platform::kUnknownBytesMarker;
  std::size_t from = recovered.find(marker);
  std::size_t known = 0;
  while (from != std::string_view::npos) {
    from += marker.size();
    const std::size_t next = recovered.find(marker, from);
    known += (next == std::string_view::npos ? recovered.size() : next) - from;
    from = next;
  }
  return known;
}

struct Damage {
  const char* what;
  std::size_t length;
  int fill;  // -1: random bytes
};
constexpr Damage kDamages[] = {
    {"16 bytes", 16, -1}, {"64 bytes", 64, -1}, {"64 zero bytes", 64, 0}};

struct Tally {
  int cases = 0;
  int gapped = 0;
  int unfaithful = 0;
  double share = 0;
};

}  // namespace

int main(int argc, char** argv) {
  std::map<std::tuple<bool, int, int>, Tally> tallies;  // (told, level, damage)
  for (int a = 1; a < argc; ++a) {
    const std::string part = ReadFile(argv[a]);
    const unz::ToldContent told{
        part.size(),
        static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(part.data()), static_cast<uInt>(part.size()))),
        true};
    for (const int level : {1, 6, 9}) {
      const std::string stream = resync_inputs::Deflate(part, level);
      for (const double where : {0.25, 0.5, 0.75}) {
        for (int kind = 0; kind < static_cast<int>(std::size(kDamages)); ++kind) {
          const Damage& damage = kDamages[kind];
          for (unsigned seed = 0; seed < 2; ++seed) {
            std::mt19937 rng(static_cast<unsigned>(a * 1000 + level * 100) +
                             static_cast<unsigned>(damage.length) + seed +
                             static_cast<unsigned>(where * 10));
            std::string damaged = stream;
            const std::size_t at =
                static_cast<std::size_t>(static_cast<double>(damaged.size()) * where);
            for (std::size_t i = at; i < at + damage.length && i < damaged.size(); ++i)
              damaged[i] = static_cast<char>(damage.fill < 0 ? rng() & 0xFF : damage.fill);
            const std::size_t before = DecodedBefore(damaged, at, part.size());
            for (const bool with_told : {false, true}) {
              Tally& tally = tallies[{with_told, level, kind}];
              ++tally.cases;
              unz::ResyncResult r;
              unz::ResyncInflate(
                  {reinterpret_cast<const std::uint8_t*>(damaged.data()), damaged.size()},
                  part.size(), r, with_told ? std::optional<unz::ToldContent>(told) : std::nullopt);
              if (r.gaps == 0) continue;
              ++tally.gapped;
              const std::string_view recovered(reinterpret_cast<const char*>(r.bytes.data()),
                                               r.bytes.size());
              if (!resync_inputs::Faithful(recovered, part)) {
                ++tally.unfaithful;
                std::fprintf(stderr, "unfaithful: %s, level %d, %s at %.2f, seed %u%s\n", argv[a],
                             level, damage.what, where, seed, with_told ? ", told" : "");
                continue;
              }
              if (part.size() > before)
                tally.share += std::min(1.0, static_cast<double>(KnownAfterGap(recovered)) /
                                                 static_cast<double>(part.size() - before));
            }
          }
        }
      }
    }
  }
  std::printf(
      "| size and CRC | level | damage | cases | went on | unfaithful | after the damage |\n");
  std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
  for (const auto& [key, tally] : tallies) {
    const auto& [with_told, level, kind] = key;
    const int faithful = tally.gapped - tally.unfaithful;
    std::printf("| %s | %d | %s | %d | %d | %d | %.1f %% |\n", with_told ? "told" : "untold", level,
                kDamages[kind].what, tally.cases, tally.gapped, tally.unfaithful,
                faithful > 0 ? 100.0 * tally.share / faithful : 0.0);
  }
  return 0;
}
