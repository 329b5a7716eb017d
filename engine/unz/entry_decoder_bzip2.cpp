// Large bzip2 entries, two blocks at a time: the blocks of a bzip2 stream depend on nothing
// before them, so while this thread decodes one block (writing its output as it comes), a second
// thread decodes the next into memory, written when this one is done. Anything the block search
// cannot settle (a cut-off or damaged stream, a block larger than the window, a false mark) goes
// back to decoding the entry as one stream, which writes only what was not written yet.
#include <algorithm>
#include <memory>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/unz/bzip2_blocks.h"
#include "engine/unz/decoder_output.h"
#include "engine/unz/entry_decoder.h"

namespace unz {
namespace {

// Compressed bytes searched at once: several blocks (a block takes at most about a megabyte).
constexpr std::size_t kBlockWindow = std::size_t{8} << 20;
// A block decoded on the second thread is held in memory up to this much; a block that expands
// further (runs of one byte expand up to 50-fold) is decoded here, a stretch at a time.
constexpr std::size_t kHeldBlockLimit = std::size_t{16} << 20;

// Decodes one block's stream into `out`; false when it does not decode whole within `limit`.
bool DecodeBlockIntoMemory(const Bzip2Library& library, const std::vector<std::uint8_t>& stream,
                           std::vector<std::uint8_t>& out, std::size_t limit) {
  std::unique_ptr<StreamCodec> codec = MakeBzip2Codec(library);
  if (!codec) return false;
  out.resize(std::min<std::size_t>(limit, std::size_t{1} << 20));
  const std::uint8_t* in = stream.data();
  std::size_t in_left = stream.size();
  std::size_t used = 0;
  for (;;) {
    if (used == out.size()) {
      if (out.size() >= limit) return false;
      out.resize(std::min(limit, out.size() * 2));
    }
    std::uint8_t* next = out.data() + used;
    std::size_t room = out.size() - used;
    const std::size_t room_before = room;
    const StreamCodec::Step step = codec->Run(in, in_left, next, room, true);
    used += room_before - room;
    if (step == StreamCodec::Step::kEnd) {
      out.resize(used);
      return true;
    }
    if (step == StreamCodec::Step::kFault || (room == room_before && in_left == 0)) return false;
  }
}

}  // namespace

bool EntryDecoder::DecodeBzip2InBlocks(const ByteSource& source, const DecodeRequest& request,
                                       EntrySink& sink, Reporter& reporter, DecodeResult& result) {
  std::vector<std::uint8_t> window;
  window.reserve(kBlockWindow);
  std::vector<Bzip2Block> blocks;
  std::vector<std::uint8_t> here_stream, behind_stream, behind_output;
  std::uint64_t consumed = 0;
  Output output(*this, sink, reporter, request.declared_size, result);
  // Decodes a block's stream here, writing as it goes. kMore: decoded whole.
  enum class Here { kMore, kSettled, kGiveUp };
  const auto decode_here = [&](const std::vector<std::uint8_t>& stream) {
    std::unique_ptr<StreamCodec> codec = MakeBzip2Codec(bzip2_library_);
    if (!codec) return Here::kGiveUp;
    const std::uint8_t* in = stream.data();
    std::size_t in_left = stream.size();
    for (;;) {
      std::uint8_t* out = output.buffer();
      std::size_t room = output.capacity();
      const StreamCodec::Step step = codec->Run(in, in_left, out, room, true);
      const std::size_t produced = output.capacity() - room;
      if (!output.Hand(produced)) return Here::kSettled;
      if (step == StreamCodec::Step::kEnd) return Here::kMore;
      if (step == StreamCodec::Step::kFault || (produced == 0 && in_left == 0))
        return Here::kGiveUp;
    }
  };
  // Ends the block search: true when it settled the entry, false to decode it as one stream.
  const auto finish = [&](bool settled) {
    if (!output.Settle()) return true;
    return settled;
  };

  for (;;) {
    // Refill the window behind what is kept of it.
    const std::size_t kept = window.size();
    const std::size_t want = static_cast<std::size_t>(
        std::min<std::uint64_t>(kBlockWindow - kept, request.available - consumed));
    window.resize(kept + want);
    const std::int64_t got =
        want > 0 ? source.ReadAt(request.data_offset + consumed, window.data() + kept, want) : 0;
    if (got < 0) {
      if (output.Settle()) result.fault = DecodeFault::kReadFailed;
      return true;
    }
    window.resize(kept + static_cast<std::size_t>(got));
    if (request.cipher != nullptr)
      request.cipher->Decrypt(window.data() + kept, window.size() - kept);
    consumed += static_cast<std::uint64_t>(got);
    const bool input_ended = static_cast<std::size_t>(got) < want || consumed >= request.available;

    blocks.clear();
    const Bzip2Scan scan = FindBzip2Blocks(window.data(), window.size(), blocks);
    for (std::size_t k = 0; k < blocks.size(); k += 2) {
      if (!MakeBzip2BlockStream(window.data(), blocks[k], here_stream)) return finish(false);
      const bool pair = k + 1 < blocks.size() &&
                        MakeBzip2BlockStream(window.data(), blocks[k + 1], behind_stream);
      bool behind_ok = false;
      std::thread behind;
      if (pair) {
        try {
          behind = std::thread([&] {
            behind_ok = DecodeBlockIntoMemory(bzip2_library_, behind_stream, behind_output,
                                              kHeldBlockLimit);
          });
        } catch (const std::system_error&) {
          // No thread to be had: the next block is decoded here after this one.
        }
      }
      const Here here = decode_here(here_stream);
      const bool behind_ran = behind.joinable();
      if (behind_ran) behind.join();
      if (here == Here::kSettled) return true;
      if (here == Here::kGiveUp) return finish(false);
      if (k + 1 == blocks.size()) break;
      if (!pair) return finish(false);  // a block too short to be one
      if (behind_ran && behind_ok) {
        if (!output.Append(behind_output.data(), behind_output.size())) return true;
        continue;
      }
      // No second thread, a block too large to hold, or one that does not decode: here, a
      // stretch at a time, which also tells the last two apart.
      const Here next = decode_here(behind_stream);
      if (next == Here::kSettled) return true;
      if (next == Here::kGiveUp) return finish(false);
    }
    if (input_ended) {
      if (!scan.ended) return finish(false);  // the stream does not end here: one stream says how
      if (output.Settle() && result.written < request.declared_size)
        result.fault = DecodeFault::kShort;
      return true;
    }
    // Keep the open block, or the last bytes, where a mark may begin that the next bytes end.
    constexpr std::size_t kMarkBytes = 6;
    const std::size_t from = std::min(static_cast<std::size_t>(scan.resume_bit / 8),
                                      window.size() > kMarkBytes ? window.size() - kMarkBytes : 0);
    if (from == 0) return finish(false);  // one block fills the window: not one a writer makes
    window.erase(window.begin(), window.begin() + static_cast<std::ptrdiff_t>(from));
  }
}

}  // namespace unz
