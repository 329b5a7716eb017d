// Drives the engine's exec entry through a parameter block and records every callback, answering
// password requests from a script.
#pragma once
#include <bzlib.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/include/unzengine.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace engine_test {

struct Recorded {
  int32_t action;
  int32_t code;
  uint32_t size;
  std::string text;
};

struct PasswordReply {
  int result;  // 1 = password given, 0 = skip
  std::string password;
  bool cancel_all = false;  // set the count to 0 on return
};

class EngineHarness {
 public:
  EngineHarness();
  // Writes `archive` as the archive file and runs the engine with the current settings.
  int32_t Run(const std::string& archive);
  // Runs again on the archive already written.
  int32_t RunAgain();

  std::vector<Recorded> Of(int32_t action) const;
  std::vector<Recorded> Messages(bool faults_only) const;
  bool HasMessage(int32_t code, const std::string& part) const;
  std::string Out(const std::string& relative) const {
    return test_support::ReadFileBytes(folder.Sub("out/" + relative));
  }
  bool OutExists(const std::string& relative) const;

  test_support::TempFolder folder;
  std::string archive_path;
  std::string base_dir;  // defaults to <temp>/out, created
  std::vector<std::string> specs;
  std::string password;
  int32_t password_req_count = 3;
  bool directories = true;
  bool overwrite = true;
  bool test = false;
  bool use_base_dir = true;
  std::deque<PasswordReply> replies;  // answers to password requests, in order

  std::vector<Recorded> records;

 private:
  static int Callback(UnzCallbackRecord* record);
};

// `size` bytes of worksheet rows: text that compresses as sheets do, the same for every call.
inline std::string SheetRows(std::size_t size) {
  std::string text;
  for (std::size_t i = 0; text.size() < size; ++i)
    text += "<row r=\"" + std::to_string(i) + "\"><c><v>" + std::to_string(i * 7919 % 100003) +
            "</v></c></row>\r\n";
  text.resize(size);
  return text;
}

// The repeat counts of the password requests a run made, in order.
inline std::vector<std::uint32_t> RequestCounts(const EngineHarness& h) {
  std::vector<std::uint32_t> counts;
  for (const Recorded& r : h.Of(kUnzActionPassword)) counts.push_back(r.size);
  return counts;
}

// A raw deflate stream of `data` as zlib writes it at `level` with `strategy`, behind
// `dictionary` when one is given.
inline std::string RawDeflate(std::string_view data, int level = 6,
                              int strategy = Z_DEFAULT_STRATEGY, std::string_view dictionary = {}) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 8, strategy), Z_OK);
  if (!dictionary.empty())
    deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(dictionary.data()),
                         static_cast<uInt>(dictionary.size()));
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// What zlib reads from a raw deflate stream, up to its end or its first fault.
inline std::string RawInflate(std::string_view stream) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string out;
  char piece[16384];
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(stream.size());
  int status = Z_OK;
  while (status == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(piece);
    z.avail_out = sizeof piece;
    status = inflate(&z, Z_NO_FLUSH);
    out.append(piece, sizeof piece - z.avail_out);
    if (status == Z_BUF_ERROR && z.avail_out != 0) break;
    if (status == Z_BUF_ERROR) status = Z_OK;
  }
  inflateEnd(&z);
  return out;
}

// `data` compressed with bzip2 at `level` (its block size in 100 kB).
inline std::string Bzip2(const std::string& data, int level = 1) {
  std::string out(data.size() + data.size() / 100 + 1024, '\0');
  auto size = static_cast<unsigned>(out.size());
  if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char*>(data.data()),
                               static_cast<unsigned>(data.size()), level, 0, 0) != BZ_OK)
    return {};
  out.resize(size);
  return out;
}

// An entry fixture: name, content and method (deflate unless told).
inline test_support::ZipEntrySpec Entry(std::string name, std::string data,
                                        std::uint16_t method = 8) {
  test_support::ZipEntrySpec e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  return e;
}

// An archive of one deflated entry, and where the entry's compressed data lie in it.
struct OneEntry {
  test_support::BuiltZip built;
  std::size_t data_start = 0;
  std::size_t compressed = 0;  // bytes
};

inline OneEntry OneEntryZip(const std::string& name, const std::string& content,
                            bool data_descriptor = false) {
  test_support::ZipEntrySpec spec;
  spec.name = name;
  spec.data = content;
  spec.data_descriptor = data_descriptor;
  OneEntry entry;
  entry.built = test_support::BuildZip({spec});
  entry.data_start = entry.built.local_header_offsets[0] + 30 + name.size();
  const std::size_t data_end = entry.built.central_directory_offset - (data_descriptor ? 16 : 0);
  entry.compressed = data_end - entry.data_start;
  return entry;
}

}  // namespace engine_test
