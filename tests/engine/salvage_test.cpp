// Salvage first: a wrong CRC keeps the file, and damaged or cut-off data keep every byte that
// could be decoded, each with a fault message.
#include <gtest/gtest.h>
#include <zlib.h>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"

namespace engine_test {
namespace {

using test_support::ZipEntrySpec;

std::string Text(std::size_t size) {
  std::string s;
  for (std::size_t i = 0; s.size() < size; ++i)
    s += "line " + std::to_string(i * 7919 % 100003) + " of the text\n";
  s.resize(size);
  return s;
}

// Removes the second half of the first entry's data and moves everything after it, so the
// directory still describes the full entry: the entry is cut off where the next one begins.
std::string CutFirstEntry(const std::vector<ZipEntrySpec>& entries, std::size_t keep_bytes) {
  test_support::BuiltZip built = test_support::BuildZip(entries);
  const std::size_t data_start = built.local_header_offsets[0] + 30 + entries[0].name.size();
  const std::size_t data_end = built.local_header_offsets.size() > 1
                                   ? built.local_header_offsets[1]
                                   : built.central_directory_offset;
  const std::size_t removed = data_end - (data_start + keep_bytes);
  std::string bytes = built.bytes.substr(0, data_start + keep_bytes) + built.bytes.substr(data_end);
  // Later local offsets and the stored directory offset move back by what was removed.
  for (std::size_t i = 1; i < built.local_header_offsets.size(); ++i) {
    test_support::PutLe32(bytes, built.central_header_offsets[i] - removed + 42,
                          static_cast<std::uint32_t>(built.local_header_offsets[i] - removed));
  }
  test_support::PutLe32(bytes, built.end_record_offset - removed + 16,
                        static_cast<std::uint32_t>(built.central_directory_offset - removed));
  return bytes;
}

TEST(EngineSalvage, CrcMismatchIsReportedAndTheFileStays) {
  for (std::uint16_t method : {std::uint16_t{0}, std::uint16_t{8}}) {
    ZipEntrySpec e = Entry("c.txt", Text(3000), method);
    e.stored_crc = 0xDEADBEEF;
    EngineHarness h;
    EXPECT_EQ(h.Run(test_support::ZipBytes({e})), 1);
    EXPECT_EQ(h.Out("c.txt"), e.data);
    EXPECT_TRUE(h.HasMessage(unz::kErrCrc, "c.txt"));
  }
}

TEST(EngineSalvage, CutOffDeflatedEntryKeepsItsDecodablePrefix) {
  const std::string data = Text(200000);
  const std::string compressed = test_support::DeflateRaw(data);
  EngineHarness h;
  EXPECT_EQ(h.Run(CutFirstEntry({Entry("cut.txt", data)}, compressed.size() / 2)), 1);
  const std::string out = h.Out("cut.txt");
  EXPECT_GT(out.size(), data.size() / 4);
  EXPECT_LT(out.size(), data.size());
  EXPECT_EQ(out, data.substr(0, out.size()));
  EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "cut.txt"));
}

TEST(EngineSalvage, EntryCutOffUnderItsSuccessorIsReadUpToIt) {
  // A declared range that runs over the next entry's local header ends there: the cut entry
  // keeps what its bytes before that header give, the next entry is intact, and no byte is read
  // for both.
  const std::string data = Text(200000);
  const std::string compressed = test_support::DeflateRaw(data);
  EngineHarness h;
  EXPECT_EQ(h.Run(CutFirstEntry({Entry("cut.txt", data), Entry("next.txt", "next")},
                                compressed.size() / 2)),
            2);
  const std::string out = h.Out("cut.txt");
  EXPECT_GT(out.size(), data.size() / 4);
  EXPECT_LT(out.size(), data.size());
  EXPECT_TRUE(std::string_view(data).starts_with(out));
  EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "cut.txt"));
  EXPECT_EQ(h.Out("next.txt"), "next");
  EXPECT_TRUE(h.Messages(true).size() == 1);
}

// Raw deflate of `data` made against the preset window `window`: its first references reach
// before its own start, as damage to a distance makes them.
std::string DeflateAgainstWindow(const std::string& window, const std::string& data) {
  z_stream z{};
  deflateInit2(&z, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(window.data()),
                       static_cast<uInt>(window.size()));
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

TEST(EngineSalvage, DistanceBeforeTheEntrysStartCostsItsBytesNotTheRest) {
  std::string window;
  for (int i = 0; i < 40; ++i) window += "Hello world of shared words. ";
  const std::string head = "Hello world of shared words. Hello world of shared words. ";
  // A tail that shares no three bytes with the window: it can refer only to itself.
  std::string tail;
  for (int i = 0; tail.size() < 50000; ++i) tail += std::to_string(i * 7919 % 100003) + ";";
  const std::string data = head + tail;
  ZipEntrySpec e = Entry("d.txt", DeflateAgainstWindow(window, data), 0);
  e.stored_method = 8;
  e.stored_uncompressed_size = static_cast<std::uint32_t>(data.size());
  e.stored_crc = test_support::Crc32(data);
  EngineHarness h;
  EXPECT_EQ(h.Run(test_support::ZipBytes({e})), 1);
  const std::string out = h.Out("d.txt");
  // The bytes taken from before the start are not known: blanks stand for them, the rest comes.
  ASSERT_EQ(out.size(), data.size());
  EXPECT_EQ(out.substr(0, head.size()), std::string(head.size(), ' '));
  EXPECT_TRUE(out.substr(head.size()) == tail);
  EXPECT_TRUE(h.HasMessage(unz::kErrDamaged, "d.txt"));
}

TEST(EngineSalvage, CutOffStoredEntryKeepsTheBytesPresent) {
  const std::string data = Text(50000);
  EngineHarness h;
  EXPECT_EQ(h.Run(CutFirstEntry({Entry("cut.bin", data, 0)}, 20000)), 1);
  EXPECT_EQ(h.Out("cut.bin"), data.substr(0, 20000));
  EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "cut.bin"));
}

TEST(EngineSalvage, DamagedDeflateStreamKeepsWhatDecodedBeforeTheFault) {
  const std::string data = Text(300000);
  test_support::BuiltZip built = test_support::BuildZip({Entry("bad.txt", data)});
  const std::size_t data_start = built.local_header_offsets[0] + 30 + 7;
  const std::size_t compressed = built.central_directory_offset - data_start;
  // Garbage in the middle of the stream.
  for (std::size_t i = compressed / 2; i < compressed / 2 + 64; ++i)
    built.bytes[data_start + i] = '\xFF';
  EngineHarness h;
  EXPECT_EQ(h.Run(built.bytes), 1);
  // Whatever the garbage decodes to, the part before it is there and one fault is reported.
  const std::string out = h.Out("bad.txt");
  ASSERT_GT(out.size(), data.size() / 4);
  EXPECT_EQ(out.substr(0, data.size() / 4), data.substr(0, data.size() / 4));
  ASSERT_EQ(h.Messages(true).size(), 1u);
  EXPECT_NE(h.Messages(true)[0].text.find("bad.txt"), std::string::npos);
}

// What zlib's inflate hands out of a raw deflate stream before it stops: the salvage reference.
std::string ZlibSalvage(std::string_view compressed) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  std::string out;
  char buffer[65536];
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    const int rc = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, sizeof buffer - z.avail_out);
    if (rc != Z_OK) break;
  }
  inflateEnd(&z);
  return out;
}

TEST(EngineSalvage, LargeEntriesDamagedOrCutOffKeepWhatZlibWouldYield) {
  // Beyond the whole-entry limit a faster decoder runs first; when the stream does not end
  // cleanly, the bytes kept must still be exactly those zlib recovers.
  const std::string data = Text(20u << 20);
  const std::string name = "big.txt";
  struct Damage {
    const char* what;
    double at;            // where in the compressed stream, as a fraction
    std::size_t garbage;  // bytes overwritten there; 0 cuts the stream off there instead
    char fill;
  };
  for (const Damage& d : {Damage{"garbage early", 0.1, 64, '\xA5'},
                          Damage{"ones late", 0.7, 4096, '\xFF'}, Damage{"cut off", 0.6, 0, 0}}) {
    SCOPED_TRACE(d.what);
    test_support::BuiltZip built = test_support::BuildZip({Entry(name, data)});
    const std::size_t data_start = built.local_header_offsets[0] + 30 + name.size();
    const std::size_t compressed = built.central_directory_offset - data_start;
    const std::size_t at = static_cast<std::size_t>(static_cast<double>(compressed) * d.at);
    std::string archive;
    std::string stream;
    if (d.garbage > 0) {
      for (std::size_t i = at; i < at + d.garbage; ++i) built.bytes[data_start + i] = d.fill;
      archive = built.bytes;
      stream = built.bytes.substr(data_start, compressed);
    } else {
      archive = CutFirstEntry({Entry(name, data)}, at);
      stream = archive.substr(data_start, at);
    }
    // Garbage may decode to more than the declared size: the output stops there.
    const std::string expected = ZlibSalvage(stream).substr(0, data.size());
    EngineHarness h;
    EXPECT_EQ(h.Run(archive), 1);
    const std::string out = h.Out(name);
    EXPECT_EQ(out.size(), expected.size());
    EXPECT_TRUE(out == expected);
    EXPECT_FALSE(h.Messages(true).empty());
  }
}

TEST(EngineSalvage, ShorterThanDeclaredIsReported) {
  ZipEntrySpec e = Entry("short.txt", Text(1000));
  e.stored_uncompressed_size = 5000;
  EngineHarness h;
  EXPECT_EQ(h.Run(test_support::ZipBytes({e})), 1);
  EXPECT_EQ(h.Out("short.txt"), e.data);
  EXPECT_TRUE(h.HasMessage(unz::kErrSizeShort, "short.txt"));
}

}  // namespace
}  // namespace engine_test
