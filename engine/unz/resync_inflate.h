// Recovers what a damaged deflate stream still holds after its damage. Decoding runs under a
// check of the content (XML markup); where the stream faults or the content goes astray, the
// doubtful stretch is cut back, decoding starts again at the next point that decodes soundly (in
// the same block once its codes fall back into step, or at a later block's header), and the
// bytes that the gap hides stand as one marker per run. Bytes are never made up: a reference
// into the gap yields unknown bytes, unless the gap's length can be told from the bytes around
// it (gap_guess.h).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace unz {

struct ResyncResult {
  // The recovered content, platform::kUnknownBytesMarker in place of each run of unknown bytes.
  std::vector<std::uint8_t> bytes;
  std::uint32_t gaps = 0;          // places where decoding started again
  std::uint64_t first_gap_at = 0;  // offset in the compressed data of the first skipped byte
  std::uint64_t skipped = 0;       // compressed bytes skipped over all gaps
  bool ended = false;              // decoding reached the end of the stream's last block
  // Decoding went astray where the data go on, and no restart was found: the bytes it gave there,
  // which may read as content, were dropped with those before them that stray decoding can give.
  bool stray_dropped = false;
};

// What the entry's records say its content is: where the stream reaches a last block's end with
// exactly this, the end stands, whatever bytes follow it.
struct ToldContent {
  std::uint64_t size = 0;
  std::uint32_t crc32 = 0;
  // Two records tell the same size: it may measure a gap. A size that one damaged record gives
  // would put every copy across the gap onto other bytes.
  bool size_confirmed = false;
  // All the compressed data the records give are there: a fault in their last bytes is damage,
  // not where they were cut off.
  bool data_whole = false;
};

// Decodes `data` whole. False, with nothing done, when the content is of no kind that can be
// checked (then no restart can be told from a false one). Output stops at `limit` bytes. Work is
// linear in the data's size: candidates are tried within a budget per input byte. Without `told`,
// a last block's end followed by more data is weighed as possible damage.
bool ResyncInflate(std::span<const std::uint8_t> data, std::uint64_t limit, ResyncResult& result,
                   const std::optional<ToldContent>& told = std::nullopt);

}  // namespace unz
