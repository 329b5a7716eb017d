// The mending of a flipped bit: every flip that damages a stream comes back exactly, whatever the
// stream's shape and content; damage one flip does not explain is left alone; the data is left
// as it was; and through the engine, the entry is written whole and the place reported.
#include "engine/unz/bit_repair.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/unz/crc32_algebra.h"
#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/zip_writer.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t CrcOf(const std::string& content) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<uInt>(content.size())));
}

// What zlib makes of a stream, up to `limit` bytes; `whole` when it ends cleanly.
std::string Inflate(const Bytes& stream, std::size_t limit, bool& whole) {
  std::string out(limit, '\0');
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  whole = inflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(z.total_out);
  inflateEnd(&z);
  return out;
}

// Paragraphs of runs with ids and words, as a word processor writes them.
std::string Markup(int paragraphs, unsigned seed) {
  static const char* const kSyllables[] = {"ka", "lo", "mi",  "ne",  "ter", "sal", "vo", "ri",
                                           "en", "ma", "pro", "con", "ti",  "on",  "al", "re"};
  std::mt19937 rng(seed);
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<w:document><w:body>";
  for (int p = 0; p < paragraphs; ++p) {
    xml += "<w:p w:rsidR=\"" + std::to_string(rng() % 100000000) + "\"><w:r><w:t>";
    for (int w = 0, n = 3 + static_cast<int>(rng() % 9); w < n; ++w) {
      if (w > 0) xml += ' ';
      for (int s = 0, k = 1 + static_cast<int>(rng() % 3); s < k; ++s)
        xml += kSyllables[rng() % 16];
    }
    xml += "</w:t></w:r></w:p>";
  }
  return xml + "</w:body></w:document>";
}

// Bytes with no markup: short runs of noise between repeats of earlier stretches.
std::string Binary(std::size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string data;
  while (data.size() < size) {
    if (data.size() > 64 && rng() % 3 == 0) {
      const std::size_t from = rng() % (data.size() - 32);
      data += data.substr(from, 4 + rng() % 28);
    } else {
      for (int i = 0; i < 8; ++i) data += static_cast<char>(rng() & 0xFF);
    }
  }
  data.resize(size);
  return data;
}

// Deflated as zlib writes it; with `flush_every`, a sync flush (an empty stored block) that often.
Bytes Deflate(const std::string& data, int level, int strategy, std::size_t flush_every = 0) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64 + data.size() / 16);
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const std::size_t step = flush_every ? flush_every : data.size();
  for (std::size_t at = 0; at < data.size(); at += step) {
    const std::size_t n = std::min(step, data.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data() + at));
    z.avail_in = static_cast<uInt>(n);
    deflate(&z, at + n < data.size() ? Z_SYNC_FLUSH : Z_FINISH);
  }
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Between two contents of one length that differ in one byte, the CRCs differ by the change's
// term times the weight of its place: x^8 for each byte after it.
TEST(Crc32Algebra, AByteChangeChangesTheCrcByItsTermTimesItsPlace) {
  namespace algebra = unz::crc32_algebra;
  const algebra::ByteChanges changes;
  std::mt19937 rng(3);
  for (int round = 0; round < 200; ++round) {
    std::string content(1 + rng() % 300, '\0');
    for (char& c : content) c = static_cast<char>(rng() & 0xFF);
    const std::size_t at = rng() % content.size();
    const std::uint8_t change = static_cast<std::uint8_t>(1 + rng() % 255);
    std::string changed = content;
    changed[at] = static_cast<char>(changed[at] ^ change);
    std::uint32_t weight = algebra::kOne;
    for (std::size_t after = at + 1; after < content.size(); ++after)
      weight = algebra::TimesX8(weight);
    EXPECT_EQ(changes.Of(change, weight), CrcOf(content) ^ CrcOf(changed));
    EXPECT_EQ(algebra::Multiply(weight, algebra::Table()[change]), changes.Of(change, weight));
  }
  EXPECT_EQ(algebra::Multiply(algebra::kOne, 0x12345678u), 0x12345678u);
}

struct Stream {
  const char* what;
  std::string content;
  Bytes data;
};

std::vector<Stream> Streams() {
  const std::string markup = Markup(40, 5);
  const std::string binary = Binary(5000, 9);
  return {{"markup, level 6", markup, Deflate(markup, 6, Z_DEFAULT_STRATEGY)},
          {"markup, level 1", markup, Deflate(markup, 1, Z_DEFAULT_STRATEGY)},
          {"markup, fixed codes", markup, Deflate(markup, 9, Z_FIXED)},
          {"markup, no copies", markup, Deflate(markup, 6, Z_HUFFMAN_ONLY)},
          {"markup, stored", markup, Deflate(markup, 0, Z_DEFAULT_STRATEGY)},
          {"markup, flushed every 700 bytes", markup, Deflate(markup, 6, Z_DEFAULT_STRATEGY, 700)},
          {"binary, level 6", binary, Deflate(binary, 6, Z_DEFAULT_STRATEGY)},
          {"binary, level 9", binary, Deflate(binary, 9, Z_DEFAULT_STRATEGY)}};
}

// Bits at a stride over the whole stream, and each of the first block's header: the flip may be
// anywhere. A flip that leaves the content as it was (in the last byte's spare bits), or that
// leaves the whole content decoding before the damage, has nothing to mend; every other is mended
// into exactly the content, or (where its damage shows only beyond the search's reach) not at all.
TEST(MendFlippedBit, FlipsThatDamageTheContentArePutBackExactly) {
  for (Stream& s : Streams()) {
    SCOPED_TRACE(s.what);
    const Bytes original = s.data;
    const std::uint64_t bits = s.data.size() * 8;
    std::vector<std::uint64_t> flips;
    for (std::uint64_t bit = 0; bit < std::min<std::uint64_t>(bits, 700); bit += 17)
      flips.push_back(bit);
    for (std::uint64_t bit = 3; bit < bits; bit += bits / 60 + 1) flips.push_back(bit);
    int damaged = 0;
    int mended = 0;
    for (const std::uint64_t bit : flips) {
      s.data[bit / 8] = static_cast<std::uint8_t>(s.data[bit / 8] ^ (1u << (bit % 8)));
      bool whole = false;
      const std::string as_is = Inflate(s.data, s.content.size() + 1, whole);
      const Bytes damaged_data = s.data;
      unz::MendedBit out;
      const bool done = unz::MendFlippedBit(s.data, s.content.size(), CrcOf(s.content), out);
      EXPECT_EQ(s.data, damaged_data) << "bit " << bit;
      if (as_is.compare(0, s.content.size(), s.content) == 0) {
        EXPECT_FALSE(done) << "bit " << bit;
      } else {
        ++damaged;
        if (done) ++mended;
      }
      if (done) {
        EXPECT_EQ(std::string(out.content.begin(), out.content.end()), s.content) << "bit " << bit;
      }
      s.data[bit / 8] = static_cast<std::uint8_t>(s.data[bit / 8] ^ (1u << (bit % 8)));
    }
    EXPECT_EQ(s.data, original);
    EXPECT_GT(damaged, 45);
    EXPECT_GE(mended * 100, damaged * 97) << mended << " of " << damaged;
  }
}

// Damage that no single flip explains is left for the decoder that goes on past it: nothing is
// mended into other content, and the data stays as it came.
TEST(MendFlippedBit, DamageThatNoFlipExplainsIsLeftAlone) {
  const std::string content = Markup(200, 8);
  const Bytes sound = Deflate(content, 6, Z_DEFAULT_STRATEGY);
  struct Case {
    const char* what;
    std::vector<std::size_t> bits;  // flipped
    std::size_t overwritten = 0;    // bytes overwritten from the middle on
    bool wrong_crc = false;
  };
  const std::size_t middle = sound.size() * 4;
  const Case cases[] = {{"two bits far apart", {middle, middle + 4000}},
                        {"two bits side by side", {middle, middle + 1}},
                        {"sixteen bytes overwritten", {}, 16},
                        {"one bit, but the told CRC is another", {middle}, 0, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes data = sound;
    for (const std::size_t bit : c.bits)
      data[bit / 8] = static_cast<std::uint8_t>(data[bit / 8] ^ (1u << (bit % 8)));
    std::mt19937 rng(4);
    for (std::size_t i = 0; i < c.overwritten; ++i)
      data[sound.size() / 2 + i] = static_cast<std::uint8_t>(rng() & 0xFF);
    const Bytes damaged = data;
    unz::MendedBit out;
    EXPECT_FALSE(
        unz::MendFlippedBit(data, content.size(), CrcOf(content) ^ (c.wrong_crc ? 1 : 0), out));
    EXPECT_EQ(data, damaged);
  }
}

// Through the engine: the entry is written whole, the place of the bit is reported, and no CRC
// fault follows; a test run reports the same.
TEST(EngineMend, AFlippedBitIsPutBackAndItsPlaceReported) {
  struct Case {
    const char* name;
    std::string content;
  };
  const Case cases[] = {{"word/document.xml", Markup(300, 2)},
                        {"media/image1.bin", Binary(30000, 6)}};
  for (const Case& c : cases) {
    for (const bool test_run : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (test_run ? ", test run" : ""));
      auto [built, data_start, compressed] = engine_test::OneEntryZip(c.name, c.content);
      const std::size_t byte = compressed / 2;
      built.bytes[data_start + byte] = static_cast<char>(built.bytes[data_start + byte] ^ 0x10);
      engine_test::EngineHarness h;
      h.test = test_run;
      EXPECT_EQ(h.Run(built.bytes), 1);
      const auto faults = h.Messages(true);
      ASSERT_EQ(faults.size(), 1u);
      EXPECT_EQ(faults[0].code, unz::kErrDamaged);
      EXPECT_EQ(faults[0].text,
                "error:  compressed data of " + std::string(c.name) + " is damaged at offset " +
                    std::to_string(byte) + ": bit 4 was flipped and is put back; all " +
                    std::to_string(c.content.size()) + " bytes recovered, CRC matches");
      if (!test_run) {
        EXPECT_EQ(h.Out(c.name), c.content);
      }
    }
  }
}

}  // namespace
