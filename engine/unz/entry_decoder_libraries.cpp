// Deflate64, which the engine decodes itself, and the methods a library decodes (bzip2, LZMA,
// zstd, xz). The entry's data are read a chunk at a time (decrypted where the traditional cipher
// covers them) and decoded, and the output is written as it comes, held to the declared size. A
// damaged or cut-off stream keeps what came out before the fault, as a deflated one does.
#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/unz/decoder_output.h"
#include "engine/unz/deflate64.h"
#include "engine/unz/entry_decoder.h"
#include "engine/unz/write_behind.h"
#include "zipformat/records.h"

namespace unz {

bool EntryDecoder::Supports(std::uint16_t method) {
  switch (method) {
    case zipformat::kMethodStored:
    case zipformat::kMethodDeflated:
    case zipformat::kMethodDeflate64:
      return true;
    case zipformat::kMethodBzip2:
      return bzip2_library_.Load();
    case zipformat::kMethodLzma:
    case zipformat::kMethodXz:
      return lzma_library_.Load();
    case zipformat::kMethodZstd:
      return zstd_library_.Load();
    default:
      return false;
  }
}

DecodeResult EntryDecoder::DecodeDeflate64(const ByteSource& source, const DecodeRequest& request,
                                           EntrySink& sink, Reporter& reporter) {
  DecodeResult result;
  Output output(*this, sink, reporter, request.declared_size, result);
  const auto emit = [&](const std::uint8_t* data, std::size_t size) {
    return output.Append(data, size);
  };
  const Deflate64Outcome outcome =
      InflateDeflate64(source, request.data_offset, request.available, request.cipher, emit);
  // Stopped: `emit` settled the entry, on a failed write or more than the declared size.
  if (outcome == Deflate64Outcome::kStopped || !output.Settle()) return result;
  switch (outcome) {
    case Deflate64Outcome::kEnded:
      if (result.written < request.declared_size) result.fault = DecodeFault::kShort;
      break;
    case Deflate64Outcome::kCutOff:
      result.fault = DecodeFault::kCutOff;
      break;
    case Deflate64Outcome::kDamaged:
      result.fault = DecodeFault::kDamaged;
      break;
    case Deflate64Outcome::kReadFailed:
      result.fault = DecodeFault::kReadFailed;
      break;
    case Deflate64Outcome::kStopped:
      break;
  }
  return result;
}

DecodeResult EntryDecoder::DecodeThroughLibrary(const ByteSource& source,
                                                const DecodeRequest& request, EntrySink& sink,
                                                Reporter& reporter, DecodeResult result) {
  if (request.method == zipformat::kMethodBzip2 && result.written == 0 &&
      WriteBehind::WorthIt(request.declared_size, sizes_.bzip2_blocks_from) &&
      bzip2_library_.Load()) {
    if (DecodeBzip2InBlocks(source, request, sink, reporter, result)) return result;
    if (request.cipher != nullptr) request.cipher->Rewind();  // read again from the start
  }
  std::uint64_t skip = result.written;  // decoded again, not written again
  std::unique_ptr<StreamCodec> codec;
  if (request.method == zipformat::kMethodBzip2 && bzip2_library_.Load()) {
    codec = MakeBzip2Codec(bzip2_library_);
  } else if (request.method == zipformat::kMethodLzma && lzma_library_.Load()) {
    codec = MakeLzmaCodec(lzma_library_, (request.flags & zipformat::kFlagLzmaEndMarker) != 0,
                          request.declared_size);
  } else if (request.method == zipformat::kMethodXz && lzma_library_.Load()) {
    codec = MakeXzCodec(lzma_library_);
  } else if (request.method == zipformat::kMethodZstd && zstd_library_.Load()) {
    codec = MakeZstdCodec(zstd_library_);
  }
  if (!codec) {
    result.fault = DecodeFault::kDamaged;
    return result;
  }
  std::uint8_t* const chunk = chunk_.Resize(sizes_.input_chunk);
  Output output(*this, sink, reporter, request.declared_size, result);
  // Settles the entry with `fault` unless a write failed first.
  const auto end = [&](DecodeFault fault) {
    if (output.Settle()) result.fault = fault;
    return result;
  };
  const std::uint8_t* in = chunk;
  std::size_t in_left = 0;
  std::uint64_t consumed = 0;
  bool input_ended = request.available == 0;
  for (;;) {
    if (in_left == 0 && !input_ended) {
      const std::size_t want = static_cast<std::size_t>(
          std::min<std::uint64_t>(request.available - consumed, sizes_.input_chunk));
      const std::int64_t got = source.ReadAt(request.data_offset + consumed, chunk, want);
      if (got < 0) return end(DecodeFault::kReadFailed);
      in = chunk;
      in_left = static_cast<std::size_t>(got);
      if (request.cipher != nullptr) request.cipher->Decrypt(chunk, in_left);
      consumed += in_left;
      if (in_left < want || consumed >= request.available) input_ended = true;
    }
    const std::size_t in_before = in_left;
    std::uint8_t* out = output.buffer();
    std::size_t out_left = output.capacity();
    const StreamCodec::Step step = codec->Run(in, in_left, out, out_left, input_ended);
    const std::size_t produced = output.capacity() - out_left;
    const std::size_t from = static_cast<std::size_t>(std::min<std::uint64_t>(produced, skip));
    skip -= from;
    if (from > 0) std::memmove(output.buffer(), output.buffer() + from, produced - from);
    if (!output.Hand(produced - from)) return result;
    if (step == StreamCodec::Step::kFault) return end(DecodeFault::kDamaged);
    if (step == StreamCodec::Step::kEnd) {
      if (output.Settle() && result.written < request.declared_size)
        result.fault = DecodeFault::kShort;
      return result;
    }
    // Nothing more can come: the data end before the stream does.
    if (produced == 0 && in_left == in_before && (input_ended || in_left > 0))
      return end(input_ended ? DecodeFault::kCutOff : DecodeFault::kDamaged);
  }
}

}  // namespace unz
