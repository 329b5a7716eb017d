// After a gap in a damaged deflate stream, decoding starts again without the bytes that the gap
// hid: a reference that reaches back past the restart point names a byte at a distance counted
// across the gap, whose length is not known. When the bytes before the gap are known, guessing
// that length puts most of those references back on real bytes. The guess is the one under which
// the joins between copied and literal bytes read as sequences the known bytes already hold.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace unz {

// One decoded byte after the restart: a literal, or a copy of the byte `back` bytes before the
// gap's end (-1 - back), whose value depends on the gap's length.
using TrialByte = std::int32_t;
constexpr TrialByte TrialFromGap(std::uint32_t back) { return -1 - static_cast<TrialByte>(back); }

// The four-byte sequences that the known bytes before a gap hold (the most recent 8 MiB, which a
// copy can reach), in a bit set: built once per gap, asked for every join under every length.
class KnownSequences {
 public:
  KnownSequences(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown);
  bool Holds(std::uint32_t gram) const;

 private:
  std::vector<std::uint64_t> bits_;
};

struct GapGuess {
  bool found = false;
  std::uint32_t length = 0;
  // Other lengths that explain the bytes as well: a byte they read differently is not known.
  std::vector<std::uint32_t> others;
};

// Under a gap of `length`, the trial's bytes as they would read (`bytes`, with a flag per byte in
// `unknown_out`): copies from before the gap resolved, those from inside it unknown.
void ReadUnderLength(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                     std::span<const TrialByte> trial, std::uint32_t length,
                     std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& unknown_out);

// Tells how many of the bytes (with their unknown flags) read as content before the first that
// cannot.
using ContentJudge = std::function<std::size_t(std::span<const std::uint8_t> bytes,
                                               std::span<const std::uint8_t> unknown)>;

// `known` and `unknown` are the bytes before the gap (one flag per byte); `trial` the bytes
// decoded after it, of which the first `doubted` are taken as unknown when read as content.
// Lengths from 1 to `max_length` are weighed by their joins; the best of them are then read whole
// by `judge`, and only those under which the trial reads furthest as content remain.
GapGuess GuessGapLength(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                        const KnownSequences& sequences, std::span<const TrialByte> trial,
                        std::size_t doubted, std::uint32_t max_length, const ContentJudge& judge);

// Where, among the first `upto` bytes of the trial, decoding is in step with the stream under a
// gap of `length`: a little past the last join that reads as a sequence the known bytes never
// hold (stray decoding right after a restart), or 0 when every join reads as familiar.
std::size_t InStepFrom(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                       const KnownSequences& sequences, std::span<const TrialByte> trial,
                       std::size_t upto, std::uint32_t length);

}  // namespace unz
