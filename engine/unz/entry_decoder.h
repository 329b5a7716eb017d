// Turns one entry's stored bytes into its content: stored copy, whole-entry inflate when the sizes
// are sane, streaming inflate for large entries and to keep the decodable prefix of a damaged one.
// Output never goes past the declared size.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/unz/byte_source.h"
#include "engine/unz/data_cipher.h"
#include "engine/unz/entry_sink.h"
#include "engine/unz/fast_inflate_library.h"
#include "engine/unz/library_codecs.h"
#include "engine/unz/method_libraries.h"
#include "engine/unz/reporter.h"
#include "engine/unz/whole_inflate.h"

struct inflate_state;

namespace unz {

struct DecodeRequest {
  std::uint64_t data_offset = 0;    // file offset of the (possibly encrypted) data
  std::uint64_t available = 0;      // bytes of data present in the file
  bool cut_off = false;             // fewer bytes present than the compressed size says
  std::uint16_t method = 0;         // stored, deflated, or one a library decodes
  std::uint16_t flags = 0;          // the general purpose flags
  std::uint64_t declared_size = 0;  // uncompressed size from the directory
  DataCipher* cipher = nullptr;     // decrypts the data, or null
  bool crc_known = false;           // whether `crc32` is the content's CRC to check against
  std::uint32_t crc32 = 0;
  // The local header repeats the size and CRC; or, where the sizes follow the data, the data
  // descriptor at `descriptor_offset` (0: none) may.
  bool size_confirmed = false;
  std::uint64_t descriptor_offset = 0;
};

enum class DecodeFault {
  kNone,
  kDamaged,
  kCutOff,
  kTooLarge,
  kShort,
  kReadFailed,
  kWriteFailed,
  kUnauthentic,  // decoded whole, but the authentication code does not match (set by the run)
};

struct DecodeResult {
  std::uint64_t written = 0;
  std::uint32_t crc32 = 0;
  DecodeFault fault = DecodeFault::kNone;
  // Where decoding of a damaged deflate stream started again past its damage: how many times,
  // the offset in the data of the first byte skipped, and the bytes skipped in all.
  std::uint32_t gaps = 0;
  std::uint64_t gap_offset = 0;
  std::uint64_t skipped = 0;
  // A single flipped bit was found and put back, and the content is whole: the bit's place in the
  // data (byte mended_bit / 8, bit mended_bit % 8).
  bool mended = false;
  std::uint64_t mended_bit = 0;
};

// A reusable block of bytes that grows without clearing: every use fills what it asks for.
class ByteBuffer {
 public:
  std::uint8_t* Resize(std::size_t size) {
    if (size > capacity_ || !data_) {
      capacity_ = size > 0 ? size : 1;
      data_.reset(new std::uint8_t[capacity_]);
    }
    size_ = size;
    return data_.get();
  }
  void Shrink(std::size_t size) { size_ = size < size_ ? size : size_; }
  std::uint8_t* data() { return data_.get(); }
  std::size_t size() const { return size_; }

 private:
  std::unique_ptr<std::uint8_t[]> data_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;
};

// The sizes that choose the decoder's paths. The defaults are the shipped ones; tests shrink them
// to take the streaming and second-thread paths on entries of a few kilobytes.
struct DecoderSizes {
  // Entries up to this size (both sides) are inflated in one call. Larger ones stream through
  // small reused buffers: a whole-entry buffer costs a fresh page every 4 KiB, which outweighs the
  // inflating itself for an entry of a few megabytes.
  std::uint64_t whole_entry_limit = std::uint64_t{1} << 20;
  std::size_t input_chunk = std::size_t{256} << 10;
  // Large enough that the decoder seldom meets the end of its output (its slower careful path)
  // and the writer makes few calls; small enough to stay in cache until it is written.
  std::size_t output_chunk = std::size_t{1} << 20;
  // Entries from this size on are written on a second thread, where the machine has two cores.
  std::uint64_t write_behind_from = std::uint64_t{8} << 20;
  // bzip2 entries from this size on have their blocks decoded two at a time, where the machine
  // has two cores.
  std::uint64_t bzip2_blocks_from = std::uint64_t{4} << 20;
  // The compressed bytes searched for bzip2 blocks at once: several blocks (a block takes at most
  // about a megabyte).
  std::size_t bzip2_window = std::size_t{8} << 20;
};

class EntryDecoder {
 public:
  explicit EntryDecoder(const DecoderSizes& sizes = {});
  ~EntryDecoder();
  EntryDecoder(const EntryDecoder&) = delete;
  EntryDecoder& operator=(const EntryDecoder&) = delete;

  DecodeResult Decode(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                      Reporter& reporter);
  // Whether entries of `method` can be decoded here; loads the method's library the first time.
  bool Supports(std::uint16_t method);

 private:
  // Deflate64, by the engine's own decoder.
  DecodeResult DecodeDeflate64(const ByteSource& source, const DecodeRequest& request,
                               EntrySink& sink, Reporter& reporter);
  // bzip2, LZMA, zstd and xz: fed through their library's decoder a chunk at a time. It goes on
  // from `result`: the output bytes written already are decoded again but not written again.
  DecodeResult DecodeThroughLibrary(const ByteSource& source, const DecodeRequest& request,
                                    EntrySink& sink, Reporter& reporter, DecodeResult result = {});
  // A large bzip2 entry's blocks, two at a time on two threads. True when it settled the entry;
  // false when the entry is to be decoded as one stream, with `result` holding what was written.
  bool DecodeBzip2InBlocks(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                           Reporter& reporter, DecodeResult& result);
  DecodeResult CopyStored(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                          Reporter& reporter);
  bool InflateWhole(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                    Reporter& reporter, DecodeResult& result);
  DecodeResult InflateStreaming(const ByteSource& source, const DecodeRequest& request,
                                const std::uint8_t* preloaded, EntrySink& sink, Reporter& reporter);
  // The fast streaming pass. True when it settled the entry (done, or a read, write or size
  // fault); false when the stream did not end cleanly, with `result` holding what was written.
  bool InflateFast(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                   Reporter& reporter, DecodeResult& result);
  // zlib's pass, which hands out every byte decoded before a fault. It goes on from `result`:
  // the output bytes written already are decoded again but not written again. With
  // `unknown_window`, the stream is taken to follow 32 KiB of unknown bytes, written as blanks:
  // damage that turns a distance into one reaching before the entry's first byte (zlib's
  // "invalid distance too far back") then costs those bytes instead of the rest of the entry.
  DecodeResult InflateSalvaging(const ByteSource& source, const DecodeRequest& request,
                                const std::uint8_t* preloaded, EntrySink& sink, Reporter& reporter,
                                DecodeResult result, bool unknown_window = false);

  // A deflated entry that came out damaged (a fault, more than its size, or a CRC that does not
  // match): decoded again whole, going on past each damage, and written again when that brings
  // back more. Entries whose content is not markup are left as they came out.
  void Resynchronise(const ByteSource& source, const DecodeRequest& request, EntrySink& sink,
                     DecodeResult& result);

  class Output;  // where output goes: here, or behind on a second thread

  // Writes decoded bytes to the sink and counts them: CRC, bytes written, progress. False, with
  // the fault set, when the write failed.
  bool Deliver(EntrySink& sink, Reporter& reporter, const std::uint8_t* data, std::size_t size,
               DecodeResult& result);
  // The entry CRC (the gzip polynomial), from whichever library is the faster to have.
  std::uint32_t Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size);

  const DecoderSizes sizes_;
  WholeInflater whole_;
  FastInflateLibrary fast_library_;
  Bzip2Library bzip2_library_;
  LzmaLibrary lzma_library_;
  ZstdLibrary zstd_library_;
  std::unique_ptr<inflate_state> fast_;
  std::uint64_t crc_bytes_ = 0;
  ByteBuffer input_;
  ByteBuffer output_;
  ByteBuffer output_behind_;  // the second output buffer of a write-behind
  ByteBuffer chunk_;
};

}  // namespace unz
