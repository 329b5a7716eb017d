// Large bzip2 entries, two blocks at a time: the blocks of a bzip2 stream depend on nothing
// before them, so while this thread decodes one block (writing its output as it comes), a second
// thread decodes the next ones into memory, written in their turn. Anything the block search
// cannot settle (a cut-off or damaged stream, a block larger than the window, a false mark) goes
// back to decoding the entry as one stream, which writes only what was not written yet.
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "engine/unz/bzip2_blocks.h"
#include "engine/unz/decoder_output.h"
#include "engine/unz/entry_decoder.h"

namespace unz {
namespace {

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

// Decodes the block streams handed to it, in order, into memory on a thread of its own, so that it
// is never idle while this thread writes: it has the next block before it ends the current one.
class BlockWorker {
 public:
  explicit BlockWorker(const Bzip2Library& library)
      : library_(library), thread_([this] { Run(); }) {}
  ~BlockWorker() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
  }
  BlockWorker(const BlockWorker&) = delete;
  BlockWorker& operator=(const BlockWorker&) = delete;

  void Post(std::vector<std::uint8_t> stream) {
    {
      std::lock_guard lock(mutex_);
      jobs_.push_back(Job{std::move(stream), {}, false});
    }
    changed_.notify_all();
  }
  std::size_t queued() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }
  // Waits for the oldest block handed over. True with its output when it decoded whole within
  // the limit; else false with its stream in `stream`, to be decoded here.
  bool Take(std::vector<std::uint8_t>& output, std::vector<std::uint8_t>& stream) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return done_ > 0; });
    Job& job = jobs_.front();
    const bool ok = job.ok;
    output.swap(job.output);
    stream.swap(job.stream);
    jobs_.pop_front();
    --done_;
    return ok;
  }

 private:
  struct Job {
    std::vector<std::uint8_t> stream;
    std::vector<std::uint8_t> output;
    bool ok;
  };

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return done_ < jobs_.size() || stopping_; });
      if (stopping_) return;
      // Only this thread touches a job until it is counted done; the deque keeps its place.
      Job& job = jobs_[done_];
      lock.unlock();
      job.ok = DecodeBlockIntoMemory(library_, job.stream, job.output, kHeldBlockLimit);
      lock.lock();
      ++done_;
      changed_.notify_all();
    }
  }

  const Bzip2Library& library_;
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<Job> jobs_;  // handed over and not yet taken, oldest first
  std::size_t done_ = 0;  // of those, the ones decoded
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace

bool EntryDecoder::DecodeBzip2InBlocks(const ByteSource& source, const DecodeRequest& request,
                                       EntrySink& sink, Reporter& reporter, DecodeResult& result) {
  std::vector<std::uint8_t> window;
  window.reserve(sizes_.bzip2_window);
  std::vector<Bzip2Block> blocks;
  std::vector<std::uint8_t> here_stream, behind_output;
  std::uint64_t consumed = 0;
  std::uint64_t block_number = 0;  // blocks before the window's first
  std::optional<BlockWorker> worker;
  try {
    worker.emplace(bzip2_library_);
  } catch (const std::system_error&) {
    // No thread to be had: every block is decoded here.
  }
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
        std::min<std::uint64_t>(sizes_.bzip2_window - kept, request.available - consumed));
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
    // Every other block goes to the worker, handed over up to two ahead of this thread.
    std::size_t next_post = 0;  // the next block of the window that may be handed over
    const auto feed = [&](std::size_t from) {
      if (!worker) return true;
      next_post = std::max(next_post, from);
      for (; next_post < blocks.size() && worker->queued() < 2; ++next_post) {
        if ((block_number + next_post) % 2 == 0) continue;  // one of this thread's
        std::vector<std::uint8_t> stream;
        if (!MakeBzip2BlockStream(window.data(), blocks[next_post], stream)) return false;
        worker->Post(std::move(stream));
      }
      return true;
    };
    for (std::size_t k = 0; k < blocks.size(); ++k) {
      const bool behind = worker && (block_number + k) % 2 == 1;
      // Hands over this block too where it is the worker's and was not yet (the window's first).
      if (!feed(k)) return finish(false);  // a block too short to be one
      Here here = Here::kMore;
      if (behind && worker->Take(behind_output, here_stream)) {
        if (!output.Append(behind_output.data(), behind_output.size())) return true;
      } else {
        // This thread's block; or the worker's, too large to hold or not decoding, done again
        // here a stretch at a time, which also tells the two apart.
        if (!behind && !MakeBzip2BlockStream(window.data(), blocks[k], here_stream))
          return finish(false);
        here = decode_here(here_stream);
      }
      if (here == Here::kSettled) return true;
      if (here == Here::kGiveUp) return finish(false);
    }
    block_number += blocks.size();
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
