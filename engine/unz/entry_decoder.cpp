// Decoding of stored and deflated data. A whole-entry inflater handles the common case (whole entry
// in memory, one call); ISA-L's streaming inflate, much faster than zlib's, handles entries too
// large for that. A stream that does not end cleanly goes to zlib's inflate, which
// recovers what a damaged or cut-off stream still yields, since it hands out every byte decoded
// before the fault.
#include "engine/unz/entry_decoder.h"

#include <isa-l/igzip_lib.h>
#include <zlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "engine/unz/decoder_output.h"
#include "zipformat/records.h"

namespace unz {
namespace {

constexpr std::size_t kStoredChunk = 8u << 20;
// Deflate cannot expand more than about 1032 to 1; a declared size beyond that is not sane.
constexpr std::uint64_t kMaxRatio = 1032;

// A run takes the CRC of this much with libdeflate before it loads ISA-L, whose CRC is faster:
// loading the library costs about what libdeflate's CRC takes for this much.
constexpr std::uint64_t kFastCrcFrom = 4u << 20;

class ZStream {
 public:
  ZStream() { ok_ = inflateInit2(&z_, -MAX_WBITS) == Z_OK; }
  ~ZStream() {
    if (ok_) inflateEnd(&z_);
  }
  ZStream(const ZStream&) = delete;
  ZStream& operator=(const ZStream&) = delete;
  bool ok() const { return ok_; }
  z_stream& z() { return z_; }

 private:
  z_stream z_{};
  bool ok_ = false;
};

}  // namespace

EntryDecoder::EntryDecoder(const DecoderSizes& sizes) : sizes_(sizes) {}

EntryDecoder::~EntryDecoder() = default;

bool EntryDecoder::Deliver(EntrySink& sink, Reporter& reporter, const std::uint8_t* data,
                           std::size_t size, DecodeResult& result) {
  if (!sink.Write(data, size)) {
    result.fault = DecodeFault::kWriteFailed;
    return false;
  }
  result.crc32 = Crc32(result.crc32, data, size);
  result.written += size;
  reporter.Progress(size);
  return true;
}

std::uint32_t EntryDecoder::Crc32(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  crc_bytes_ += size;
  if (crc_bytes_ >= kFastCrcFrom && fast_library_.Load())
    return fast_library_.Crc32(crc, data, size);
  return WholeInflater::Crc32(crc, data, size);
}

DecodeResult EntryDecoder::Decode(const ByteSource& source, const DecodeRequest& request,
                                  EntrySink& sink, Reporter& reporter) {
  if (request.method == zipformat::kMethodStored) {
    return CopyStored(source, request, sink, reporter);
  }
  if (request.method == zipformat::kMethodDeflate64)
    return DecodeDeflate64(source, request, sink, reporter);
  if (request.method != zipformat::kMethodDeflated)
    return DecodeThroughLibrary(source, request, sink, reporter);
  DecodeResult result;
  const bool sane = !request.cut_off && request.available <= sizes_.whole_entry_limit &&
                    request.declared_size <= sizes_.whole_entry_limit &&
                    request.declared_size <= request.available * kMaxRatio + 64;
  if (!(sane && InflateWhole(source, request, sink, reporter, result))) {
    if (result.fault == DecodeFault::kReadFailed || result.fault == DecodeFault::kWriteFailed)
      return result;
    // The whole-entry attempt left the decrypted input in input_ when it read everything.
    const bool preloaded = sane && input_.size() >= request.available;
    result = InflateStreaming(source, request, preloaded ? input_.data() : nullptr, sink, reporter);
  }
  Resynchronise(source, request, sink, result);
  return result;
}

DecodeResult EntryDecoder::CopyStored(const ByteSource& source, const DecodeRequest& request,
                                      EntrySink& sink, Reporter& reporter) {
  DecodeResult result;
  const std::uint64_t total = std::min(request.available, request.declared_size);
  input_.Resize(static_cast<std::size_t>(
      std::min<std::uint64_t>(kStoredChunk, std::max<std::uint64_t>(total, 1))));
  const bool kernel_copy = request.cipher == nullptr && source.Descriptor() >= 0;
  std::uint64_t done = 0;
  while (done < total) {
    const std::size_t chunk =
        static_cast<std::size_t>(std::min<std::uint64_t>(input_.size(), total - done));
    const std::uint64_t offset = request.data_offset + done;
    std::int64_t copied = kernel_copy ? sink.CopyFrom(source.Descriptor(), offset, chunk) : -2;
    if (copied == -1) {
      result.fault = DecodeFault::kWriteFailed;
      return result;
    }
    // The CRC is taken from the source: after a kernel copy its pages are in memory already.
    std::int64_t got = source.ReadAt(offset, input_.data(), chunk);
    if (got < 0) {
      result.fault = DecodeFault::kReadFailed;
      return result;
    }
    std::size_t n = static_cast<std::size_t>(got);
    if (copied >= 0 && static_cast<std::size_t>(copied) < n) n = static_cast<std::size_t>(copied);
    if (copied == -2) {
      if (request.cipher != nullptr) request.cipher->Decrypt(input_.data(), n);
      if (!sink.Write(input_.data(), n)) {
        result.fault = DecodeFault::kWriteFailed;
        return result;
      }
    }
    result.crc32 = Crc32(result.crc32, input_.data(), n);
    result.written += n;
    done += n;
    reporter.Progress(n);
    if (n < chunk) break;  // the file ended early
  }
  if (request.available > request.declared_size) {
    result.fault = DecodeFault::kTooLarge;
  } else if (result.written < request.declared_size) {
    result.fault =
        request.cut_off || result.written < total ? DecodeFault::kCutOff : DecodeFault::kShort;
  }
  return result;
}

bool EntryDecoder::InflateWhole(const ByteSource& source, const DecodeRequest& request,
                                EntrySink& sink, Reporter& reporter, DecodeResult& result) {
  input_.Resize(static_cast<std::size_t>(request.available));
  std::int64_t got = source.ReadAt(request.data_offset, input_.data(), input_.size());
  if (got < 0) {
    result.fault = DecodeFault::kReadFailed;
    return false;
  }
  if (static_cast<std::uint64_t>(got) < request.available) {
    input_.Shrink(static_cast<std::size_t>(got));
    return false;  // the file ended early: stream what there is
  }
  if (request.cipher != nullptr) request.cipher->Decrypt(input_.data(), input_.size());
  output_.Resize(static_cast<std::size_t>(request.declared_size));
  std::size_t actual = 0;
  if (!whole_.Inflate(input_.data(), input_.size(), output_.data(), output_.size(), actual))
    return false;  // damaged or larger than declared: stream it
  if (!sink.Write(output_.data(), actual)) {
    result.fault = DecodeFault::kWriteFailed;
    return false;
  }
  result.crc32 = Crc32(0, output_.data(), actual);
  result.written = actual;
  reporter.Progress(actual);
  if (actual < request.declared_size) result.fault = DecodeFault::kShort;
  return true;
}

DecodeResult EntryDecoder::InflateStreaming(const ByteSource& source, const DecodeRequest& request,
                                            const std::uint8_t* preloaded, EntrySink& sink,
                                            Reporter& reporter) {
  DecodeResult result;
  // The fast pass reads the source itself: a preloaded stream already failed the whole-entry
  // inflate, so it goes to zlib at once.
  if (preloaded == nullptr) {
    if (InflateFast(source, request, sink, reporter, result)) return result;
    if (request.cipher != nullptr) request.cipher->Rewind();  // zlib reads the data again
  }
  return InflateSalvaging(source, request, preloaded, sink, reporter, result);
}

bool EntryDecoder::InflateFast(const ByteSource& source, const DecodeRequest& request,
                               EntrySink& sink, Reporter& reporter, DecodeResult& result) {
  if (!fast_library_.Load()) return false;  // zlib streams it
  // Made when a first entry streams, and left unfilled: the state is 85 KiB of fresh pages that
  // a run of small entries never needs, and isal_inflate_init sets what a stream reads.
  if (!fast_) fast_ = std::make_unique_for_overwrite<inflate_state>();
  inflate_state& s = *fast_;
  fast_library_.InflateInit(&s);
  s.crc_flag = ISAL_DEFLATE;
  std::uint8_t* const chunk_in = chunk_.Resize(sizes_.input_chunk);
  // A large entry is written behind the inflater, which fills the two output buffers by turns.
  Output output(*this, sink, reporter, request.declared_size, result);
  std::uint64_t consumed = 0;
  bool input_ended = false;
  for (;;) {
    if (s.avail_in == 0 && !input_ended) {
      const std::uint64_t left = request.available - consumed;
      const std::size_t want =
          static_cast<std::size_t>(std::min<std::uint64_t>(left, sizes_.input_chunk));
      const std::int64_t got =
          want > 0 ? source.ReadAt(request.data_offset + consumed, chunk_in, want) : 0;
      if (got < 0) {
        if (output.Settle()) result.fault = DecodeFault::kReadFailed;
        return true;
      }
      const std::size_t n = static_cast<std::size_t>(got);
      if (request.cipher != nullptr) request.cipher->Decrypt(chunk_in, n);
      s.next_in = chunk_in;
      s.avail_in = static_cast<std::uint32_t>(n);
      consumed += n;
      if (n < want || consumed >= request.available) input_ended = true;
    }
    const std::uint32_t in_before = s.avail_in;
    s.next_out = output.buffer();
    s.avail_out = static_cast<std::uint32_t>(output.capacity());
    const int rc = fast_library_.Inflate(&s);
    // Damaged here: zlib salvages, from the bytes written before this call. What this call gave
    // may end in bytes that the faulty symbol made up: a match reaching before the stream's
    // start comes out as whatever the decoder's history held, and only then is refused.
    if (rc < 0) return !output.Settle();
    const std::size_t produced = output.capacity() - s.avail_out;
    if (!output.Hand(produced)) return true;
    if (s.block_state == ISAL_BLOCK_FINISH) {
      if (output.Settle() && result.written < request.declared_size)
        result.fault = DecodeFault::kShort;
      return true;
    }
    // No more input and nothing more coming out: the stream is unfinished.
    if (produced == 0 && s.avail_in == in_before && (s.avail_in > 0 || input_ended))
      return !output.Settle();
  }
}

DecodeResult EntryDecoder::InflateSalvaging(const ByteSource& source, const DecodeRequest& request,
                                            const std::uint8_t* preloaded, EntrySink& sink,
                                            Reporter& reporter, DecodeResult result,
                                            bool unknown_window) {
  const std::uint64_t skip = result.written;
  std::uint64_t decoded = 0;  // output bytes zlib produced so far
  ZStream stream;
  if (!stream.ok()) throw std::bad_alloc();
  z_stream& z = stream.z();
  if (unknown_window) {
    // Blanks: they end a word and open no markup, in the XML parts that matter most here.
    const std::vector<Bytef> blanks(std::size_t{1} << 15, ' ');
    inflateSetDictionary(&z, blanks.data(), static_cast<uInt>(blanks.size()));
  }
  std::uint8_t* const chunk_in = preloaded == nullptr ? chunk_.Resize(sizes_.input_chunk) : nullptr;
  output_.Resize(sizes_.output_chunk);

  std::uint64_t consumed = 0;  // input bytes handed to zlib so far
  bool input_ended = false;
  bool stream_ended = false;
  for (;;) {
    if (z.avail_in == 0 && !input_ended) {
      if (preloaded != nullptr) {
        // Hand over the buffer in slices zlib's 32-bit counters can hold.
        const std::uint64_t left = request.available - consumed;
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, 1u << 30));
        z.next_in = const_cast<Bytef*>(preloaded + consumed);
        z.avail_in = static_cast<uInt>(n);
        consumed += n;
        if (consumed >= request.available) input_ended = true;
      } else {
        const std::uint64_t left = request.available - consumed;
        const std::size_t want =
            static_cast<std::size_t>(std::min<std::uint64_t>(left, sizes_.input_chunk));
        std::int64_t got =
            want > 0 ? source.ReadAt(request.data_offset + consumed, chunk_in, want) : 0;
        if (got < 0) {
          result.fault = DecodeFault::kReadFailed;
          return result;
        }
        const std::size_t n = static_cast<std::size_t>(got);
        if (request.cipher != nullptr) request.cipher->Decrypt(chunk_in, n);
        z.next_in = chunk_in;
        z.avail_in = static_cast<uInt>(n);
        consumed += n;
        if (n < want || consumed >= request.available) input_ended = true;
      }
    }
    z.next_out = output_.data();
    z.avail_out = static_cast<uInt>(output_.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    const std::size_t produced = output_.size() - z.avail_out;
    // Bytes the fast pass wrote already are decoded again, not written again.
    const std::size_t from =
        decoded >= skip
            ? 0
            : static_cast<std::size_t>(std::min<std::uint64_t>(produced, skip - decoded));
    decoded += produced;
    const std::size_t fresh = produced - from;
    const std::uint64_t room = request.declared_size - result.written;
    const std::size_t keep = static_cast<std::size_t>(std::min<std::uint64_t>(fresh, room));
    if (keep > 0) {
      if (!Deliver(sink, reporter, output_.data() + from, keep, result)) return result;
    }
    if (fresh > keep) {
      result.fault = DecodeFault::kTooLarge;
      return result;
    }
    if (rc == Z_STREAM_END) {
      stream_ended = true;
      break;
    }
    if (rc == Z_OK) continue;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && !input_ended) continue;
    if (rc == Z_BUF_ERROR && z.avail_in == 0 && input_ended) break;  // stream unfinished
    if (rc == Z_DATA_ERROR && !unknown_window && z.msg != nullptr &&
        std::string_view(z.msg) == "invalid distance too far back") {
      // Damage made a distance reach before the entry's first byte: decoding again behind a
      // window of unknown bytes gives the same bytes up to here, and what follows.
      if (preloaded == nullptr && request.cipher != nullptr) request.cipher->Rewind();
      return InflateSalvaging(source, request, preloaded, sink, reporter, result, true);
    }
    break;  // Z_DATA_ERROR, Z_NEED_DICT, Z_MEM_ERROR: the stream is damaged here
  }
  if (!stream_ended) {
    const bool ran_dry = z.avail_in == 0 && input_ended;
    result.fault = ran_dry && request.cut_off ? DecodeFault::kCutOff : DecodeFault::kDamaged;
  } else if (unknown_window) {
    result.fault = DecodeFault::kDamaged;  // whole, but with unknown bytes in it
  } else if (result.written < request.declared_size) {
    result.fault = DecodeFault::kShort;
  }
  return result;
}

}  // namespace unz
