// A deflated entry that came out damaged is read into memory whole and decoded again by the
// careful decoder, which goes on past its damage. Only damaged entries come here, so the second
// decode and the memory it holds cost nothing on sound archives.
#include <algorithm>
#include <new>
#include <optional>
#include <vector>

#include "engine/unz/bit_repair.h"
#include "engine/unz/entry_decoder.h"
#include "engine/unz/resync_inflate.h"
#include "zipformat/records.h"

namespace unz {
namespace {

// Larger entries keep what the first pass gave: the careful decoder holds the whole entry, its
// data and a flag per byte.
constexpr std::uint64_t kLargestResynchronised = std::uint64_t{256} << 20;
constexpr std::size_t kPiece = std::size_t{1} << 20;

// Whether a second record repeats the size and CRC the entry is decoded against.
bool SizeConfirmed(const ByteSource& source, const DecodeRequest& request) {
  if (request.size_confirmed) return true;
  if (request.descriptor_offset == 0) return false;
  char bytes[16];
  const std::int64_t got = source.ReadAt(request.descriptor_offset, bytes, sizeof bytes);
  zipformat::DataDescriptor descriptor;
  return got > 0 &&
         zipformat::ParseDataDescriptor(std::string_view(bytes, static_cast<std::size_t>(got)),
                                        descriptor) &&
         descriptor.uncompressed_size == request.declared_size && descriptor.crc32 == request.crc32;
}

}  // namespace

void EntryDecoder::Resynchronise(const ByteSource& source, const DecodeRequest& request,
                                 EntrySink& sink, DecodeResult& result) {
  const bool damaged =
      result.fault == DecodeFault::kDamaged || result.fault == DecodeFault::kTooLarge ||
      result.fault == DecodeFault::kShort ||
      (result.fault == DecodeFault::kNone && request.crc_known && result.crc32 != request.crc32);
  if (request.method != zipformat::kMethodDeflated || !damaged ||
      request.available > kLargestResynchronised || request.declared_size > kLargestResynchronised)
    return;
  ResyncResult recovered;
  MendedBit mended;
  bool whole = false;
  try {
    std::vector<std::uint8_t> data(static_cast<std::size_t>(request.available));
    std::size_t have = 0;
    while (have < data.size()) {
      const std::size_t want = std::min(kPiece, data.size() - have);
      const std::int64_t got = source.ReadAt(request.data_offset + have, data.data() + have, want);
      if (got < 0) return;  // what the first pass gave stands
      if (got == 0) break;
      have += static_cast<std::size_t>(got);
    }
    data.resize(have);
    if (request.cipher != nullptr) {
      request.cipher->Rewind();
      request.cipher->Decrypt(data.data(), data.size());
    }
    // Damage of one flipped bit is put back whole, for content of any kind: the records' CRC
    // tells when the content has come back.
    whole = request.crc_known && MendFlippedBit(data, request.declared_size, request.crc32, mended);
    std::optional<ToldContent> told;
    if (request.crc_known)
      told = ToldContent{request.declared_size, request.crc32, SizeConfirmed(source, request),
                         !request.cut_off};
    // Without a restart, the first pass stands only where it kept nothing that stray decoding
    // gave: it ran to the end of the data, or stopped where they were cut off.
    if (!whole && (!ResyncInflate(data, request.declared_size, recovered, told) ||
                   (recovered.gaps == 0 && !recovered.stray_dropped)))
      return;
  } catch (const std::bad_alloc&) {
    return;  // no room to try: what the first pass gave stands
  }
  if (!sink.StartOver()) return;
  DecodeResult again;
  again.fault = DecodeFault::kDamaged;
  again.gaps = recovered.gaps;
  again.gap_offset = recovered.first_gap_at;
  again.skipped = recovered.skipped;
  again.mended = whole;
  again.mended_bit = mended.bit;
  const std::vector<std::uint8_t>& bytes = whole ? mended.content : recovered.bytes;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::size_t n = std::min(kPiece, bytes.size() - at);
    if (!sink.Write(bytes.data() + at, n)) {
      again.fault = DecodeFault::kWriteFailed;
      break;
    }
    again.crc32 = Crc32(again.crc32, bytes.data() + at, n);
    again.written += n;
  }
  result = again;
}

}  // namespace unz
