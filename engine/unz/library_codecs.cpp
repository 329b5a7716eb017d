#include "engine/unz/library_codecs.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace unz {
namespace {

// A dictionary larger than this is refused: an entry cannot make the engine take gigabytes.
constexpr std::uint64_t kLzmaMemoryLimit = std::uint64_t{1} << 30;
constexpr int kZstdWindowLog = 30;  // the same bound for zstd: windows of up to 1 GiB

class Bzip2Codec final : public StreamCodec {
 public:
  explicit Bzip2Codec(const Bzip2Library& library) : library_(library) {
    ready_ = library_.init(&stream_, 0, 0) == BZ_OK;
  }
  ~Bzip2Codec() override {
    if (ready_) library_.end(&stream_);
  }
  bool ready() const { return ready_; }

  Step Run(const std::uint8_t*& in, std::size_t& in_left, std::uint8_t*& out, std::size_t& out_left,
           bool /*input_ended*/) override {
    // The library's counts are 32-bit.
    const auto in_now = static_cast<unsigned>(std::min<std::size_t>(in_left, 1u << 30));
    const auto out_now = static_cast<unsigned>(std::min<std::size_t>(out_left, 1u << 30));
    stream_.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    stream_.avail_in = in_now;
    stream_.next_out = reinterpret_cast<char*>(out);
    stream_.avail_out = out_now;
    const int rc = library_.decompress(&stream_);
    in += in_now - stream_.avail_in;
    in_left -= in_now - stream_.avail_in;
    out += out_now - stream_.avail_out;
    out_left -= out_now - stream_.avail_out;
    if (rc == BZ_STREAM_END) return Step::kEnd;
    return rc == BZ_OK ? Step::kMore : Step::kFault;
  }

 private:
  const Bzip2Library& library_;
  bz_stream stream_{};
  bool ready_ = false;
};

// liblzma's decoders, for both forms: the zip form of LZMA goes through the decoder of the
// classic .lzma form, whose 13-byte header is made from the entry's own properties.
class LzmaCodec final : public StreamCodec {
 public:
  LzmaCodec(const LzmaLibrary& library, bool xz, bool end_marker, std::uint64_t declared_size)
      : library_(library), xz_(xz), end_marker_(end_marker), declared_size_(declared_size) {
    // The xz stream's own check is not verified: the entry's CRC covers the same bytes, and
    // taking both costs several percent of decoding.
    ready_ = (xz ? library_.stream_decoder(&stream_, kLzmaMemoryLimit, LZMA_IGNORE_CHECK)
                 : library_.alone_decoder(&stream_, kLzmaMemoryLimit)) == LZMA_OK;
  }
  ~LzmaCodec() override {
    if (ready_) library_.end(&stream_);
  }
  bool ready() const { return ready_; }

  Step Run(const std::uint8_t*& in, std::size_t& in_left, std::uint8_t*& out, std::size_t& out_left,
           bool input_ended) override {
    if (!xz_ && header_fed_ < kAloneHeader) {
      // The entry's 4-byte prefix and 5 property bytes first become the classic header.
      while (prefix_size_ < kZipPrefix + kProperties && in_left > 0) {
        prefix_[prefix_size_++] = *in++;
        --in_left;
      }
      if (prefix_size_ < kZipPrefix + kProperties) return input_ended ? Step::kFault : Step::kMore;
      if (prefix_[2] != kProperties || prefix_[3] != 0) return Step::kFault;
      std::array<std::uint8_t, kAloneHeader> header{};
      std::memcpy(header.data(), prefix_.data() + kZipPrefix, kProperties);
      const std::uint64_t size = end_marker_ ? ~std::uint64_t{0} : declared_size_;
      for (int i = 0; i < 8; ++i)
        header[kProperties + i] = static_cast<std::uint8_t>(size >> (8 * i));
      const std::uint8_t* header_in = header.data();
      std::size_t header_left = header.size();
      const Step step = Code(header_in, header_left, out, out_left, false);
      header_fed_ = kAloneHeader;
      if (step != Step::kMore || header_left != 0) return step == Step::kMore ? Step::kFault : step;
    }
    return Code(in, in_left, out, out_left, input_ended);
  }

 private:
  static constexpr std::size_t kZipPrefix = 4;
  static constexpr std::size_t kProperties = 5;
  static constexpr std::size_t kAloneHeader = 13;

  Step Code(const std::uint8_t*& in, std::size_t& in_left, std::uint8_t*& out,
            std::size_t& out_left, bool input_ended) {
    stream_.next_in = in;
    stream_.avail_in = in_left;
    stream_.next_out = out;
    stream_.avail_out = out_left;
    const lzma_ret rc = library_.code(&stream_, input_ended ? LZMA_FINISH : LZMA_RUN);
    in += in_left - stream_.avail_in;
    in_left = stream_.avail_in;
    out += out_left - stream_.avail_out;
    out_left = stream_.avail_out;
    if (rc == LZMA_STREAM_END) return Step::kEnd;
    // No progress possible without more input: the caller tells a cut-off stream by that.
    if (rc == LZMA_OK || rc == LZMA_BUF_ERROR) return Step::kMore;
    return Step::kFault;
  }

  const LzmaLibrary& library_;
  bool xz_;
  bool end_marker_;
  std::uint64_t declared_size_;
  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool ready_ = false;
  std::array<std::uint8_t, kZipPrefix + kProperties> prefix_{};
  std::size_t prefix_size_ = 0;
  std::size_t header_fed_ = 0;
};

class ZstdCodec final : public StreamCodec {
 public:
  explicit ZstdCodec(const ZstdLibrary& library) : library_(library), stream_(library_.create()) {
    if (stream_ != nullptr &&
        library_.is_error(library_.set_parameter(stream_, ZSTD_d_windowLogMax, kZstdWindowLog))) {
      library_.free(stream_);
      stream_ = nullptr;
    }
  }
  ~ZstdCodec() override {
    if (stream_ != nullptr) library_.free(stream_);
  }
  bool ready() const { return stream_ != nullptr; }

  Step Run(const std::uint8_t*& in, std::size_t& in_left, std::uint8_t*& out, std::size_t& out_left,
           bool input_ended) override {
    ZSTD_inBuffer input{in, in_left, 0};
    ZSTD_outBuffer output{out, out_left, 0};
    const std::size_t rc = library_.decompress(stream_, &output, &input);
    in += input.pos;
    in_left -= input.pos;
    out += output.pos;
    out_left -= output.pos;
    if (library_.is_error(rc)) return Step::kFault;
    // A frame is done; more frames may follow, and an entry's data end with the last of them.
    if (rc == 0 && in_left == 0 && input_ended) return Step::kEnd;
    return Step::kMore;
  }

 private:
  const ZstdLibrary& library_;
  ZSTD_DStream* stream_;
};

}  // namespace

std::unique_ptr<StreamCodec> MakeZstdCodec(const ZstdLibrary& library) {
  auto codec = std::make_unique<ZstdCodec>(library);
  if (!codec->ready()) return nullptr;
  return codec;
}

std::unique_ptr<StreamCodec> MakeBzip2Codec(const Bzip2Library& library) {
  auto codec = std::make_unique<Bzip2Codec>(library);
  if (!codec->ready()) return nullptr;
  return codec;
}

std::unique_ptr<StreamCodec> MakeLzmaCodec(const LzmaLibrary& library, bool end_marker,
                                           std::uint64_t declared_size) {
  auto codec = std::make_unique<LzmaCodec>(library, false, end_marker, declared_size);
  if (!codec->ready()) return nullptr;
  return codec;
}

std::unique_ptr<StreamCodec> MakeXzCodec(const LzmaLibrary& library) {
  auto codec = std::make_unique<LzmaCodec>(library, true, false, 0);
  if (!codec->ready()) return nullptr;
  return codec;
}

}  // namespace unz
