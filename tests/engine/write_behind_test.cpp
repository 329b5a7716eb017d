// Large entries are written on a second thread while the decoder goes on: what reaches the file,
// the CRC, the byte count, the progress reports and a failed write must come out as when the
// decoder writes each stretch itself, for every method.
#include "engine/unz/write_behind.h"

#include <gtest/gtest.h>
#include <zlib.h>
#include <zstd.h>

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unz/entry_decoder.h"
#include "tests/engine/engine_harness.h"
#include "tests/support/zip_writer.h"

namespace engine_test {
namespace {

using test_support::Crc32;

// Keeps what it is given; refuses any write that would take it past `limit` bytes.
class RecordingSink final : public unz::EntrySink {
 public:
  explicit RecordingSink(std::size_t limit = std::numeric_limits<std::size_t>::max())
      : limit_(limit) {}
  bool Write(const std::uint8_t* data, std::size_t count) override {
    if (count > limit_ - kept.size()) return false;
    kept.append(reinterpret_cast<const char*>(data), count);
    return true;
  }
  std::string kept;

 private:
  std::size_t limit_;
};

std::uint32_t SumCrc(std::uint32_t crc, const std::uint8_t* data, std::size_t size) {
  return static_cast<std::uint32_t>(crc32(crc, data, static_cast<unsigned>(size)));
}

const std::uint8_t* Bytes(const std::string& text) {
  return reinterpret_cast<const std::uint8_t*>(text.data());
}

TEST(WriteBehind, StretchesAreWrittenInOrderUntilAWriteFails) {
  const std::vector<std::string> stretches = {std::string(1000, 'a'), "bc", std::string(5000, 'd'),
                                              "e"};
  struct Case {
    const char* what;
    std::size_t limit;
    std::size_t written;  // stretches the sink takes
  };
  for (const Case& c : {Case{"every write taken", 1u << 20, 4}, Case{"third refused", 1002, 2},
                        Case{"first refused", 10, 0}}) {
    SCOPED_TRACE(c.what);
    RecordingSink sink(c.limit);
    unz::WriteBehind behind(sink, SumCrc);
    std::string expected;
    bool all_ok = true;
    for (std::size_t i = 0; i < stretches.size() && all_ok; ++i) {
      all_ok = behind.Wait();
      if (all_ok) behind.Post(Bytes(stretches[i]), stretches[i].size());
    }
    all_ok = all_ok && behind.Wait();
    for (std::size_t i = 0; i < c.written; ++i) expected += stretches[i];
    EXPECT_EQ(all_ok, c.written == stretches.size());
    EXPECT_EQ(sink.kept, expected);
    EXPECT_EQ(behind.written(), expected.size());
    EXPECT_EQ(behind.crc32(), Crc32(expected));
  }
}

int CountProgress(UnzCallbackRecord* record) {
  if (record->action_code == kUnzActionProgress)
    *static_cast<std::uint64_t*>(record->caller) += record->size;
  return 0;
}

std::string Zstd(const std::string& data) {
  std::string out(ZSTD_compressBound(data.size()), '\0');
  const std::size_t size = ZSTD_compress(out.data(), out.size(), data.data(), data.size(), 3);
  EXPECT_FALSE(ZSTD_isError(size));
  out.resize(size);
  return out;
}

TEST(WriteBehind, DecoderResultMatchesWhatTheSinkTook) {
  // Below write_behind_from the decoder writes each stretch itself; from it on, a second thread
  // does. Both must report exactly what reached the sink, whatever the method. The sizes are
  // shrunk so that kilobytes take the paths megabytes take in a run.
  unz::DecoderSizes sizes;
  sizes.whole_entry_limit = 4 << 10;
  sizes.input_chunk = 1 << 10;
  sizes.output_chunk = 2 << 10;
  sizes.write_behind_from = 32 << 10;
  sizes.bzip2_blocks_from = 32 << 10;
  // Blocks of about 9 kB compressed: each window holds one whole block, so the worker's blocks
  // are now first in their window, now not.
  sizes.bzip2_window = 12 << 10;
  struct Case {
    const char* what;
    std::size_t size;
    std::size_t limit;
    unz::DecodeFault fault;
  };
  const std::size_t all = std::numeric_limits<std::size_t>::max();
  const std::size_t large = sizes.write_behind_from + (12u << 10) + 345;
  const std::size_t blocks = 350u << 10;  // four bzip2 blocks of 100 kB
  const std::size_t small = sizes.write_behind_from / 2 + 999;
  const std::size_t stretch = sizes.output_chunk;
  struct Method {
    const char* what;
    std::uint16_t method;
    std::string (*compress)(const std::string&);
  };
  for (const Method& m :
       {Method{"deflate", 8, [](const std::string& d) { return test_support::DeflateRaw(d); }},
        Method{"bzip2", 12, [](const std::string& d) { return Bzip2(d); }},
        Method{"zstd", 93, Zstd}}) {
    for (const Case& c :
         {Case{"large, written whole", large, all, unz::DecodeFault::kNone},
          Case{"large, disk full midway", large, 5 * stretch + 17, unz::DecodeFault::kWriteFailed},
          Case{"large, first write refused", large, 100, unz::DecodeFault::kWriteFailed},
          Case{"several blocks, written whole", blocks, all, unz::DecodeFault::kNone},
          Case{"several blocks, disk full in the third", blocks, 250000,
               unz::DecodeFault::kWriteFailed},
          Case{"small, written whole", small, all, unz::DecodeFault::kNone},
          Case{"small, disk full midway", small, 2 * stretch + 17,
               unz::DecodeFault::kWriteFailed}}) {
      SCOPED_TRACE(testing::Message() << m.what << ", " << c.what);
      const std::string data = SheetRows(c.size);
      const std::string stream = m.compress(data);
      const unz::MemorySource source(stream);
      unz::DecodeRequest request;
      request.available = stream.size();
      request.method = m.method;
      request.declared_size = data.size();
      std::uint64_t progress = 0;
      unz::Reporter reporter(CountProgress, &progress);
      RecordingSink sink(c.limit);
      unz::EntryDecoder decoder(sizes);
      ASSERT_TRUE(decoder.Supports(m.method));
      const unz::DecodeResult result = decoder.Decode(source, request, sink, reporter);
      EXPECT_EQ(result.fault, c.fault);
      EXPECT_EQ(result.written, sink.kept.size());
      EXPECT_EQ(result.crc32, Crc32(sink.kept));
      EXPECT_EQ(progress, sink.kept.size());
      EXPECT_TRUE(std::string_view(data).starts_with(sink.kept));
      if (c.fault == unz::DecodeFault::kNone) {
        EXPECT_EQ(sink.kept.size(), data.size());
      }
    }
  }
}

}  // namespace
}  // namespace engine_test
