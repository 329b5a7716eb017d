// Split sets made from one archive, laid out as spanning tools write them.
#include "tests/support/split_archive.h"

#include <cstdint>
#include <cstdio>

namespace test_support {
namespace {

// Turns one finished archive into a set of part files. WriteSplitArchive puts a four-byte marker
// before the local entries, cuts that stream at the given points, and rewrites a copy of the
// central directory so that each entry names its part and its offset there. The directory is
// appended after the last data, the patched end record closes the last part, and each part is
// written out through the helper here. The cut points must ascend and lie within the stream.
std::string WriteSplitPart(const std::string& folder, const std::string& name,
                           const std::string& bytes) {
  std::string path = folder + "/" + name;
  WriteFileBytes(path, bytes);
  return path;
}

}  // namespace

std::vector<std::string> WriteSplitArchive(const std::string& folder, const std::string& stem,
                                           const BuiltZip& built,
                                           const std::vector<std::size_t>& cut_points,
                                           bool directory_alone) {
  // Stream of the set: the marker, then every local header and its data.
  std::string stream = "PK\x07\x08";
  stream += built.bytes.substr(0, built.central_directory_offset);
  std::vector<std::size_t> starts = {0};
  for (std::size_t cut : cut_points) starts.push_back(cut);
  // Finds the last part that starts at or before `at`. With one cut at 100, offset 99 is on disk 0
  // and offset 100 on disk 1.
  auto disk_of = [&](std::size_t at) {
    std::size_t d = 0;
    while (d + 1 < starts.size() && starts[d + 1] <= at) ++d;
    return d;
  };

  std::string directory = built.bytes.substr(
      built.central_directory_offset, built.end_record_offset - built.central_directory_offset);
  for (std::uint64_t header : built.central_header_offsets) {
    std::size_t at = static_cast<std::size_t>(header - built.central_directory_offset);
    std::uint32_t local =
        static_cast<std::uint8_t>(directory[at + 42]) |
        (static_cast<std::uint8_t>(directory[at + 43]) << 8) |
        (static_cast<std::uint8_t>(directory[at + 44]) << 16) |
        (static_cast<std::uint32_t>(static_cast<std::uint8_t>(directory[at + 45])) << 24);
    // The marker moves every header by 4. With a cut at 100, a header recorded at 150 lies at 154
    // in the stream, so it gets disk 1 and offset 54.
    std::size_t in_stream = local + 4;
    std::size_t disk = disk_of(in_stream);
    // In a central header, offset 34 holds the starting disk and offset 42 the local header's
    // offset.
    PutLe16(directory, at + 34, static_cast<std::uint16_t>(disk));
    PutLe32(directory, at + 42, static_cast<std::uint32_t>(in_stream - starts[disk]));
  }

  std::size_t directory_offset = 0;
  const std::size_t last_data = starts.size() - 1;
  const std::size_t last = directory_alone ? last_data + 1 : last_data;
  std::vector<std::string> paths;
  for (std::size_t d = 0; d <= last; ++d) {
    std::string part;
    if (d <= last_data) {
      std::size_t end = d == last_data ? stream.size() : starts[d + 1];
      part = stream.substr(starts[d], end - starts[d]);
    }
    std::string name;
    if (d == last_data) {
      // Taken before the directory is appended, so it is relative to this part and not to the
      // whole stream.
      directory_offset = part.size();
      part += directory;
    }
    if (d == last) {
      std::string record = built.bytes.substr(built.end_record_offset);
      // Disk numbers count from 0: this disk at offset 4, the disk where the directory starts at
      // offset 6. They differ only when the directory stands alone.
      PutLe16(record, 4, static_cast<std::uint16_t>(last));
      PutLe16(record, 6, static_cast<std::uint16_t>(last_data));
      PutLe32(record, 16, static_cast<std::uint32_t>(directory_offset));
      part += record;
      name = stem + ".zip";
    } else {
      char suffix[32];
      // Disk 0 becomes ".z01"; the last part takes ".zip" instead of a number.
      std::snprintf(suffix, sizeof suffix, ".z%02zu", d + 1);
      name = stem + suffix;
    }
    paths.push_back(WriteSplitPart(folder, name, part));
  }
  return paths;
}

}  // namespace test_support
