// One pass finds the candidate runs and groups those with the same neighbours; one scan of the
// known bytes with a rolling hash of the left neighbours finds where else they occur. Digits
// count as one byte in the neighbours: numbers in markup (a cell's row, a size, an index) change
// from one place to the next, and the markup after them does not. A group is filled only when at
// least three other places agree, none disagrees, and those whose bytes are unknown too are fewer
// than those that agree (or sixteen places agree). Filled bytes may complete the neighbours of
// other runs, so a few passes are made.
#include "engine/unz/markup_fill.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace unz {
namespace {

constexpr std::size_t kSide = 12;       // neighbour bytes on each side that must match
constexpr std::size_t kMaxRun = 256;    // longer runs are not guessed at
constexpr std::size_t kTagLook = 1024;  // how far back the tag a run sits in may begin
constexpr int kMinAgreeing = 3;
// Agreement enough to stand however many places with the same neighbours are unknown too.
constexpr int kManyAgreeing = 16;
constexpr int kPasses = 3;
constexpr std::uint64_t kBase = 0x100000001b3ull;

// Where a run begins: inside a tag, inside an attribute value, or just after a tag.
enum class Where : std::uint8_t { kTag, kValue, kAfterTag };

struct Place {
  Where where = Where::kTag;
  std::uint8_t quote = 0;  // the quote that opened the value, for kValue
};

struct Group {
  std::size_t first = 0;  // a run of the group: its neighbours are the group's
  std::size_t length = 0;
  Place place;
  std::size_t right = 0;  // right neighbours that must match: up to where text begins
  std::vector<std::size_t> runs;
  std::size_t filler = 0;  // where the agreeing bytes are
  int agreeing = 0;
  int hidden = 0;  // places with the same neighbours whose bytes between are not known either
  bool disagreed = false;
};

bool AllKnown(const std::vector<std::uint8_t>& unknown, std::size_t at, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (unknown[at + i] != 0) return false;
  return true;
}

std::uint8_t Shape(std::uint8_t c) { return c >= '0' && c <= '9' ? '0' : c; }

bool SameShape(const std::uint8_t* a, const std::uint8_t* b, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i)
    if (Shape(a[i]) != Shape(b[i])) return false;
  return true;
}

std::uint64_t HashOf(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t hash = 0;
  for (std::size_t i = 0; i < kSide; ++i) hash = hash * kBase + Shape(bytes[at + i]);
  return hash;
}

// Where in the markup the run at `at` begins, from the known bytes before it: none where they
// do not tell (text, or bytes not known).
std::optional<Place> PlaceOf(const std::vector<std::uint8_t>& bytes,
                             const std::vector<std::uint8_t>& unknown, std::size_t at) {
  int quotes = 0;
  std::uint8_t nearest_quote = 0;
  bool blank_only = true;
  for (std::size_t k = 1; k <= kTagLook && k <= at; ++k) {
    const std::size_t q = at - k;
    const std::uint8_t c = bytes[q];
    if (unknown[q] != 0) return std::nullopt;
    if (c == '>') {
      if (quotes == 0 && blank_only) return Place{Where::kAfterTag, 0};
      return std::nullopt;
    }
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') blank_only = false;
    if (c == '"' || c == '\'') {
      if (quotes == 0) nearest_quote = c;
      ++quotes;
    }
    if (c == '<') {
      if (quotes % 2 == 0) return Place{Where::kTag, 0};
      return Place{Where::kValue, nearest_quote};
    }
  }
  return std::nullopt;
}

// Values (a size, a cell's reference or type) differ from one place to the next with the same
// neighbours, and so does text: a fill is markup only. One that begins in a value must close it
// at once, adding nothing to it; one that begins after a tag must begin the next tag. No fill
// holds a digit: neighbours match whatever their numbers, and numbers are what differ.
bool StaysInMarkup(const std::uint8_t* fill, std::size_t length, Place place) {
  if (length == 0) return false;
  for (std::size_t i = 0; i < length; ++i)
    if (fill[i] >= '0' && fill[i] <= '9') return false;
  if (place.where == Where::kValue) {
    if (fill[0] != place.quote) return false;
    ++fill;
    --length;
  } else if (place.where == Where::kAfterTag && fill[0] != '<') {
    return false;
  }
  bool in_tag = true;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t c = fill[i];
    if (c == '>')
      in_tag = false;
    else if (c == '<')
      in_tag = true;
    else if (!in_tag && c != ' ' && c != '\t' && c != '\r' && c != '\n')
      return false;
  }
  return true;
}

std::uint64_t OnePass(std::vector<std::uint8_t>& bytes, std::vector<std::uint8_t>& unknown) {
  const std::size_t n = bytes.size();
  std::vector<Group> groups;
  std::unordered_map<std::uint64_t, std::vector<std::size_t>> by_left;
  for (std::size_t at = kSide; at + kSide < n;) {
    if (unknown[at] == 0) {
      ++at;
      continue;
    }
    std::size_t end = at;
    while (end < n && unknown[end] != 0) ++end;
    const std::size_t length = end - at;
    const std::size_t run = at;
    at = end;
    if (length > kMaxRun || end + kSide > n || !AllKnown(unknown, run - kSide, kSide)) continue;
    const std::optional<Place> place = PlaceOf(bytes, unknown, run);
    if (!place) continue;
    // Text after the run is the document's own: it tells nothing of the markup before it, and
    // need not be known. Where another tag follows at once, it is markup too, and tells a closing
    // tag's name: a name closed in several kinds of place is told by what comes after it.
    std::size_t right = 0;
    bool right_known = true;
    for (;;) {
      while (right < kSide && unknown[end + right] == 0 && bytes[end + right] != '>') ++right;
      if (right >= kSide) break;
      if (unknown[end + right] != 0) {
        right_known = false;
        break;
      }
      ++right;
      if (right >= kSide) break;
      if (unknown[end + right] != 0) {
        right_known = false;
        break;
      }
      if (bytes[end + right] != '<') break;
    }
    if (!right_known) continue;
    right = std::min(right, kSide);
    if (bytes[end - 1] == '>') right = 0;
    std::vector<std::size_t>& same_left = by_left[HashOf(bytes, run - kSide)];
    bool placed = false;
    for (const std::size_t g : same_left) {
      Group& group = groups[g];
      if (group.length == length && group.right == right && group.place.where == place->where &&
          group.place.quote == place->quote &&
          SameShape(&bytes[group.first - kSide], &bytes[run - kSide], kSide) &&
          std::memcmp(&bytes[group.first + length], &bytes[end], right) == 0) {
        group.runs.push_back(run);
        placed = true;
        break;
      }
    }
    if (placed) continue;
    Group group;
    group.first = run;
    group.length = length;
    group.right = right;
    group.place = *place;
    group.runs.push_back(run);
    same_left.push_back(groups.size());
    groups.push_back(std::move(group));
  }
  if (groups.empty()) return 0;

  // Every place where a group's left neighbours occur with known bytes after them.
  std::uint64_t top = 1;
  for (std::size_t i = 1; i < kSide; ++i) top *= kBase;
  std::uint64_t hash = 0;
  std::size_t unknown_in_window = 0;
  for (std::size_t p = 0; p + kSide <= n; ++p) {
    if (p == 0) {
      hash = HashOf(bytes, 0);
      for (std::size_t i = 0; i < kSide; ++i) unknown_in_window += unknown[i];
    } else {
      hash = (hash - Shape(bytes[p - 1]) * top) * kBase + Shape(bytes[p + kSide - 1]);
      unknown_in_window += unknown[p + kSide - 1];
      unknown_in_window -= unknown[p - 1];
    }
    if (unknown_in_window != 0) continue;
    const auto found = by_left.find(hash);
    if (found == by_left.end()) continue;
    for (const std::size_t g : found->second) {
      Group& group = groups[g];
      const std::size_t fill = p + kSide;
      if (fill + group.length + group.right > n || group.disagreed) continue;
      if (!SameShape(&bytes[p], &bytes[group.first - kSide], kSide)) continue;
      if (!AllKnown(unknown, fill, group.length + group.right)) {
        ++group.hidden;
        continue;
      }
      if (std::memcmp(&bytes[fill + group.length], &bytes[group.first + group.length],
                      group.right) != 0)
        continue;
      if (group.agreeing > 0 &&
          std::memcmp(&bytes[fill], &bytes[group.filler], group.length) != 0) {
        group.disagreed = true;
        continue;
      }
      if (group.agreeing == 0) group.filler = fill;
      ++group.agreeing;
    }
  }

  std::uint64_t filled = 0;
  for (const Group& group : groups) {
    // The places that agree must be the most of those with the same neighbours: with few of
    // them known, agreement may be chance.
    if (group.disagreed || group.agreeing < kMinAgreeing ||
        (group.agreeing < group.hidden && group.agreeing < kManyAgreeing) ||
        !StaysInMarkup(&bytes[group.filler], group.length, group.place))
      continue;
    for (const std::size_t run : group.runs) {
      std::memcpy(&bytes[run], &bytes[group.filler], group.length);
      std::memset(&unknown[run], 0, group.length);
      filled += group.length;
    }
  }
  return filled;
}

}  // namespace

std::uint64_t FillMarkupFromContext(std::vector<std::uint8_t>& bytes,
                                    std::vector<std::uint8_t>& unknown) {
  std::uint64_t filled = 0;
  for (int pass = 0; pass < kPasses; ++pass) {
    const std::uint64_t more = OnePass(bytes, unknown);
    if (more == 0) break;
    filled += more;
  }
  return filled;
}

}  // namespace unz
