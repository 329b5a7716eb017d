// A small zip writer of the tests' own: builds every archive fixture in memory, including the
// damaged and unusual ones (data descriptors, traditional encryption, backslash names, prefixes,
// trailing bytes, wrong CRCs, unknown methods, AES encryption).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace test_support {

struct ZipEntrySpec {
  std::string name;              // stored exactly as given ("a/b.txt", "a\\b.txt", "dir/")
  std::string data;              // uncompressed content
  std::uint16_t method = 8;      // 0 stored, 8 deflate
  bool data_descriptor = false;  // sizes and CRC after the data (flag bit 3)
  std::string password;  // non-empty: traditional encryption, or AES where aes_strength is set
  std::uint8_t aes_strength = 0;  // 1, 2, 3: AES with 128, 192, 256-bit keys
  std::uint16_t aes_version = 2;  // 1: the CRC is stored; 2: it is left out
  std::string comment;
  std::string extra;
  std::uint8_t host_system = 3;  // 0 FAT, 3 Unix, 11 NTFS ...
  std::uint8_t made_by_version = 30;
  bool utf8_name = false;                    // flag bit 11
  std::uint32_t dos_date_time = 0x5A8C6000;  // 2025-04-12 12:00:00
  std::uint32_t external_attributes = 0;
  std::optional<std::uint32_t> stored_crc;     // overrides the CRC written in both headers
  std::optional<std::uint16_t> stored_method;  // written as the method, data kept as compressed
  std::optional<std::uint32_t> stored_uncompressed_size;  // overrides the declared size
  std::uint16_t extra_flags = 0;  // general purpose flags set besides those the writer sets
};

struct ZipBuildOptions {
  std::string prefix;                   // bytes before the archive (a stub)
  bool offsets_include_prefix = false;  // false: offsets as if the prefix were absent
  std::string trailing;                 // bytes after the end record
  std::string archive_comment;
  std::uint16_t disk_number = 0;
  bool zip64_end_record =
      false;  // the counts go into a 64-bit end record; the classic one says 0xFFFF
};

struct BuiltZip {
  std::string bytes;
  std::vector<std::uint64_t> local_header_offsets;    // file offsets
  std::vector<std::uint64_t> central_header_offsets;  // file offsets
  std::uint64_t central_directory_offset = 0;         // file offset
  std::uint64_t end_record_offset = 0;                // file offset
};

BuiltZip BuildZip(const std::vector<ZipEntrySpec>& entries, const ZipBuildOptions& options = {});
// Shorthand: the bytes only.
std::string ZipBytes(const std::vector<ZipEntrySpec>& entries, const ZipBuildOptions& options = {});
// `built` (made with a prefix of `prefix` bytes that its offsets leave out) with a 64-bit end
// record and its locator before the end record, as writers that always write them do;
// `saturated`: the end record says "see there" for the count, the directory's size and offset.
std::string WithZip64EndRecord(const BuiltZip& built, std::size_t prefix, bool saturated);

std::uint32_t Crc32(std::string_view data);
std::string DeflateRaw(std::string_view data);
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value);
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value);

void WriteFileBytes(const std::string& path, std::string_view bytes);
std::string ReadFileBytes(const std::string& path);

}  // namespace test_support
