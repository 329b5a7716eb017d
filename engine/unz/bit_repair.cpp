// The stream is decoded once as it stands, keeping where its symbols began. A flipped bit shows
// itself in one of three ways, each with its own search:
// - decoding faults, makes more than the told size, reads on in a way the stream's encoder never
//   writes, or gives bytes that cannot be markup where the content is: the bit lies shortly
//   before, and each bit there is flipped in turn and the stream decoded again from the symbol
//   that holds it;
// - decoding runs to the end without a sign, with the size or the CRC wrong: the flip changed a
//   few symbols (a literal, a distance, a code read out of step) and decoding fell back into
//   step soon after. Every bit is tried, and a flip's decoding is followed only until it falls
//   back into step with the stream's own. Where the size is off, the output must then be shifted
//   by just that much, and those few flips are decoded to the end. Where the size is right, the
//   CRC is linear over the bytes: the change the flip made to the bytes before that point, times
//   a weight per byte (its place's and that of every byte copied from it, however indirectly),
//   must sum to the CRC's difference, and only such a flip is decoded to the end. The flips that
//   leave every symbol where it was (a literal, a stored byte, a distance's extra bits) are
//   weighed so first, in one pass over the symbols, without a trial.
// A flip is taken only when its decoding gives exactly the told size and CRC.
#include "engine/unz/bit_repair.h"

#include <algorithm>
#include <deque>
#include <memory>
#include <optional>

#include "engine/unz/content_check.h"
#include "engine/unz/copy_ends.h"
#include "engine/unz/crc32_algebra.h"
#include "engine/unz/deflate_steps.h"
#include "engine/unz/whole_inflate.h"

namespace unz {
namespace {

using deflate::Bits;
using deflate::Codes;
using deflate::Cursor;
using deflate::DecodeStep;
using deflate::kMaxMatch;
using deflate::Step;

// Contents up to this size keep the start of every symbol and a weight per byte (about a dozen
// bytes of memory per content byte), for the searches of a flip that left no sign. Larger ones
// keep the starts of their last symbols only.
constexpr std::uint64_t kMappedLargest = std::uint64_t{16} << 20;
constexpr std::size_t kRingMarks = 16384;
// Bits before a sign of damage that are tried: a flipped bit shows itself within a few hundred
// bits as a rule, within a few thousand nearly always; in markup, whose check sees stray bytes
// soon, within two thousand (measured over the corpus: 99 % within 1,700).
constexpr std::uint64_t kReach = 8192;
constexpr std::uint64_t kMarkupReach = 2048;
// A sign is seen at the start of a symbol that the flipped bit may lie inside; a block header
// that cannot be read may hold it anywhere in its longest length.
constexpr std::uint64_t kPastSign = 48;
constexpr std::uint64_t kLongestHeader = 3 + 14 + 19 * 3 + (286 + 30) * 7;
// Signs that may be the content's own (a copy that went on, bytes that do not read as markup)
// are searched at this many times at most; then decoding goes on without them.
constexpr int kMostSoftSigns = 4;
// How far past a sign a candidate is held to that rule, and its bytes to the content check where
// the content is markup: beyond, its decoding runs to the end. A candidate that keeps the damage
// goes astray where the stream did.
constexpr std::uint64_t kHeldBits = 65536;
// A flip's decoding that shifts the output falls back into step within this many symbols, or it
// is not one that left no sign.
constexpr int kRejoinSteps = 128;
constexpr int kHeaderRejoinSteps = 1 << 17;
// Flips that explain the CRC's difference at once, decoded to be sure.
constexpr std::size_t kMostVerified = 16;
// How far before the first soft sign a sweep of every bit looks, and the steps it may take.
constexpr std::uint64_t kSweepReach = 65536;
constexpr std::uint64_t kSweptWhole = std::uint64_t{1} << 18;
constexpr std::int64_t kSweepBase = std::int64_t{1} << 23;
constexpr std::int64_t kSweepPerByte = 16;
// Steps decoded over the whole search, per data byte and beyond.
constexpr std::int64_t kBudgetPerByte = 256;
constexpr std::int64_t kBudgetBase = std::int64_t{1} << 24;
// The content check's state is kept every so many output bytes, the latest few: a trial's check
// goes on from the last one before it, so that it knows its place in the markup.
constexpr std::size_t kCheckpointEvery = 1024;
constexpr std::size_t kCheckpoints = 16;
// How far the stream's own decoding may go on past the told size: a flip that shifts the output
// makes a little more, and the stream's end tells how much.
constexpr std::uint64_t kPastSize = 65536;
// The first output bytes that tell whether the content is markup.
constexpr std::size_t kKindBytes = 256;

struct Mark {
  std::uint64_t bit = 0;
  std::uint32_t out = 0;
  std::uint32_t block = 0;  // serial of the block it lies in
  std::uint32_t stored_left = 0;
  Cursor::In in = Cursor::In::kHeader;
};

struct BlockStart {
  std::uint64_t bit = 0;
  std::uint64_t codes_end = 0;  // the first bit after its header
  bool final = false;
};

// A candidate's decoding: its bytes from `start` on, reading the stream's own output before.
struct Trial {
  const std::vector<std::uint8_t>& before;
  std::size_t start;
  std::vector<std::uint8_t>& out;
  std::uint64_t room;  // bytes the told size leaves past `start`
  CopyEnds<std::uint64_t> ends;
  bool held;
  bool over = false;
  bool went_on = false;
  std::uint64_t step_bit = 0;

  std::size_t Size() const { return start + out.size(); }
  std::uint8_t At(std::size_t at) const { return at < start ? before[at] : out[at - start]; }
  void Push(std::uint8_t byte) {
    if (out.size() >= room) {
      over = true;
      return;
    }
    if (const auto d = ends.Pending(Size()); d && held)
      went_on |= ends.Next(byte, At(Size() - *d)).has_value();
    out.push_back(byte);
  }
  void Literal(std::uint8_t byte) { Push(byte); }
  void Bytes(const std::uint8_t* data, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Push(data[i]);
  }
  bool Copy(std::uint32_t length, std::uint32_t distance) {
    const std::size_t at = Size();
    if (distance > at) return false;
    for (std::uint32_t k = 0; k < length && !over; ++k) Push(At(at + k - distance));
    if (length < kMaxMatch) ends.Ended(at + length, distance, step_bit);
    return true;
  }
};

class FlipSearch {
 public:
  FlipSearch(std::span<std::uint8_t> data, std::uint64_t size, std::uint32_t crc)
      : data_(data),
        bits_(data),
        size_(size),
        crc_(crc),
        mapped_(size <= kMappedLargest),
        budget_(kBudgetBase + static_cast<std::int64_t>(data.size()) * kBudgetPerByte) {}

  bool Run(MendedBit& mended);

  // The output of the decoding as the stream stands.
  void Literal(std::uint8_t byte) { Push(byte, 0); }
  void Bytes(const std::uint8_t* data, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Push(data[i], 0);
  }
  bool Copy(std::uint32_t length, std::uint32_t distance) {
    const std::size_t at = out_.size();
    if (distance > at) return false;
    for (std::uint32_t k = 0; k < length && !over_; ++k)
      Push(out_[at + k - distance], static_cast<std::uint16_t>(distance));
    if (length < kMaxMatch) copy_ends_.Ended(at + length, distance, step_bit_);
    return true;
  }

 private:
  enum class Sign { kEnd, kFault, kSoft, kSpent };
  // How a candidate's decoding may end short of the end.
  enum class Until { kEnd, kRejoin };

  void Push(std::uint8_t byte, std::uint16_t distance) {
    if (out_.size() >= size_ + kPastSize) {
      over_ = true;
      return;
    }
    if (const auto d = copy_ends_.Pending(out_.size())) {
      const auto went_on = copy_ends_.Next(byte, out_[out_.size() - *d]);
      if (went_on && watching_ && !soft_) soft_ = *went_on;
    }
    out_.push_back(byte);
    if (mapped_) distances_.push_back(distance);
  }
  Sign DecodeOn();
  void CheckContent();
  void Record(const Mark& mark);
  const Mark& MarkAt(std::uint64_t index) const {
    return marks_[mapped_ ? index : index % kRingMarks];
  }
  std::uint64_t FirstMark() const {
    return mapped_ || marks_count_ <= kRingMarks ? 0 : marks_count_ - kRingMarks;
  }
  std::optional<std::uint64_t> MarkIndexAtOrBefore(std::uint64_t bit) const;
  bool CursorAt(const Mark& mark, Cursor& cursor);
  // Tries the bits shortly before a sign and after it, then those of the header of the block it
  // lies in.
  bool SearchNear(std::uint64_t sign, bool hard, bool in_header, bool held, MendedBit& mended);
  bool SearchRange(std::uint64_t first, std::uint64_t last, bool hard, bool held,
                   std::uint64_t sign, MendedBit& mended);
  bool SearchInStep(MendedBit& mended);
  // With the size right: the flips that change a literal into another of the same code length, a
  // stored byte, or a distance's extra bits, leaving every symbol where it was, weighed at once
  // by the CRC's change they would make, without a trial.
  bool SearchSymbolsInPlace(MendedBit& mended);
  // Whether a flip is worth decoding in full, told by counting its output alone, as most are
  // not. Past a hard `fault` of the stream's own decoding, it must get there without a fault and
  // not fall back into step with the stream before it (which would then meet the same fault);
  // without one, it must fall back into step with the output shifted by just `shift`, or run
  // past where the stream's own decoding ended.
  bool Promising(std::uint64_t flip, std::uint64_t from, std::optional<std::uint64_t> fault,
                 std::int64_t shift);
  // Whether a trial's cursor stands where the stream's own decoding stood at mark `own`, so that
  // all that follows decodes alike: at a block's header, or at a symbol of the block the trial
  // began in without its having read a header of its own.
  static bool InStep(const Mark& own, const Cursor& cursor, std::uint32_t block, bool same_block) {
    if (own.bit != cursor.bit || own.in != cursor.in || own.stored_left != cursor.stored_left)
      return false;
    return cursor.in == Cursor::In::kHeader || (same_block && own.block == block);
  }
  // A flip in a block's header changes the codes of all the block: its trial may fall back into
  // step only at the next block.
  static int RejoinSteps(const Mark& from) {
    return from.in == Cursor::In::kHeader ? kHeaderRejoinSteps : kRejoinSteps;
  }
  // At a flip's falling back into step with the output in place: whether its bytes from `start`
  // on, in place of the stream's own, make the CRC's difference.
  bool ExplainsCrc(std::size_t start);
  // Back in step at mark `from`, the trial's output to the end is the stream's own symbols from
  // there on, copies reading the trial's bytes: made from the stream's output and its copies'
  // distances, without decoding. False when it would pass the told size.
  bool Replay(std::uint64_t from, Trial& trial);
  // Decodes with `flip` put back from mark `from` on; true when that gives exactly the told
  // content. Held, a copy that goes on matching within reach of `sign` ends the try; with
  // kRejoin, so does falling back into step with the stream's own decoding unless the output is
  // then shifted by `shift`.
  bool Try(std::uint64_t flip, std::uint64_t from, bool held, std::uint64_t sign, Until until,
           std::int64_t shift, MendedBit& mended);

  std::span<std::uint8_t> data_;
  Bits bits_;
  std::uint64_t size_;
  std::uint32_t crc_;
  bool mapped_;
  std::int64_t budget_;
  Cursor cursor_;
  Codes scratch_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint16_t> distances_;  // per output byte, the distance it was copied from
  bool over_ = false;                     // output went well past the told size
  CopyEnds<std::uint64_t> copy_ends_;
  bool watching_ = true;  // whether soft signs are still taken
  int soft_signs_ = 0;
  std::optional<std::uint64_t> soft_;  // where the latest soft sign was seen
  std::optional<std::uint64_t> first_soft_;
  std::uint64_t step_bit_ = 0;
  bool in_header_ = false;  // the step decoded last began a block's header
  bool markup_ = false;
  std::size_t checked_ = 0;  // output bytes the content check has seen
  ContentCheck check_;
  ContentCheck trial_check_;  // a candidate's, its memory kept
  struct Checkpoint {
    std::size_t out = 0;
    ContentCheck check;
  };
  std::deque<Checkpoint> checkpoints_ = std::deque<Checkpoint>(1);  // the first, at the start
  std::vector<Mark> marks_;
  std::uint64_t marks_count_ = 0;
  std::deque<BlockStart> blocks_;
  std::uint32_t first_block_ = 1;  // the serial of blocks_.front()
  std::uint32_t serial_ = 0;
  std::uint32_t cached_block_ = 0;  // whose codes `cached_` holds, 0 for none
  std::shared_ptr<const Codes> cached_;
  std::vector<std::uint8_t> trial_;
  struct Tried {
    std::uint64_t first = 0;
    std::uint64_t last = 0;
  };
  std::vector<Tried> tried_;  // the ranges of bits searched near signs
  // Where the size is right: each byte's weight in the CRC, and the difference to explain.
  std::vector<std::uint32_t> weights_;
  std::uint32_t crc_difference_ = 0;
  std::unique_ptr<const crc32_algebra::ByteChanges> changes_;
  std::vector<std::uint32_t> within_;  // the weights of a trial's bytes, less its own copies
};

bool FlipSearch::Run(MendedBit& mended) {
  if (size_ == 0 || data_.empty()) return false;
  out_.reserve(static_cast<std::size_t>(size_ + kPastSize));
  if (mapped_) distances_.reserve(static_cast<std::size_t>(size_));
  if (!mapped_) marks_.resize(kRingMarks);
  for (;;) {
    const Sign sign = DecodeOn();
    if (sign == Sign::kSpent) return false;
    if (sign == Sign::kEnd) return SearchInStep(mended);
    // Damage after the whole told content has nothing to mend in it.
    if (sign == Sign::kFault && out_.size() == size_ &&
        WholeInflater::Crc32(0, out_.data(), out_.size()) == crc_)
      return false;
    if (sign == Sign::kFault)
      return SearchNear(step_bit_, true, in_header_, copy_ends_.Held(), mended);
    if (!first_soft_) first_soft_ = soft_;
    if (SearchNear(*soft_, false, false, copy_ends_.Held(), mended)) return true;
    // The sign may be the content's own after all: decoding goes on to the next.
    soft_.reset();
    if (++soft_signs_ == kMostSoftSigns) watching_ = false;
  }
}

void FlipSearch::Record(const Mark& mark) {
  if (mapped_)
    marks_.push_back(mark);
  else
    marks_[marks_count_ % kRingMarks] = mark;
  ++marks_count_;
}

// Feeds the bytes decoded since the last call to the content check, once the first bytes told
// the content is markup.
void FlipSearch::CheckContent() {
  if (checked_ == 0 && out_.size() < kKindBytes) return;
  if (checked_ == 0) {
    markup_ = ContentCheck::LooksLikeMarkup(out_.data(), out_.size());
    if (ContentCheck::LooksLikeOfficePart(out_.data(), out_.size())) {
      check_.HoldToOfficeRules();
      checkpoints_.front().check.HoldToOfficeRules();
    }
  }
  if (!markup_ || checked_ == out_.size()) {
    checked_ = out_.size();
    return;
  }
  const bool sound = check_.Accept(out_.data() + checked_, out_.size() - checked_);
  checked_ = out_.size();
  if (!sound) {
    if (watching_ && !soft_) soft_ = step_bit_;
    check_.Lose();
  }
  if (checked_ >= checkpoints_.back().out + kCheckpointEvery) {
    checkpoints_.push_back(Checkpoint{checked_, check_});
    if (checkpoints_.size() > kCheckpoints) checkpoints_.pop_front();
  }
}

FlipSearch::Sign FlipSearch::DecodeOn() {
  for (;;) {
    if (--budget_ < 0) return Sign::kSpent;
    // Only streams of a sane number of symbols are mapped: each gives at least a byte but for
    // block headers and ends.
    if (mapped_ && marks_count_ > 4 * size_ + 65536) return Sign::kSpent;
    Record(Mark{cursor_.bit, static_cast<std::uint32_t>(out_.size()), serial_, cursor_.stored_left,
                cursor_.in});
    step_bit_ = cursor_.bit;
    const bool header = cursor_.in == Cursor::In::kHeader;
    in_header_ = header;
    const std::uint64_t header_bit = cursor_.bit;
    const Step step = DecodeStep(bits_, cursor_, *this, scratch_);
    if (step == Step::kFault || over_) return Sign::kFault;
    if (header) {
      blocks_.push_back(BlockStart{header_bit, cursor_.bit, cursor_.final});
      ++serial_;
      const std::uint32_t oldest = MarkAt(FirstMark()).block;
      while (!mapped_ && first_block_ < oldest) {
        blocks_.pop_front();
        ++first_block_;
      }
    }
    // A block's end may cut a copy short: a flush ends the block at the end of the input given.
    if (step == Step::kBlockEnd || step == Step::kStreamEnd) copy_ends_.Forget();
    if (watching_) CheckContent();
    if (soft_) return Sign::kSoft;
    if (step == Step::kStreamEnd) return Sign::kEnd;
  }
}

std::optional<std::uint64_t> FlipSearch::MarkIndexAtOrBefore(std::uint64_t bit) const {
  const std::uint64_t first = FirstMark();
  std::uint64_t low = first;
  std::uint64_t high = marks_count_;
  while (low < high) {  // the first mark past `bit`
    const std::uint64_t middle = low + (high - low) / 2;
    if (MarkAt(middle).bit <= bit)
      low = middle + 1;
    else
      high = middle;
  }
  if (low == first) return std::nullopt;
  return low - 1;
}

// The state decoding was in at a mark; a block's codes are read again from its header.
bool FlipSearch::CursorAt(const Mark& mark, Cursor& cursor) {
  cursor = Cursor{};
  cursor.bit = mark.bit;
  cursor.in = mark.in;
  cursor.stored_left = mark.stored_left;
  if (mark.in == Cursor::In::kHeader) return true;
  if (mark.block < first_block_ || mark.block >= first_block_ + blocks_.size()) return false;
  const BlockStart& block = blocks_[mark.block - first_block_];
  cursor.final = block.final;
  if (mark.in == Cursor::In::kStored) return true;
  if (cached_block_ != mark.block) {
    Cursor header;
    header.bit = block.bit;
    if (!deflate::ReadHeader(bits_, header, scratch_) || header.in != Cursor::In::kCoded)
      return false;
    cached_ = header.codes;
    cached_block_ = mark.block;
  }
  cursor.codes = cached_;
  return true;
}

bool FlipSearch::SearchNear(std::uint64_t sign, bool hard, bool in_header, bool held,
                            MendedBit& mended) {
  const std::uint64_t reach = markup_ ? kMarkupReach : kReach;
  const std::uint64_t first = sign > reach ? sign - reach : 0;
  const std::uint64_t last = sign + (in_header ? kLongestHeader : kPastSign);
  if (SearchRange(first, last, hard, held, sign, mended)) return true;
  // A header read with a bit flipped may give other codes that decode for long before a sign.
  const std::optional<std::uint64_t> mark = MarkIndexAtOrBefore(sign);
  if (in_header || !mark || MarkAt(*mark).block < first_block_) return false;
  const BlockStart& block = blocks_[MarkAt(*mark).block - first_block_];
  if (block.bit >= first) return false;  // the window held it
  return SearchRange(block.bit, std::min(block.codes_end, first) - 1, hard, held, sign, mended);
}

bool FlipSearch::SearchRange(std::uint64_t first, std::uint64_t last, bool hard, bool held,
                             std::uint64_t sign, MendedBit& mended) {
  last = std::min(last, bits_.size() - 1);
  for (std::uint64_t flip = last + 1; flip-- > first && budget_ > 0;) {
    // A bit tried for an earlier sign decodes alike for this one: the signs of one damage come
    // close together.
    const auto tried = std::find_if(tried_.begin(), tried_.end(), [flip](const Tried& range) {
      return range.first <= flip && flip <= range.last;
    });
    if (tried != tried_.end()) {
      if (tried->first <= first) break;
      flip = tried->first;
      continue;
    }
    const std::optional<std::uint64_t> from = MarkIndexAtOrBefore(flip);
    if (!from) break;
    if ((!hard || Promising(flip, *from, sign, 0)) &&
        Try(flip, *from, held, sign, Until::kEnd, 0, mended))
      return true;
  }
  tried_.push_back(Tried{first, last});
  return false;
}

bool FlipSearch::Try(std::uint64_t flip, std::uint64_t from, bool held, std::uint64_t sign,
                     Until until, std::int64_t shift, MendedBit& mended) {
  const Mark mark = MarkAt(from);
  Cursor cursor;
  if (!CursorAt(mark, cursor)) return false;
  trial_.clear();
  Trial trial{out_, mark.out, trial_, size_ - mark.out, copy_ends_, held};
  // The copy pending at the mark is the stream's own, before the flip: not the trial's to judge.
  trial.ends.Forget();
  bool same_block = mark.in != Cursor::In::kHeader;
  const int most_steps = RejoinSteps(mark);
  std::uint64_t next_mark = from + 1;
  data_[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  bool ended = false;
  bool checking = false;
  if (until == Until::kEnd && markup_) {
    // From the last state kept before the trial's start, over the stream's own bytes to it.
    auto checkpoint = std::find_if(checkpoints_.rbegin(), checkpoints_.rend(),
                                   [&](const Checkpoint& c) { return c.out <= mark.out; });
    if (checkpoint != checkpoints_.rend()) {
      trial_check_ = checkpoint->check;
      checking = trial_check_.Accept(out_.data() + checkpoint->out, mark.out - checkpoint->out);
    }
  }
  std::size_t checked = 0;
  for (int steps = 0; --budget_ > 0; ++steps) {
    if (until == Until::kRejoin) {
      if (steps > most_steps) break;
      while (next_mark < marks_count_ && MarkAt(next_mark).bit < cursor.bit) ++next_mark;
      // Past where the stream's own decoding ended (early, at a last block's end the flip made),
      // there is nothing to fall back into step with: the trial decodes to the end.
      if (next_mark == marks_count_) until = Until::kEnd;
      if (until == Until::kRejoin && cursor.bit > flip &&
          InStep(MarkAt(next_mark), cursor, mark.block, same_block)) {
        if (static_cast<std::int64_t>(trial.Size()) - MarkAt(next_mark).out != shift) break;
        if (shift == 0 && !ExplainsCrc(mark.out)) break;
        ended = Replay(next_mark, trial);
        break;
      }
    }
    trial.step_bit = cursor.bit;
    if (cursor.in == Cursor::In::kHeader) same_block = false;
    const Step step = DecodeStep(bits_, cursor, trial, scratch_);
    if (step == Step::kFault || trial.over || trial.went_on) break;
    if (step == Step::kBlockEnd || step == Step::kStreamEnd) trial.ends.Forget();
    if (checking) {
      const bool sound = trial_check_.Accept(trial_.data() + checked, trial_.size() - checked);
      checked = trial_.size();
      if (!sound) break;
    }
    if (cursor.bit > sign + kHeldBits) trial.held = checking = false;
    if (step == Step::kStreamEnd) {
      ended = true;
      break;
    }
  }
  data_[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  if (!ended || trial.Size() != size_) return false;
  const std::uint32_t crc = WholeInflater::Crc32(WholeInflater::Crc32(0, out_.data(), mark.out),
                                                 trial_.data(), trial_.size());
  if (crc != crc_) return false;
  mended.content.assign(out_.begin(), out_.begin() + mark.out);
  mended.content.insert(mended.content.end(), trial_.begin(), trial_.end());
  mended.bit = flip;
  return true;
}

bool FlipSearch::Promising(std::uint64_t flip, std::uint64_t from,
                           std::optional<std::uint64_t> fault, std::int64_t shift) {
  struct Count {
    std::uint64_t size;
    std::uint64_t room;
    bool over = false;
    void Literal(std::uint8_t) { over |= ++size > room; }
    void Bytes(const std::uint8_t*, std::uint32_t n) { over |= (size += n) > room; }
    bool Copy(std::uint32_t length, std::uint32_t distance) {
      if (distance > size) return false;
      over |= (size += length) > room;
      return true;
    }
  };
  const Mark mark = MarkAt(from);
  Cursor cursor;
  if (!CursorAt(mark, cursor)) return false;
  Count count{mark.out, size_};
  std::uint64_t next_mark = from + 1;
  bool same_block = mark.in != Cursor::In::kHeader;
  data_[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  bool promising = false;
  const int most_steps = RejoinSteps(mark);
  for (int steps = 0; --budget_ > 0; ++steps) {
    if (fault && cursor.bit > *fault + kPastSign) {
      promising = true;
      break;
    }
    if (!fault && steps > most_steps) break;
    while (next_mark < marks_count_ && MarkAt(next_mark).bit < cursor.bit) ++next_mark;
    if (next_mark == marks_count_) {  // past where the stream's own decoding ended
      promising = true;
      break;
    }
    if (cursor.bit > flip && InStep(MarkAt(next_mark), cursor, mark.block, same_block)) {
      const std::int64_t shifted = static_cast<std::int64_t>(count.size) - MarkAt(next_mark).out;
      promising = fault ? shifted != 0 : shifted == shift;
      break;
    }
    if (cursor.in == Cursor::In::kHeader) same_block = false;
    const Step step = DecodeStep(bits_, cursor, count, scratch_);
    if (step == Step::kFault || count.over) break;
    if (step == Step::kStreamEnd) {
      promising = true;
      break;
    }
  }
  data_[flip / 8] ^= static_cast<std::uint8_t>(1u << (flip % 8));
  return promising;
}

bool FlipSearch::SearchSymbolsInPlace(MendedBit& mended) {
  const std::size_t n = out_.size();
  std::vector<std::uint64_t> flips;
  auto weigh = [&](std::uint64_t bit, std::uint32_t change) {
    if (change == crc_difference_ && flips.size() < kMostVerified) flips.push_back(bit);
  };
  Cursor cursor;
  std::size_t at = 0;
  while (budget_-- > 0 && flips.size() < kMostVerified) {
    if (cursor.in == Cursor::In::kHeader) {
      if (!deflate::ReadHeader(bits_, cursor, scratch_)) break;
      continue;
    }
    if (cursor.in == Cursor::In::kStored) {
      if (cursor.stored_left == 0) {
        if (cursor.final) break;
        cursor.in = Cursor::In::kHeader;
        continue;
      }
      if (at >= n) break;
      for (int i = 0; i < 8; ++i)
        weigh(cursor.bit + static_cast<std::uint64_t>(i),
              changes_->Of(static_cast<std::uint8_t>(1u << i), weights_[at]));
      cursor.bit += 8;
      --cursor.stored_left;
      ++at;
      continue;
    }
    const deflate::Code& literal = cursor.codes->literal;
    const std::uint32_t mask = (1u << literal.bits) - 1;
    const std::uint32_t peek = bits_.Peek(cursor.bit);
    const std::uint64_t start = cursor.bit;
    const int symbol = deflate::DecodeSymbol(literal, bits_, cursor.bit);
    if (symbol < 0) break;
    const int length = static_cast<int>(cursor.bit - start);
    if (symbol < 256) {
      if (at >= n) break;
      for (int i = 0; i < length; ++i) {
        const std::uint16_t other = literal.table[(peek ^ (1u << i)) & mask];
        if ((other >> 9) != length || (other & 511) >= 256) continue;
        weigh(start + static_cast<std::uint64_t>(i),
              changes_->Of(static_cast<std::uint8_t>(symbol ^ (other & 511)), weights_[at]));
      }
      ++at;
      continue;
    }
    if (symbol == 256) {
      if (cursor.final) break;
      cursor.in = Cursor::In::kHeader;
      continue;
    }
    if (symbol > 285) break;
    std::uint32_t extra;
    if (!bits_.Take(cursor.bit, deflate::kLengthExtra[symbol - 257], extra)) break;
    const std::uint32_t copied = deflate::kLengthBase[symbol - 257] + extra;
    const int code = deflate::DecodeSymbol(cursor.codes->distance, bits_, cursor.bit);
    if (code < 0 || code >= 30) break;
    const int extra_bits = deflate::kDistExtra[code];
    const std::uint64_t extra_at = cursor.bit;
    if (!bits_.Take(cursor.bit, extra_bits, extra)) break;
    const std::uint32_t distance = deflate::kDistBase[code] + extra;
    if (at + copied > n) break;
    // A copy that overlaps its own output changes bytes the weights count already: the sweep
    // that follows tries it.
    for (int j = 0; j < extra_bits && distance >= copied; ++j) {
      const std::uint32_t other = deflate::kDistBase[code] + (extra ^ (1u << j));
      if (other > at || other < copied) continue;
      std::uint32_t change = 0;
      for (std::uint32_t k = 0; k < copied; ++k) {
        const std::uint8_t diff = out_[at + k - distance] ^ out_[at + k - other];
        if (diff != 0) change ^= changes_->Of(diff, weights_[at + k]);
      }
      weigh(extra_at + static_cast<std::uint64_t>(j), change);
    }
    budget_ -= extra_bits * static_cast<std::int64_t>(copied) / 16;
    at += copied;
  }
  for (const std::uint64_t flip : flips) {
    const std::optional<std::uint64_t> from = MarkIndexAtOrBefore(flip);
    if (from && Try(flip, *from, false, 0, Until::kRejoin, 0, mended)) return true;
  }
  return false;
}

// The stream decoded to its end with no sign on the way: every bit is tried, latest first, and a
// flip's decoding is followed only until it falls back into step with the stream's own.
bool FlipSearch::SearchInStep(MendedBit& mended) {
  if (!mapped_) return false;
  const std::int64_t shift =
      static_cast<std::int64_t>(size_) - static_cast<std::int64_t>(out_.size());
  if (shift == 0) {
    const std::size_t n = out_.size();
    crc_difference_ = WholeInflater::Crc32(0, out_.data(), n) ^ crc_;
    if (crc_difference_ == 0) return false;
    changes_ = std::make_unique<const crc32_algebra::ByteChanges>();
    weights_.assign(n, 0);
    std::uint32_t place = crc32_algebra::kOne;
    for (std::size_t q = n; q-- > 0;) {
      weights_[q] ^= place;
      if (distances_[q] != 0) weights_[q - distances_[q]] ^= weights_[q];
      place = crc32_algebra::TimesX8(place);
    }
    budget_ -= static_cast<std::int64_t>(n / 8);
    if (SearchSymbolsInPlace(mended)) return true;
  }
  // Markup that went astray on the way went so after the flip, within a few kilobytes: copies
  // across a shift read bytes that soon break it. Small streams are swept whole all the same, as
  // a sign may be the content's own.
  std::uint64_t last = bits_.size() - 1;
  std::uint64_t first = 0;
  if (first_soft_ && bits_.size() > kSweptWhole) {
    last = std::min(last, *first_soft_ + kPastSign);
    first = last > kSweepReach ? last - kSweepReach : 0;
  }
  // A sweep of every bit costs a hundred steps and more per data byte: held to a share of its own,
  // so that damage no flip explains costs little more than decoding the entry.
  budget_ = std::min(budget_, kSweepBase + kSweepPerByte * static_cast<std::int64_t>(data_.size()));
  // Symbols first: a flip in a header that still reads gives the block other codes, and its trial
  // decodes the whole block before it can fall back into step.
  for (const bool headers : {false, true}) {
    std::optional<std::uint64_t> from = MarkIndexAtOrBefore(last);
    for (std::uint64_t flip = last + 1; flip-- > first && from && budget_ > 0;) {
      while (MarkAt(*from).bit > flip) {
        if (*from == FirstMark()) {
          from.reset();
          break;
        }
        --*from;
      }
      if (!from || (MarkAt(*from).in == Cursor::In::kHeader) != headers) continue;
      // A stored byte's flip changes that byte alone: its change to the CRC is told at once.
      const Mark& mark = MarkAt(*from);
      if (shift == 0 && mark.in == Cursor::In::kStored && mark.stored_left > 0) {
        const std::uint64_t byte = (flip - mark.bit) / 8;
        if (byte < std::min<std::uint64_t>(mark.stored_left, deflate::kStoredPiece) &&
            mark.out + byte < weights_.size() &&
            changes_->Of(static_cast<std::uint8_t>(1u << (flip % 8)), weights_[mark.out + byte]) !=
                crc_difference_)
          continue;
      }
      if (Promising(flip, *from, std::nullopt, shift) &&
          Try(flip, *from, false, 0, Until::kRejoin, shift, mended))
        return true;
    }
  }
  return false;
}

bool FlipSearch::Replay(std::uint64_t from, Trial& trial) {
  const std::size_t own = MarkAt(from).out;
  if (trial.Size() + (out_.size() - own) != size_) return false;
  budget_ -= static_cast<std::int64_t>((out_.size() - own) / 4);
  for (std::size_t q = own; q < out_.size(); ++q) {
    const std::uint16_t distance = distances_[q];
    // Shifted back, a copy may reach before the start: the flip's stream is not sound.
    if (distance > trial.Size()) return false;
    trial.out.push_back(distance == 0 ? out_[q] : trial.At(trial.Size() - distance));
  }
  return true;
}

// The bytes from `start` to the end of the trial stand in place of the stream's own. Each changed
// byte changes itself and every byte copied from it after the trial's end, whose sum of weights
// is its own weight less those of the bytes copied from it within the trial: those the trial
// made itself.
bool FlipSearch::ExplainsCrc(std::size_t start) {
  const std::size_t end = start + trial_.size();
  within_.assign(weights_.begin() + static_cast<std::ptrdiff_t>(start),
                 weights_.begin() + static_cast<std::ptrdiff_t>(end));
  for (std::size_t c = start; c < end; ++c)
    if (distances_[c] != 0 && c - distances_[c] >= start)
      within_[c - distances_[c] - start] ^= weights_[c];
  std::uint32_t change = 0;
  for (std::size_t r = start; r < end; ++r) {
    const std::uint8_t diff = trial_[r - start] ^ out_[r];
    if (diff != 0) change ^= changes_->Of(diff, within_[r - start]);
  }
  return change == crc_difference_;
}

}  // namespace

bool MendFlippedBit(std::span<std::uint8_t> data, std::uint64_t size, std::uint32_t crc,
                    MendedBit& mended) {
  const auto search = std::make_unique<FlipSearch>(data, size, crc);
  return search->Run(mended);
}

}  // namespace unz
