// Entries compressed with Deflate64, bzip2, LZMA, zstd and xz: extracted byte for byte, and, cut
// off or damaged, reported as a deflated entry would be, keeping what decodes before the fault.
// Archives that 7-Zip writes are extracted too, where it is installed.
#include <bzlib.h>
#include <gtest/gtest.h>
#include <lzma.h>
#include <zstd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/unz/bzip2_blocks.h"
#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"
#include "zipformat/records.h"

namespace engine_test {
namespace {

using test_support::Crc32;
using test_support::ZipBytes;
using test_support::ZipEntrySpec;

std::string LzmaStream(const std::string& data, bool xz) {
  lzma_stream stream = LZMA_STREAM_INIT;
  lzma_options_lzma options;
  lzma_lzma_preset(&options, 6);
  EXPECT_EQ(
      xz ? lzma_easy_encoder(&stream, 6, LZMA_CHECK_CRC64) : lzma_alone_encoder(&stream, &options),
      LZMA_OK);
  std::string out(data.size() + 1024, '\0');
  stream.next_in = reinterpret_cast<const std::uint8_t*>(data.data());
  stream.avail_in = data.size();
  stream.next_out = reinterpret_cast<std::uint8_t*>(out.data());
  stream.avail_out = out.size();
  EXPECT_EQ(lzma_code(&stream, LZMA_FINISH), LZMA_STREAM_END);
  out.resize(stream.total_out);
  lzma_end(&stream);
  return out;
}

// Two frames, as a writer that compresses in pieces leaves them.
std::string Zstd(const std::string& data) {
  std::string out;
  const std::size_t half = data.size() / 2;
  for (const std::string_view piece :
       {std::string_view(data).substr(0, half), std::string_view(data).substr(half)}) {
    std::string frame(ZSTD_compressBound(piece.size()), '\0');
    const std::size_t size =
        ZSTD_compress(frame.data(), frame.size(), piece.data(), piece.size(), 3);
    EXPECT_FALSE(ZSTD_isError(size));
    frame.resize(size);
    out += frame;
  }
  return out;
}

// The zip form of LZMA from the classic form: version 9.20, 5 property bytes, the data (which
// end with the marker the classic encoder always writes).
std::string ZipLzma(const std::string& data) {
  const std::string classic = LzmaStream(data, false);
  return std::string("\x09\x14\x05\x00", 4) + classic.substr(0, 5) + classic.substr(13);
}

ZipEntrySpec Compressed(const std::string& name, const std::string& data, std::uint16_t method,
                        const std::string& payload) {
  ZipEntrySpec e = Entry(name, payload, 0);
  e.stored_method = method;
  e.stored_crc = Crc32(data);
  e.stored_uncompressed_size = static_cast<std::uint32_t>(data.size());
  if (method == 14) e.extra_flags = 0x0002;  // the data end with a marker
  return e;
}

// The entry cut at half of its data keeps a prefix and says so; with 16 bytes overwritten at half,
// it is never reported good. Returns what the damaged entry gave.
std::string ExpectFaultsKeepAPrefix(const std::string& data, std::uint16_t method,
                                    const std::string& payload) {
  {
    EngineHarness h;
    EXPECT_EQ(
        h.Run(ZipBytes({Compressed("a.xml", data, method, payload.substr(0, payload.size() / 2))})),
        1);
    const std::string out = h.Out("a.xml");
    EXPECT_TRUE(data.starts_with(out));
    EXPECT_GT(out.size(), 0u);
    EXPECT_LT(out.size(), data.size());
    EXPECT_TRUE(h.HasMessage(unz::kErrCutOff, "a.xml"));
  }
  std::string damaged = payload;
  for (std::size_t i = 0; i < 16; ++i)
    damaged[damaged.size() / 2 + i] = static_cast<char>(0xA5 ^ (i * 37));
  EngineHarness h;
  EXPECT_EQ(h.Run(ZipBytes({Compressed("a.xml", data, method, damaged)})), 1);
  EXPECT_FALSE(h.Messages(true).empty());  // never reported as a good entry
  const std::string out = h.Out("a.xml");
  EXPECT_NE(out, data);
  return out;
}

struct MethodCase {
  const char* what;
  std::uint16_t method;
  std::string (*compress)(const std::string&);
};

const MethodCase kMethods[] = {
    {"bzip2", 12, [](const std::string& data) { return Bzip2(data); }},
    {"LZMA", 14, ZipLzma},
    {"zstd", 93, Zstd},
    {"xz", 95, [](const std::string& data) { return LzmaStream(data, true); }},
};

TEST(EngineMethods, EachMethodExtractsByteForByte) {
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.what);
    for (const std::size_t size :
         {std::size_t{0}, std::size_t{1}, std::size_t{5000}, std::size_t{3} << 20}) {
      const std::string data = SheetRows(size);
      EngineHarness h;
      EXPECT_EQ(h.Run(ZipBytes({Compressed("a.xml", data, m.method, m.compress(data)),
                                Entry("b.txt", "next")})),
                2);
      EXPECT_EQ(h.Out("a.xml"), data) << size;
      EXPECT_EQ(h.Out("b.txt"), "next");
      EXPECT_TRUE(h.Messages(true).empty()) << size;
    }
  }
}

TEST(EngineMethods, CutOffOrDamagedDataKeepWhatDecodesAndSaySo) {
  const std::string data = SheetRows(2 << 20);
  for (const MethodCase& m : kMethods) {
    SCOPED_TRACE(m.what);
    // A stream the library checks cannot run on past damage to the full size.
    EXPECT_LT(ExpectFaultsKeepAPrefix(data, m.method, m.compress(data)).size(), data.size());
  }
}

// The compressed data of the one entry of an archive 7-Zip wrote with `method` ("Deflate64").
std::string SevenZipPayload(const std::string& data, const char* method) {
  test_support::TempFolder folder;
  test_support::WriteFileBytes(folder.Sub("part.xml"), data);
  const std::string archive = folder.Sub("made.zip");
  const std::string command = std::string("/usr/bin/7zz a -tzip -mm=") + method + " '" + archive +
                              "' '" + folder.Sub("part.xml") + "' >/dev/null 2>&1";
  EXPECT_EQ(std::system(command.c_str()), 0);
  const std::string bytes = test_support::ReadFileBytes(archive);
  zipformat::LocalHeader header;
  EXPECT_TRUE(zipformat::ParseLocalHeader(bytes, header));
  return bytes.substr(zipformat::kLocalHeaderSize + header.name_length + header.extra_length,
                      header.compressed_size);
}

TEST(EngineMethods, Deflate64ExtractsAndKeepsWhatDecodesBeforeAFault) {
  if (!std::filesystem::exists("/usr/bin/7zz")) GTEST_SKIP() << "7zz is not installed";
  for (const std::size_t size : {std::size_t{5000}, std::size_t{3} << 20}) {
    SCOPED_TRACE(size);
    const std::string data = SheetRows(size);
    const std::string payload = SevenZipPayload(data, "Deflate64");
    {
      EngineHarness h;
      EXPECT_EQ(h.Run(ZipBytes({Compressed("a.xml", data, 9, payload)})), 1);
      EXPECT_EQ(h.Out("a.xml"), data);
      EXPECT_TRUE(h.Messages(true).empty());
    }
    ExpectFaultsKeepAPrefix(data, 9, payload);
  }
}

TEST(EngineMethods, ArchivesThatSevenZipWritesAreExtracted) {
  const char* const seven_zip = "/usr/bin/7zz";
  if (!std::filesystem::exists(seven_zip)) GTEST_SKIP() << "7zz is not installed";
  test_support::TempFolder folder;
  const std::string data = SheetRows(1 << 20);
  test_support::WriteFileBytes(folder.Sub("sheet.xml"), data);
  for (const char* method : {"BZip2", "LZMA", "XZ", "Deflate", "Deflate64"}) {
    SCOPED_TRACE(method);
    const std::string archive = folder.Sub(std::string(method) + ".zip");
    const std::string command = std::string(seven_zip) + " a -tzip -mm=" + method + " '" + archive +
                                "' '" + folder.Sub("sheet.xml") + "' >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EngineHarness h;
    h.archive_path = archive;
    EXPECT_EQ(h.RunAgain(), 1);
    EXPECT_EQ(h.Out("sheet.xml"), data);
    EXPECT_TRUE(h.Messages(true).empty());
  }
}

}  // namespace
}  // namespace engine_test

namespace engine_test {
namespace {

// The blocks that the search finds each decode on their own, and together give the data back.
TEST(Bzip2Blocks, EachBlockFoundDecodesOnItsOwnAndTheyJoinUpToTheData) {
  const std::string data = SheetRows(700000);
  const std::string stream = Bzip2(data, 1);  // blocks of 100 kB: seven or eight
  std::vector<unz::Bzip2Block> blocks;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(stream.data());
  const unz::Bzip2Scan scan = unz::FindBzip2Blocks(bytes, stream.size(), blocks);
  EXPECT_TRUE(scan.ended);
  ASSERT_GE(blocks.size(), 7u);
  std::string joined;
  for (const unz::Bzip2Block& block : blocks) {
    std::vector<std::uint8_t> one;
    ASSERT_TRUE(unz::MakeBzip2BlockStream(bytes, block, one));
    std::string out(200000, '\0');
    auto size = static_cast<unsigned>(out.size());
    ASSERT_EQ(BZ2_bzBuffToBuffDecompress(out.data(), &size, reinterpret_cast<char*>(one.data()),
                                         static_cast<unsigned>(one.size()), 0, 0),
              BZ_OK);
    joined.append(out, 0, size);
  }
  EXPECT_TRUE(joined == data);
  // Cut inside the last block: the blocks before it are found, the search goes on from its mark.
  blocks.clear();
  const unz::Bzip2Scan cut = unz::FindBzip2Blocks(bytes, stream.size() - 100, blocks);
  EXPECT_FALSE(cut.ended);
  EXPECT_GT(cut.resume_bit, blocks.back().bit_begin);
  EXPECT_LT(cut.resume_bit, 8 * (stream.size() - 100));
}

// What decoding `payload` as one stream gives before it ends or fails, up to `limit` bytes.
std::string OneStreamOutput(const std::string& payload, std::size_t limit) {
  bz_stream stream{};
  EXPECT_EQ(BZ2_bzDecompressInit(&stream, 0, 0), BZ_OK);
  std::string out(limit + 1, '\0');
  stream.next_in = const_cast<char*>(payload.data());
  stream.avail_in = static_cast<unsigned>(payload.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<unsigned>(out.size());
  while (BZ2_bzDecompress(&stream) == BZ_OK && stream.avail_in > 0 && stream.avail_out > 0) {
  }
  out.resize(out.size() - stream.avail_out);
  BZ2_bzDecompressEnd(&stream);
  return out;
}

// A block mark and then an end mark, planted at every bit offset within a byte, are found where
// they were put.
TEST(Bzip2Blocks, MarksAreFoundAtEveryBitOffset) {
  const auto plant = [](std::vector<std::uint8_t>& bytes, std::uint64_t at, std::uint64_t mark) {
    for (unsigned k = 0; k < 48; ++k)
      if ((mark >> (47 - k)) & 1) bytes[(at + k) / 8] |= std::uint8_t(0x80u >> ((at + k) % 8));
  };
  for (unsigned offset = 0; offset < 8; ++offset) {
    SCOPED_TRACE(offset);
    std::vector<std::uint8_t> bytes(64, 0);
    const std::uint64_t block_at = 8 * 3 + offset, end_at = 8 * 30 + (7 - offset);
    plant(bytes, block_at, 0x314159265359);
    plant(bytes, end_at, 0x177245385090);
    std::vector<unz::Bzip2Block> blocks;
    const unz::Bzip2Scan scan = unz::FindBzip2Blocks(bytes.data(), bytes.size(), blocks);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].bit_begin, block_at);
    EXPECT_EQ(blocks[0].bit_end, end_at);
    EXPECT_TRUE(scan.ended);
  }
}

// Entries large enough to be decoded two blocks at a time: whole, in two streams, encrypted, cut
// off and damaged, each as decoding them as one stream gives them.
TEST(EngineMethods, LargeBzip2EntriesDecodeTwoBlocksAtATimeAsOneStreamWould) {
  const std::string data = SheetRows(6 << 20);
  const std::string one_stream = Bzip2(data, 1);
  const std::string half = data.substr(0, data.size() / 2);
  const std::string two_streams =
      Bzip2(half, 9) + Bzip2(data.substr(half.size()), 1);  // as parallel writers do
  {
    SCOPED_TRACE("whole, one and two streams, and encrypted");
    ZipEntrySpec secret = Compressed("c.xml", data, 12, one_stream);
    secret.password = "pw";
    secret.aes_strength = 3;
    EngineHarness h;
    h.password = "pw";
    EXPECT_EQ(h.Run(ZipBytes({Compressed("a.xml", data, 12, one_stream),
                              Compressed("b.xml", data, 12, two_streams), secret})),
              3);
    EXPECT_TRUE(h.Out("a.xml") == data);
    EXPECT_TRUE(h.Out("b.xml") == data);
    EXPECT_TRUE(h.Out("c.xml") == data);
    EXPECT_TRUE(h.Messages(true).empty());
  }
  // Cut off and damaged: what comes out before the fault is what one stream gives, and the fault
  // is reported.
  std::string damaged = one_stream;
  for (std::size_t i = 0; i < 16; ++i)
    damaged[damaged.size() / 2 + i] = static_cast<char>(0xA5 ^ (i * 37));
  for (const std::string& payload : {one_stream.substr(0, one_stream.size() / 2), damaged}) {
    SCOPED_TRACE(payload.size() < damaged.size() ? "cut off" : "damaged");
    EngineHarness h;
    EXPECT_EQ(h.Run(ZipBytes({Compressed("a.xml", data, 12, payload)})), 1);
    const std::string expected = OneStreamOutput(payload, data.size());
    EXPECT_GT(expected.size(), data.size() / 3);
    EXPECT_TRUE(h.Out("a.xml") == expected) << h.Out("a.xml").size() << " " << expected.size();
    EXPECT_EQ(h.Messages(true).size(), 1u);
  }
}

}  // namespace
}  // namespace engine_test
