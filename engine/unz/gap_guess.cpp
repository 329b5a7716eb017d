// Each informative join (four bytes in a row that are not all one copied run) is looked up in a
// bit set of the four-byte sequences of the known bytes, for every gap length under which it
// reads known bytes. A hit counts one, a miss three: a wrong length makes most joins read
// sequences the text has never held, a right one makes nearly all of them familiar.
#include "engine/unz/gap_guess.h"

#include <algorithm>

namespace unz {
namespace {

constexpr int kSetBits = 23;
// The known bytes whose sequences are learnt: the most recent, which the window reaches.
constexpr std::size_t kLearnt = std::size_t{8} << 20;
constexpr std::size_t kMaxJoins = 512;
constexpr int kMissWeight = 3;
constexpr std::int32_t kMinHits = 24;
// At least four hits per miss: joins inside random ids and rare words miss even at the right
// length.
constexpr std::int32_t kMostlyHits = 4;
constexpr std::size_t kMaxOthers = 64;
// Bytes after the last join that misses that are still doubted: out-of-step decoding may run on
// a little without a copy to show it.
constexpr std::size_t kInStepMargin = 16;
// The lengths with the best joins that are read whole.
constexpr std::size_t kJudged = 256;

std::uint32_t SlotOf(std::uint32_t gram) { return (gram * 0x9E3779B1u) >> (32 - kSetBits); }

// True when the four bytes at `at` are one run copied from before the gap: they read known
// sequences under every length, so they tell nothing.
bool OneCopiedRun(std::span<const TrialByte> t, std::size_t at) {
  if (t[at] >= 0) return false;
  for (std::size_t k = 1; k < 4; ++k)
    if (t[at + k] != t[at] + static_cast<TrialByte>(k)) return false;
  return true;
}

// Four bytes in a row that tell a gap's length: at least one copied from before the gap, and
// not all one copied run.
bool InformativeJoin(std::span<const TrialByte> trial, std::size_t at) {
  bool from_gap = false;
  for (std::size_t k = 0; k < 4; ++k) from_gap |= trial[at + k] < 0;
  return from_gap && !OneCopiedRun(trial, at);
}

// The four bytes at `at` under a gap of `length`; false when one of them is not known.
bool ReadJoin(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
              std::span<const TrialByte> trial, std::size_t at, std::int64_t length,
              std::uint32_t& gram) {
  const std::int64_t end = static_cast<std::int64_t>(known.size());
  gram = 0;
  for (std::size_t k = 0; k < 4; ++k) {
    if (trial[at + k] >= 0) {
      gram = gram << 8 | static_cast<std::uint8_t>(trial[at + k]);
      continue;
    }
    const std::int64_t from = end + length - (-1 - static_cast<std::int64_t>(trial[at + k]));
    if (from < 0 || from >= end || unknown[static_cast<std::size_t>(from)] != 0) return false;
    gram = gram << 8 | known[static_cast<std::size_t>(from)];
  }
  return true;
}

}  // namespace

void ReadUnderLength(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                     std::span<const TrialByte> trial, std::uint32_t length,
                     std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& flags) {
  bytes.resize(trial.size());
  flags.resize(trial.size());
  const std::int64_t end = static_cast<std::int64_t>(known.size());
  for (std::size_t i = 0; i < trial.size(); ++i) {
    if (trial[i] >= 0) {
      bytes[i] = static_cast<std::uint8_t>(trial[i]);
      flags[i] = 0;
      continue;
    }
    const std::int64_t back = -1 - static_cast<std::int64_t>(trial[i]);
    const std::int64_t from = end - back + length;
    const bool inside = from >= 0 && from < end && unknown[static_cast<std::size_t>(from)] == 0;
    bytes[i] = inside ? known[static_cast<std::size_t>(from)] : 0;
    flags[i] = inside ? 0 : 1;
  }
}

KnownSequences::KnownSequences(std::span<const std::uint8_t> known,
                               std::span<const std::uint8_t> unknown)
    : bits_(std::size_t{1} << (kSetBits - 6), 0) {
  const std::size_t from = known.size() > kLearnt ? known.size() - kLearnt : 0;
  std::uint32_t gram = 0;
  int have = 0;
  for (std::size_t i = from; i < known.size(); ++i) {
    if (unknown[i] != 0) {
      have = 0;
      continue;
    }
    gram = gram << 8 | known[i];
    if (++have >= 4) {
      const std::uint32_t slot = SlotOf(gram);
      bits_[slot >> 6] |= std::uint64_t{1} << (slot & 63);
    }
  }
}

bool KnownSequences::Holds(std::uint32_t gram) const {
  const std::uint32_t slot = SlotOf(gram);
  return (bits_[slot >> 6] >> (slot & 63)) & 1;
}

std::size_t InStepFrom(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                       const KnownSequences& sequences, std::span<const TrialByte> trial,
                       std::size_t upto, std::uint32_t length) {
  std::size_t from = 0;
  std::uint32_t gram = 0;
  for (std::size_t at = 0; at + 4 <= trial.size() && at < upto; ++at) {
    if (InformativeJoin(trial, at) && ReadJoin(known, unknown, trial, at, length, gram) &&
        !sequences.Holds(gram))
      from = at + 4 + kInStepMargin;
  }
  return std::min(from, upto);
}

GapGuess GuessGapLength(std::span<const std::uint8_t> known, std::span<const std::uint8_t> unknown,
                        const KnownSequences& sequences, std::span<const TrialByte> trial,
                        std::size_t doubted, std::uint32_t max_length, const ContentJudge& judge) {
  GapGuess guess;
  if (known.size() < 4 || trial.size() < 4) return guess;
  std::vector<std::int32_t> score(std::size_t{max_length} + 1, 0);
  std::vector<std::int32_t> hits(std::size_t{max_length} + 1, 0);
  const std::int64_t end = static_cast<std::int64_t>(known.size());
  std::size_t joins = 0;
  for (std::size_t at = 0; at + 4 <= trial.size() && joins < kMaxJoins; ++at) {
    if (!InformativeJoin(trial, at)) continue;
    // The lengths under which every copied byte of the four lands on a known byte.
    std::int64_t low = 1;  // a gap is never taken to be empty: its marker must stay
    std::int64_t high = max_length;
    for (std::size_t k = 0; k < 4; ++k) {
      if (trial[at + k] >= 0) continue;
      const std::int64_t back = -1 - static_cast<std::int64_t>(trial[at + k]);
      low = std::max(low, back - end);
      high = std::min(high, back - 1);
    }
    if (low > high) continue;
    ++joins;
    std::uint32_t gram = 0;
    for (std::int64_t length = low; length <= high; ++length) {
      if (!ReadJoin(known, unknown, trial, at, length, gram)) continue;
      if (sequences.Holds(gram)) {
        score[static_cast<std::size_t>(length)] += 1;
        hits[static_cast<std::size_t>(length)] += 1;
      } else {
        score[static_cast<std::size_t>(length)] -= kMissWeight;
      }
    }
  }
  // Mostly hits, and enough of them to mean something.
  const auto convincing = [&](std::size_t length) {
    const std::int32_t misses = (hits[length] - score[length]) / kMissWeight;
    return hits[length] >= kMinHits && misses * kMostlyHits <= hits[length];
  };
  std::vector<std::uint32_t> candidates;
  for (std::size_t length = 1; length < score.size(); ++length)
    if (convincing(length)) candidates.push_back(static_cast<std::uint32_t>(length));
  if (candidates.empty()) return guess;
  const auto better = [&](std::uint32_t a, std::uint32_t b) {
    return score[a] > score[b] || (score[a] == score[b] && a < b);
  };
  if (candidates.size() > kJudged) {
    std::nth_element(candidates.begin(), candidates.begin() + kJudged, candidates.end(), better);
    candidates.resize(kJudged);
  }
  std::sort(candidates.begin(), candidates.end(), better);
  // Joins that look familiar are not enough: the bytes must also read as content, as far as the
  // best reading goes.
  std::vector<std::uint8_t> bytes, flags;
  std::vector<std::size_t> reach(candidates.size());
  std::size_t furthest = 0;
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    ReadUnderLength(known, unknown, trial, candidates[i], bytes, flags);
    std::fill(flags.begin(),
              flags.begin() + static_cast<std::ptrdiff_t>(std::min(doubted, flags.size())), 1);
    reach[i] = judge(bytes, flags);
    furthest = std::max(furthest, reach[i]);
  }
  // Under the right length the whole trial reads as content; a reading that breaks down part of
  // the way is of a wrong length, or of a restart that is not yet in step with the stream.
  if (furthest < trial.size()) return guess;
  std::size_t best = candidates.size();
  for (std::size_t i = 0; i < candidates.size(); ++i) {
    if (reach[i] < furthest) continue;
    if (best == candidates.size()) {
      best = i;
      continue;
    }
    // Any other convincing length that reads as far is a reading too, however its joins scored:
    // in a part that repeats itself, lengths a repeat apart read alike but for the ids.
    if (guess.others.size() == kMaxOthers) return GapGuess{};  // too many readings: none holds
    guess.others.push_back(candidates[i]);
  }
  guess.found = true;
  guess.length = candidates[best];
  return guess;
}
}  // namespace unz
