// Recovery of entries from local headers: cut-off archives, data descriptors, damaged sizes and
// hostile inputs that must stay linear.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "tests/support/zip_writer.h"
#include "zipformat/local_header_scanner.h"

namespace zipformat {
namespace {

// Feeds zip images held in memory to LocalHeaderScanner and checks which entries come back, with
// what sizes and cut-off marks. The scan tests build or damage an archive as a string, pass it
// through ScanBytes, whose callback serves the bytes by offset, and compare the result through
// Names. Most start from kEntries, which mixes compression methods and ways of storing the sizes.
// The closing test calls ParseDataDescriptor directly, without a scanner.
std::vector<RecoveredEntry> ScanBytes(const std::string& bytes, std::uint64_t start = 0) {
  LocalHeaderScanner scanner(
      [&](std::uint64_t offset, void* buffer, std::size_t count) -> std::int64_t {
        // Answers 0 past the end, as a file read does; it also keeps the subtraction below from
        // wrapping around.
        if (offset >= bytes.size()) return 0;
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
        std::memcpy(buffer, bytes.data() + offset, n);
        return static_cast<std::int64_t>(n);
      },
      bytes.size());
  return scanner.Scan(start);
}

std::vector<std::string> Names(const std::vector<RecoveredEntry>& entries) {
  std::vector<std::string> names;
  for (const RecoveredEntry& e : entries) names.push_back(e.name);
  return names;
}

// The third value is the compression method (0 stored, 8 deflate); true as the fourth puts sizes
// and CRC in a data descriptor after the data.
const std::vector<test_support::ZipEntrySpec> kEntries = {
    {"a.txt", "alpha"},
    {"b/c.txt", std::string(5000, 'x'), 0},
    {"d.txt", "delta", 8, true},
    {"e.txt", "echo", 0, true},
};

TEST(LocalHeaderScan, DirectoryLostEveryEntryFound) {
  const test_support::BuiltZip zip = test_support::BuildZip(kEntries);
  // Cutting at the central directory's offset leaves nothing but local headers and data to work
  // from.
  const auto entries = ScanBytes(zip.bytes.substr(0, zip.central_directory_offset));
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"a.txt", "b/c.txt", "d.txt", "e.txt"}));
  for (const RecoveredEntry& e : entries) {
    EXPECT_TRUE(e.sizes_known) << e.name;
    EXPECT_FALSE(e.cut_off) << e.name;
  }
  EXPECT_EQ(entries[2].header.uncompressed_size, 5u);  // from the data descriptor
  EXPECT_EQ(entries[2].header.crc32, test_support::Crc32("delta"));
  // Stored data has no end mark of its own, so the 4 bytes of "echo" can be measured only by
  // finding what follows them.
  EXPECT_EQ(entries[3].data_size, 4u);
}

TEST(LocalHeaderScan, CutInsideAnEntryMarksItCutOff) {
  const test_support::BuiltZip zip = test_support::BuildZip(kEntries);
  // The fixed header takes 30 bytes and the name 7, so without an extra field the cut leaves 23 of
  // the 5000 data bytes.
  const auto entries = ScanBytes(zip.bytes.substr(0, zip.local_header_offsets[1] + 60));
  ASSERT_EQ(Names(entries), (std::vector<std::string>{"a.txt", "b/c.txt"}));
  EXPECT_TRUE(entries[1].cut_off);
  EXPECT_EQ(entries[1].data_offset + entries[1].data_size, zip.local_header_offsets[1] + 60);
}

TEST(LocalHeaderScan, WrongDeclaredSizeStillFindsTheNextEntry) {
  test_support::BuiltZip zip = test_support::BuildZip(kEntries);
  // Offset 18 of a local header holds the compressed size. 999999 reaches past the end of this
  // archive, so a scanner that jumped by it would lose the other three entries.
  test_support::PutLe32(zip.bytes, zip.local_header_offsets[0] + 18, 999999);  // compressed size
  const auto entries = ScanBytes(zip.bytes);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"a.txt", "b/c.txt", "d.txt", "e.txt"}));
  EXPECT_TRUE(entries[0].cut_off);  // its data stops at the next header
  EXPECT_EQ(entries[0].data_offset + entries[0].data_size, zip.local_header_offsets[1]);
}

TEST(LocalHeaderScan, ScanStartsWhereAsked) {
  const test_support::BuiltZip zip = test_support::BuildZip(kEntries);
  EXPECT_EQ(Names(ScanBytes(zip.bytes, zip.local_header_offsets[2])),
            (std::vector<std::string>{"d.txt", "e.txt"}));
}

TEST(LocalHeaderScan, HostileInputsEndQuickly) {
  std::string signatures;
  // Every fourth byte starts a candidate. Its name length field, at offset 26, reads 03 04, that
  // is 1027, and such a name is full of control bytes.
  for (int i = 0; i < 300000; ++i) signatures += "PK\x03\x04";
  EXPECT_TRUE(ScanBytes(signatures).empty());

  // Many overlapping plausible headers with the largest extra field each.
  std::string overlapping;
  for (int i = 0; i < 20000; ++i) {
    std::string h("PK\x03\x04", 4);
    h += std::string(22, '\0');
    // The explicit length 4 is needed because the literal contains a zero byte.
    h += std::string("\x01\x00\xFF\xFF", 4);  // name length 1, extra length 65535
    h += "n";
    // Each header is 31 bytes, so one extra field of 65535 bytes spans over 2100 following
    // headers; reading it anew for each would cost over a gigabyte.
    overlapping += h;
  }
  const auto entries = ScanBytes(overlapping);
  EXPECT_LE(entries.size(), 20000u);

  EXPECT_TRUE(ScanBytes("").empty());
  EXPECT_TRUE(ScanBytes("PK\x03").empty());
}

TEST(LocalHeaderScan, NamesWithControlBytesAreNotEntries) {
  std::vector<test_support::ZipEntrySpec> entries = {{std::string("bad\x01name", 8), "x"},
                                                     {"good.txt", "y"}};
  EXPECT_EQ(Names(ScanBytes(test_support::ZipBytes(entries))),
            (std::vector<std::string>{"good.txt"}));
}

}  // namespace
// A data descriptor may begin with its signature or not; a short one is refused.
TEST(DataDescriptor, ReadsWithAndWithoutItsSignature) {
  // Signature, then three little-endian 32-bit fields: 11 22 33 44 reads as 0x44332211.
  const std::string with_signature("PK\x07\x08\x11\x22\x33\x44\x05\x00\x00\x00\x09\x00\x00\x00",
                                   16);
  const std::string without_signature = with_signature.substr(4, 12);
  for (const std::string& bytes : {with_signature, without_signature}) {
    DataDescriptor d;
    ASSERT_TRUE(ParseDataDescriptor(bytes, d));
    EXPECT_EQ(d.crc32, 0x44332211u);
    EXPECT_EQ(d.compressed_size, 5u);
    EXPECT_EQ(d.uncompressed_size, 9u);
  }
  DataDescriptor d;
  EXPECT_FALSE(ParseDataDescriptor(without_signature.substr(0, 11), d));
  // 15 bytes would do without a signature, but here only 11 remain after it, so the length check
  // has to count the signature.
  EXPECT_FALSE(ParseDataDescriptor(with_signature.substr(0, 15), d));
}

}  // namespace zipformat
