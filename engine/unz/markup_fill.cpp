// One pass finds the candidate runs and groups those with the same neighbours; one scan of the
// known bytes with a rolling hash of the left neighbours finds where else they occur. A group is
// filled only when at least three other places agree, none disagrees, and those whose bytes are
// unknown too are fewer than those that agree. Filled bytes may complete
// the neighbours of other runs, so a few passes are made.
#include "engine/unz/markup_fill.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

namespace unz {
namespace {

constexpr std::size_t kSide = 12;       // neighbour bytes on each side that must match
constexpr std::size_t kMaxRun = 256;    // longer runs are not guessed at
constexpr std::size_t kTagLook = 1024;  // how far back the tag a run sits in may begin
constexpr int kMinAgreeing = 3;
constexpr int kPasses = 3;
constexpr std::uint64_t kBase = 0x100000001b3ull;

struct Group {
  std::size_t first = 0;  // a run of the group: its neighbours are the group's
  std::size_t length = 0;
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

std::uint64_t HashOf(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  std::uint64_t hash = 0;
  for (std::size_t i = 0; i < kSide; ++i) hash = hash * kBase + bytes[at + i];
  return hash;
}

// Inside a tag and outside its attribute values: the nearest bracket before the run opens a tag,
// and the quotes since then are paired. Values (a size, a cell's reference or type) differ from
// one place to the next with the same neighbours, so none is ever filled.
bool InsideTag(const std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& unknown,
               std::size_t at) {
  int quotes = 0;
  for (std::size_t k = 1; k <= kTagLook && k <= at; ++k) {
    const std::size_t q = at - k;
    if (unknown[q] != 0 || bytes[q] == '>') return false;
    if (bytes[q] == '"' || bytes[q] == '\'') ++quotes;
    if (bytes[q] == '<') return quotes % 2 == 0;
  }
  return false;
}

bool StaysInMarkup(const std::uint8_t* fill, std::size_t length) {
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
    if (length > kMaxRun || end + kSide > n || !AllKnown(unknown, run - kSide, kSide) ||
        !AllKnown(unknown, end, kSide) || !InsideTag(bytes, unknown, run))
      continue;
    // Text after the run is the document's own: it tells nothing of the markup before it. Where
    // another tag follows at once, it is markup too, and tells a closing tag's name: a name
    // closed in several kinds of place is told by what comes after it.
    std::size_t right = 0;
    for (;;) {
      while (right < kSide && bytes[end + right] != '>') ++right;
      if (right >= kSide) break;
      ++right;
      if (right >= kSide || bytes[end + right] != '<') break;
    }
    right = std::min(right, kSide);
    if (bytes[end - 1] == '>') right = 0;
    std::vector<std::size_t>& same_left = by_left[HashOf(bytes, run - kSide)];
    bool placed = false;
    for (const std::size_t g : same_left) {
      Group& group = groups[g];
      if (group.length == length && group.right == right &&
          std::memcmp(&bytes[group.first - kSide], &bytes[run - kSide], kSide) == 0 &&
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
      hash = (hash - bytes[p - 1] * top) * kBase + bytes[p + kSide - 1];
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
      if (std::memcmp(&bytes[p], &bytes[group.first - kSide], kSide) != 0) continue;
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
    if (group.disagreed || group.agreeing < kMinAgreeing || group.agreeing < group.hidden ||
        !StaysInMarkup(&bytes[group.filler], group.length))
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
