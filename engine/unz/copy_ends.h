// Encoders take each copy as far as its bytes go on matching at its distance: a copy whose next
// byte (in the same block) matches too was not written by one, but read by stray decoding. A
// stream shows this of its encoder first: with this many copies that hold to it and none that
// does not, one that does not is where decoding went astray. An encoder that cuts copies short
// shows itself sooner, and its streams are never held to it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace unz {

inline constexpr std::uint32_t kCopiesShowingEncoder = 16;

// Watches the end of each copy as decoding goes: `Begin` tells where a copy began.
template <class Begin>
class CopyEnds {
 public:
  // The stream has shown that its encoder takes copies as far as they go.
  bool Held() const { return held_ >= kCopiesShowingEncoder && !cuts_; }
  // A copy at `distance`, begun at `begin`, ended before output byte `next`.
  void Ended(std::size_t next, std::uint32_t distance, Begin begin) {
    last_ = Last{next, distance, begin};
  }
  // The last copy is not judged: a block's end (a flush ends a block where the input given ends)
  // may have cut it short, or a byte it would be judged by is not known.
  void Forget() { last_.reset(); }
  // The distance of the copy that ended just before output byte `at`, if one did.
  std::optional<std::uint32_t> Pending(std::size_t at) const {
    if (!last_ || last_->next != at) return std::nullopt;
    return last_->distance;
  }
  // The byte after that copy came, and `earlier` is the byte the copy would have taken next:
  // where the copy began, when it could have gone on in a stream that has shown its encoder.
  std::optional<Begin> Next(std::uint8_t byte, std::uint8_t earlier) {
    const Last copy = *last_;
    last_.reset();
    if (cuts_ || byte != earlier) {
      ++held_;
      return std::nullopt;
    }
    if (held_ < kCopiesShowingEncoder) {
      cuts_ = true;
      return std::nullopt;
    }
    return copy.begin;
  }

 private:
  struct Last {
    std::size_t next = 0;
    std::uint32_t distance = 0;
    Begin begin{};
  };
  std::optional<Last> last_;
  std::uint32_t held_ = 0;
  bool cuts_ = false;
};

}  // namespace unz
