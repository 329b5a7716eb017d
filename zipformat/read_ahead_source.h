// A byte source that reads small pieces in larger ones: a run over many small entries asks for a
// local header, then its data, then the next header just after it; one read of a window then
// serves dozens of entries instead of two reads each. Reads as large as half the window go
// straight through. Not for use by two threads at once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "zipformat/byte_source.h"

namespace zipformat {

class ReadAheadSource final : public ByteSource {
 public:
  static constexpr std::size_t kWindow = std::size_t{64} << 10;
  // `inner` must outlive this source.
  explicit ReadAheadSource(const ByteSource& inner) : inner_(inner) {}

  std::uint64_t Size() const override { return inner_.Size(); }
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const override;
  int Descriptor() const override { return inner_.Descriptor(); }
  std::shared_ptr<const ByteSource> Keep() const override { return inner_.Keep(); }

 private:
  const ByteSource& inner_;
  mutable std::unique_ptr<char[]> window_;
  mutable std::uint64_t start_ = 0;
  mutable std::size_t filled_ = 0;
};

}  // namespace zipformat
