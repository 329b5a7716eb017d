// The checks of the fuzz target of the decoder that goes on past damage in a deflate stream, as a
// header: the target and the replay of saved inputs run the same code.
// - First byte even: the rest is taken as a deflate stream as it stands. The decoder must end
//   within its limit, and a sound stream whose content reads as markup throughout, told its size
//   and CRC as an entry's records tell them, must come out exactly as zlib decodes it, with no
//   gap. (Untold, bytes after a last block's end are weighed as possible damage.)
// - First byte odd: the rest describes a damage and a Word-like document. The document is made,
//   compressed, damaged, and decoded; where decoding started again past the damage, every known
//   stretch of the output must be a piece of the document, in order: the decoder never makes up
//   a byte.
#pragma once
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "engine/unz/content_check.h"
#include "engine/unz/resync_inflate.h"
#include "fuzz/fuzz_check.h"
#include "platform/text.h"

namespace resync_inputs {

inline constexpr std::uint64_t kLimit = 1 << 20;

inline std::string Deflate(std::string_view data, int level) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = deflate(&z, Z_FINISH);
  out.resize(rc == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

// What zlib makes of a stream: false unless it ends cleanly within the limit.
inline bool Inflate(std::string_view stream, std::string& out) {
  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
  out.assign(kLimit, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.resize(z.total_out);
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

// A paragraph per input byte: ids, properties and words chosen by the byte and its place.
inline std::string Document(std::span<const std::uint8_t> choices) {
  static const char* const kSyllables[] = {"ka",  "lo", "mi",  "ne",  "ter", "sal", "vo", "ri",
                                           "den", "ma", "pro", "con", "ti",  "on",  "al", "re"};
  std::string xml = "<?xml version=\"1.0\"?><w:document><w:body>";
  char id[16];
  for (std::size_t i = 0; i < choices.size(); ++i) {
    const std::uint32_t b = choices[i];
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>((b + 1) * 2654435761u + i));
    xml += std::string("<w:p w:rsidR=\"") + id + "\">";
    for (std::uint32_t r = 0; r <= (b & 3); ++r) {
      xml += "<w:r><w:rPr><w:sz w:val=\"" + std::to_string(20 + (b >> 5)) + "\"/></w:rPr><w:t>";
      for (std::uint32_t w = 0; w < 2 + ((b >> 2) & 7); ++w) {
        if (w > 0) xml += ' ';
        xml += kSyllables[(b * 7 + w * 3 + i) % 16];
        xml += kSyllables[(b + w + r * 5 + i * 11) % 16];
      }
      xml += "</w:t></w:r>";
    }
    xml += "</w:p>";
  }
  return xml + "</w:body></w:document>";
}

inline bool Faithful(std::string_view recovered, std::string_view original) {
  constexpr std::string_view marker = platform::kUnknownBytesMarker;
  std::size_t at = 0;
  std::size_t from = 0;
  for (;;) {
    const std::size_t next = recovered.find(marker, from);
    const std::string_view piece = recovered.substr(from, next - from);
    if (!piece.empty()) {
      const std::size_t found = original.find(piece, at);
      if (found == std::string_view::npos) return false;
      at = found + piece.size();
    }
    if (next == std::string_view::npos) return true;
    from = next + marker.size();
  }
}

inline unz::ResyncResult Resync(std::string_view stream, bool& markup,
                                const std::optional<unz::ToldContent>& told = std::nullopt) {
  unz::ResyncResult result;
  markup = unz::ResyncInflate({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()},
                              kLimit, result, told);
  FUZZ_REQUIRE(result.bytes.size() <= kLimit);
  return result;
}

// One input, as the fuzz target and the replay of saved inputs take it.
inline void Check(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return;
  bool markup = false;
  if ((data[0] & 1) == 0) {
    const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
    Resync(stream, markup);
    std::string sound;
    if (markup && Inflate(stream, sound)) {
      unz::ContentCheck check;
      if (check.Accept(reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size())) {
        const unz::ToldContent told{
            sound.size(),
            static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(sound.data()),
                                             static_cast<uInt>(sound.size())))};
        const unz::ResyncResult r = Resync(stream, markup, told);
        FUZZ_REQUIRE(r.gaps == 0);
        FUZZ_REQUIRE(std::string_view(reinterpret_cast<const char*>(r.bytes.data()),
                                      r.bytes.size()) == sound);
      }
    }
    return;
  }
  // Damage: level, where (of 256ths), how long, and the byte it is made of (or a pattern).
  if (size < 6) return;
  const int level = 1 + data[1] % 9;
  const std::size_t where = data[2];
  const std::size_t length = 1 + data[3] % 64;
  const std::uint8_t fill = data[4];
  const std::string document = Document({data + 5, size - 5});
  std::string stream = Deflate(document, level);
  if (stream.empty()) return;
  const std::size_t at = stream.size() * where / 256;
  for (std::size_t i = at; i < at + length && i < stream.size(); ++i)
    stream[i] = static_cast<char>(fill == 0 || fill == 0xFF ? fill : stream[i] ^ (fill + i));
  // Decoded as the engine decodes an entry whose records tell its size and CRC, and as one whose
  // records do not. Without a gap the engine keeps what its first pass gave, unless stray bytes
  // were dropped; otherwise, this output.
  const unz::ToldContent told{
      document.size(),
      static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(document.data()),
                                       static_cast<uInt>(document.size()))),
      true};
  for (const bool with_told : {false, true}) {
    const unz::ResyncResult r =
        Resync(stream, markup, with_told ? std::optional<unz::ToldContent>(told) : std::nullopt);
    if (!markup || (r.gaps == 0 && !r.stray_dropped)) continue;
    FUZZ_REQUIRE(Faithful(
        std::string_view(reinterpret_cast<const char*>(r.bytes.data()), r.bytes.size()), document));
  }
}

}  // namespace resync_inputs
