// A careful deflate decoder (deflate_steps.h), since a restart needs what the usual decoders hide:
// the bit where each symbol began, and decoding from any bit with a given block's codes.
#include "engine/unz/resync_inflate.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>

#include "engine/unz/content_check.h"
#include "engine/unz/copy_ends.h"
#include "engine/unz/deflate_steps.h"
#include "engine/unz/gap_guess.h"
#include "engine/unz/markup_fill.h"
#include "engine/unz/whole_inflate.h"
#include "platform/text.h"

namespace unz {
namespace {

using deflate::Bits;
using deflate::Codes;
using deflate::Cursor;
using deflate::DecodeStep;
using deflate::kMaxMatch;
using deflate::kStoredPiece;
using deflate::kWindow;
using deflate::NoOutput;
using deflate::ReadHeader;
using deflate::Step;

// A gap this long hides every byte a reference can reach: the length when no guess holds.
constexpr std::uint32_t kNoGuess = kWindow;
// Output bytes before the point where decoding was seen to go astray that are doubted too: stray
// decoding can read as content for a while before it breaks a rule.
constexpr std::size_t kCutMargin = 256;
// How much further back the cut looks for a tag's end. A tag may be kilobytes long (a root
// element declaring its namespaces): cutting back to its start would give up known bytes that
// later copies read from.
constexpr std::size_t kTagEndReach = 256;
// How far back the start of the tag a cut falls in is looked for.
constexpr std::size_t kTagLook = 8192;
// One symbol with its extra bits takes at most this many bits.
constexpr std::uint64_t kLongestSymbolBits = 48;
// One of the paths started within a symbol's length of a symbol's start is the stream's own.
constexpr int kConvergePaths = static_cast<int>(kLongestSymbolBits);
constexpr int kConvergeSteps = 8192;
// Symbols of the block after a restart's block that must decode to vouch for the restart.
constexpr int kNextBlockSymbols = 256;
constexpr std::size_t kTrialSymbols = 8192;
constexpr std::size_t kTrialBytes = kWindow + kMaxMatch;
// The bytes of a trial checked as content, and how many of them must be known in stretches long
// enough to be read in context: short ones between unknown bytes pass any check.
constexpr std::size_t kCheckBytes = 16384;
constexpr std::size_t kMinKnown = 48;
constexpr std::size_t kSolidRun = 16;
constexpr std::size_t kSolidEvidence = 256;
// A gap length told by joins is taken when it is at most this long, or this many times what the
// gap's compressed bits give at the rate the stream gave bytes before it: a length far beyond is
// one that a few stray copies happen to fit.
constexpr std::uint32_t kGapFloor = 4096;
constexpr double kGapRateSlack = 16;
// Gap lengths weighed per entry: each weighing reads a trial under a few hundred lengths.
constexpr std::uint32_t kMaxGuesses = 64;
// Restarts judged under a told size per entry: each decodes the rest of the stream.
constexpr std::uint32_t kMaxToldJudgings = 4;
// Symbols right after a restart that may be out of step: the paths may have met inside the
// damage, and fall into step with the stream only some symbols after it. Their copies across the
// gap are left out when its length is weighed; with a told length, their bytes are taken as
// unknown up to a little past the last such copy that reads as a sequence the known bytes never
// hold. Moving the restart itself on instead would lose the copies that tell the gap's length.
constexpr int kDoubtedAfterRestart = 48;
// Without a told gap length nothing checks that the restart's first symbols are in step: more of
// them are taken as unknown.
constexpr int kDoubtedWithoutGuess = 512;
// With the content's size told, a first restart is looked for this far past the point where
// decoding went astray. That point lies within the damage, a few symbols after it began; a
// restart inside the damage reads its last bytes as symbols, and what they give can pass for
// content. The distance covers damage of a few dozen bytes; longer damage makes the judged
// reading fail, and the search goes on further.
constexpr std::uint64_t kToldSkipBits = 384;
// How far past the point where decoding went astray a restart is looked for: the damage may run
// on past that point, so the search starts again further on, twice as far each time.
constexpr std::uint64_t kFirstSkipBits = 128;
constexpr std::uint64_t kLastSkipBits = std::uint64_t{1} << 16;
// Symbols tried over the whole stream, per input byte: keeps the search linear on any input.
constexpr std::int64_t kBudgetPerByte = 16;
constexpr std::size_t kRing = 16384;
constexpr int kStoredRetries = 256;
// A run of at least this many zero bytes (or ones) within this many bytes of where decoding went
// astray is taken as the damage itself.
constexpr std::size_t kFillRun = 16;
constexpr std::size_t kFillNear = 64;
// How far back in the data a run may end and still be the cause of stray decoding.
constexpr std::size_t kFillBack = 1024;
// The first output bytes that tell the content's kind.
constexpr std::size_t kKindBytes = 256;

// The bytes after a restart, with copies from before it kept as distances back (gap_guess.h).
struct TrialOutput {
  std::vector<TrialByte> bytes;
  // The same with the output of the first symbols unknown, as the decoding proper takes it:
  // out-of-step symbols there would count against the right gap length. Right after a restart
  // the copies that tell the gap's length are the most, though, so both are weighed.
  std::vector<TrialByte> masked;
  std::size_t doubted = 0;  // how many of the first bytes are masked
  int doubted_symbols = 0;
  // Held to encoders that take copies as far as they go (the stream showed its encoder does):
  // past the doubted symbols, where copies end, so that one whose next byte matches at its
  // distance too is seen, in the trial as decoded and under each gap length weighed (copies
  // reaching across the gap read other bytes under a wrong one). A block's end drops the copy
  // just before it: a flush may have cut it short.
  bool copies_go_on = false;
  struct CopyEnd {
    std::size_t next = 0;
    std::uint32_t distance = 0;
  };
  std::vector<CopyEnd> copy_ends;
  // Whether a copy ended since `checked` (of copy_ends) reads on, now that the byte after it came.
  bool CopyWentOn(std::size_t& checked) const {
    for (; checked < copy_ends.size() && copy_ends[checked].next < bytes.size(); ++checked) {
      const CopyEnd& end = copy_ends[checked];
      if (end.distance > end.next) continue;
      const TrialByte next = bytes[end.next];
      if (next >= 0 && bytes[end.next - end.distance] == next) return true;
    }
    return false;
  }
  void Literal(std::uint8_t byte) {
    bytes.push_back(byte);
    masked.push_back(doubted_symbols > 0 ? kDoubted : byte);
  }
  void Bytes(const std::uint8_t* data, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Literal(data[i]);
  }
  bool Copy(std::uint32_t length, std::uint32_t distance) {
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::size_t at = bytes.size();
      const TrialByte from_gap = TrialFromGap(distance - static_cast<std::uint32_t>(at));
      bytes.push_back(distance <= at ? bytes[at - distance] : from_gap);
      masked.push_back(doubted_symbols > 0 ? kDoubted
                       : distance <= at    ? masked[at - distance]
                                           : from_gap);
    }
    if (copies_go_on && doubted_symbols == 0 && length < kMaxMatch)
      copy_ends.push_back({bytes.size(), distance});
    return true;
  }
  // Reaches back further than any gap: unknown under every length.
  static constexpr TrialByte kDoubted = TrialFromGap(0x7FFFFFF0u);
};

struct Gap {
  std::size_t start = 0;  // the first unknown byte in the output
  std::size_t end = 0;    // the first byte after the gap
  std::uint32_t length = 0;
  std::vector<std::uint32_t> others;  // other lengths that read as well
};

// Where a symbol began, in the output and in the data. Outside Recovery: its copy_ends_ holds
// one with its initializers, which a class still being defined cannot give.
struct Mark {
  std::size_t out = 0;
  std::uint64_t bit = 0;
};

class Recovery {
 public:
  Recovery(std::span<const std::uint8_t> data, std::uint64_t limit,
           const std::optional<ToldContent>& told)
      : bits_(data),
        limit_(limit),
        told_(told),
        budget_(static_cast<std::int64_t>(data.size()) * kBudgetPerByte + 65536) {}

  bool Run(ResyncResult& result);

  // The output as decoding makes it: a flag per byte tells whether it is known.
  void Literal(std::uint8_t byte) { Push(byte, false); }
  void Bytes(const std::uint8_t* data, std::uint32_t n) {
    for (std::uint32_t i = 0; i < n; ++i) Push(data[i], false);
  }
  bool Copy(std::uint32_t length, std::uint32_t distance) {
    const std::size_t at = out_.size();
    if (distance > at) return false;
    const bool near_gap = !gaps_.empty() && gaps_.back().end + kWindow + kMaxMatch > at;
    for (std::uint32_t k = 0; k < length; ++k) {
      const std::size_t from = at + k - distance;
      Push(out_[from], unknown_[from] != 0 || (near_gap && ReadsOtherwise(from, at + k)));
    }
    if (length < kMaxMatch) copy_ends_.Ended(at + length, distance, step_mark_);
    return true;
  }

 private:
  enum class Event { kEnd, kFault, kAstray, kFull };

  void Push(std::uint8_t byte, bool unknown) {
    unknown |= doubting_ || out_.size() < doubted_until_;
    if (const auto distance = copy_ends_.Pending(out_.size())) {
      // Judged only where both bytes are known.
      const std::size_t from = out_.size() - *distance;
      if (unknown || unknown_[from] != 0) {
        copy_ends_.Forget();
      } else if (const auto went_on = copy_ends_.Next(byte, out_[from]);
                 went_on && !copy_went_on_) {
        copy_went_on_ = *went_on;
      }
    }
    out_.push_back(byte);
    unknown_.push_back(unknown ? 1 : 0);
    unknown_count_ += unknown ? 1 : 0;
  }
  bool ReadsOtherwise(std::size_t from, std::size_t to) const;
  bool DecodesToToldContent(Cursor& cursor);
  Event DecodeOn(Cursor& cursor);
  bool DecideKind();
  bool CheckNewBytes();
  bool Restart(Cursor& cursor, bool keep_when_none);
  bool Converge(const Cursor& at_event, std::uint64_t from, Cursor& restart);
  std::uint64_t PastFill(std::uint64_t bit) const;
  struct FillRun {
    std::uint64_t begin = 0;  // bits
    std::uint64_t end = 0;
  };
  std::optional<FillRun> FillAt(std::uint64_t bit) const;
  bool Acceptable(const Cursor& restart, TrialOutput& trial, GapGuess& guess);
  bool EndsSoundly(const Cursor& start);
  bool OutputToEnd(const Cursor& start, std::uint64_t& count);
  bool ToldGapFits(const Cursor& restart, const TrialOutput& trial, std::size_t doubted,
                   std::uint32_t& length);
  std::size_t ContentReach(std::span<const std::uint8_t> bytes,
                           std::span<const std::uint8_t> unknown);
  bool SizeTellsGap(const Cursor& restart, const TrialOutput& trial, GapGuess& guess);
  void GuessByJoins(const Cursor& restart, const TrialOutput& trial, GapGuess& guess);
  std::size_t InStepFrom(const TrialOutput& trial, std::uint32_t length);
  // The bytes kept before the gap being bridged, with their flags, and the sequences they hold:
  // built once per gap, since they stay as they are while its far side is looked for.
  std::span<const std::uint8_t> KnownBytes() const { return {out_.data(), known_end_}; }
  std::span<const std::uint8_t> KnownFlags() const { return {unknown_.data(), known_end_}; }
  const KnownSequences& Sequences() {
    if (!sequences_) sequences_.emplace(KnownBytes(), KnownFlags());
    return *sequences_;
  }
  bool FindRestart(const Cursor& cursor, std::uint64_t from, Cursor& restart, TrialOutput& trial,
                   GapGuess& guess);
  std::size_t BeforeOpenValue(std::size_t keep) const;
  // Everything decoded is known and is the content the entry's records tell: a last block's end
  // there is the stream's, whatever follows it.
  bool IsToldContent() const {
    return told_ && gaps_.empty() && out_.size() == told_->size &&
           WholeInflater::Crc32(0, out_.data(), out_.size()) == told_->crc32;
  }
  // The records say that all the compressed data are there.
  bool DataWhole() const { return told_ && told_->data_whole; }
  // With all the data there, less was decoded than two records tell the content holds.
  bool FallsShortOfTold() const {
    return DataWhole() && told_->size_confirmed && gaps_.empty() && out_.size() < told_->size;
  }
  bool SearchHeader(std::uint64_t from, Cursor& restart, TrialOutput& trial, GapGuess& guess);
  bool TrialPasses(const Cursor& start, TrialOutput& trial, std::size_t& solid);

  Bits bits_;
  std::uint64_t limit_;
  std::optional<ToldContent> told_;
  std::int64_t budget_;
  std::vector<std::uint8_t> out_;
  std::vector<std::uint8_t> unknown_;
  std::uint64_t unknown_count_ = 0;
  ContentCheck check_;
  bool kind_known_ = false;
  bool markup_ = false;
  std::size_t checked_ = 0;  // output bytes the check has seen
  std::vector<Gap> gaps_;
  std::size_t segment_start_ = 0;  // the first output byte after the last gap
  int doubted_symbols_ = 0;        // symbols still to come whose output is taken as unknown
  bool doubting_ = false;          // the step being decoded is one of them (stored bytes never are)
  std::size_t doubted_until_ = 0;  // output bytes before this are taken as unknown
  Mark ring_[kRing];               // where recent symbols began, to tell where a cut falls
  std::size_t ring_next_ = 0;
  std::uint64_t event_bit_ = 0;
  std::size_t event_out_ = 0;
  std::uint32_t guesses_ = 0;
  std::size_t doubted_bytes_ = 0;  // of the last restart weighed: its first bytes not in step
  std::optional<KnownSequences> sequences_;  // of the bytes kept before the gap being bridged
  std::size_t known_end_ = 0;  // while a restart is looked for: the output bytes kept before it
  Codes scratch_;              // dynamic codes as a header is read
  ContentCheck trial_check_;   // the checks of trials and guesses, their memory kept
  ContentCheck judge_check_;
  std::uint64_t first_gap_at_ = 0;
  std::uint64_t skipped_ = 0;
  // The gap being bridged is the only one, and the stream's told size tells its length: the size
  // less the bytes kept before it and those decoded from the restart to the stream's end.
  bool gap_by_size_ = false;
  std::uint32_t told_judgings_ = 0;
  std::vector<std::uint8_t> read_bytes_, read_unknown_;  // a trial read under a told length
  // The damage being bridged is a run of zeros (or ones), which ends here: decoding from past it
  // falls into step with the stream as paths meet, with no byte of the damage read as a symbol.
  std::optional<std::uint64_t> fill_end_;
  std::uint64_t skip_from_ = 0;  // the first bit of the gap being bridged
  Mark step_mark_;               // where the symbol being decoded began
  CopyEnds<Mark> copy_ends_;  // the end of the latest copy of the block, until its next byte comes
  std::optional<Mark> copy_went_on_;  // a copy that went on matching, in a stream that showed it
};

// A copy that went on matching may still be the stream's own, from an encoder that cut it short
// late: told the content, the rest of the stream says so by ending with exactly it. Decodes on
// from `cursor` and keeps what it gave when it does; otherwise drops it and leaves all as it was.
bool Recovery::DecodesToToldContent(Cursor& cursor) {
  if (!told_ || !gaps_.empty() || unknown_count_ != 0) return false;
  const std::size_t size = out_.size();
  const CopyEnds<Mark> ends = copy_ends_;
  Cursor on = cursor;
  bool sound = false;
  while (out_.size() <= told_->size) {
    const Step step = DecodeStep(bits_, on, *this, scratch_);
    if (step == Step::kFault) break;
    if (step == Step::kStreamEnd) {
      sound = IsToldContent();
      break;
    }
  }
  copy_ends_.Forget();
  copy_went_on_.reset();
  if (sound) {
    cursor = on;
    return true;
  }
  out_.resize(size);
  unknown_.resize(size);
  copy_ends_ = ends;
  copy_ends_.Forget();
  return false;
}

// A copy reaching back across a gap whose length has other readings: the byte is known only
// when every reading gives the same.
bool Recovery::ReadsOtherwise(std::size_t from, std::size_t to) const {
  const Gap* crossed = nullptr;
  for (auto it = gaps_.rbegin(); it != gaps_.rend() && it->end + kWindow + kMaxMatch > to; ++it) {
    if (from >= it->start || it->others.empty()) continue;
    if (crossed != nullptr) return true;
    crossed = &*it;
  }
  if (crossed == nullptr) return false;
  for (const std::uint32_t other : crossed->others) {
    const std::int64_t moved = static_cast<std::int64_t>(from) - crossed->length + other;
    if (moved < 0 || static_cast<std::size_t>(moved) >= crossed->start) return true;
    const std::size_t at = static_cast<std::size_t>(moved);
    if (unknown_[at] != 0 || out_[at] != out_[from]) return true;
  }
  return false;
}

bool Recovery::DecideKind() {
  if (!kind_known_) {
    markup_ = ContentCheck::LooksLikeMarkup(out_.data(), out_.size());
    kind_known_ = true;
    if (ContentCheck::LooksLikeOfficePart(out_.data(), out_.size())) {
      check_.HoldToOfficeRules();
      trial_check_.HoldToOfficeRules();
      judge_check_.HoldToOfficeRules();
    }
  }
  return markup_;
}

// Feeds the bytes decoded since the last call to the check: false when they cannot be content.
bool Recovery::CheckNewBytes() {
  if (!kind_known_) {
    if (out_.size() < kKindBytes) return true;
    if (!DecideKind()) return true;  // Run gives up at the first event
  }
  if (!markup_) return true;
  std::size_t at = checked_;
  while (at < out_.size()) {
    std::size_t run = at;
    const std::uint8_t unknown = unknown_[at];
    while (run < out_.size() && unknown_[run] == unknown) ++run;
    if (unknown != 0)
      check_.Lose();
    else if (!check_.Accept(out_.data() + at, run - at))
      return false;
    at = run;
  }
  checked_ = out_.size();
  return true;
}

Recovery::Event Recovery::DecodeOn(Cursor& cursor) {
  for (;;) {
    if (out_.size() - unknown_count_ > limit_) return Event::kFull;
    const Mark mark{out_.size(), cursor.bit};
    ring_[ring_next_++ % kRing] = mark;
    step_mark_ = mark;
    // Stored bytes stand where they are: only coded symbols can be out of step.
    doubting_ = doubted_symbols_ > 0 && cursor.in == Cursor::In::kCoded;
    const Step step = DecodeStep(bits_, cursor, *this, scratch_);
    if (doubted_symbols_ > 0) --doubted_symbols_;
    doubting_ = false;
    if (step == Step::kFault) {
      event_bit_ = mark.bit;
      event_out_ = mark.out;
      return Event::kFault;
    }
    // A block's end may cut a copy short: a flush ends the block at the end of the input given.
    if (step == Step::kBlockEnd || step == Step::kStreamEnd) copy_ends_.Forget();
    if (copy_went_on_) {
      const Mark went_on = *copy_went_on_;
      copy_went_on_.reset();
      if (DecodesToToldContent(cursor)) return Event::kEnd;
      event_bit_ = went_on.bit;
      event_out_ = went_on.out;
      return Event::kAstray;
    }
    if (!CheckNewBytes()) {
      event_bit_ = mark.bit;
      event_out_ = mark.out;
      return Event::kAstray;
    }
    if (step == Step::kStreamEnd) return Event::kEnd;
  }
}

bool Recovery::Run(ResyncResult& result) {
  Cursor cursor;
  for (;;) {
    const Event event = DecodeOn(cursor);
    if (event == Event::kFull) break;
    if (!DecideKind()) return false;
    if (event == Event::kEnd) {
      const bool falls_short = FallsShortOfTold();
      if (IsToldContent() || (bits_.size() - cursor.bit < 64 && !falls_short)) {
        result.ended = true;
        break;
      }
      // Data follow the last block's end, or the records and all the data say that the content
      // goes on: damage may have made the end up. The block may go on past it. If nothing sound
      // follows, everything before the end stands, and a marker says that more may have followed;
      // but where the records say that more did, the end is damage's, and the bytes before it are
      // doubted as before any fault.
      event_bit_ = cursor.bit;
      event_out_ = out_.size();
      if (cursor.codes) cursor.in = Cursor::In::kCoded;
      if (!Restart(cursor, !falls_short)) {
        result.stray_dropped = falls_short;
        Push(0, true);
        break;
      }
      continue;
    }
    // A fault in the last bytes is where the data were cut off, not damage to cut back from,
    // unless the records say that all the data are there: stray decoding may run into their end
    // from damage just before it, as into any fault. Either way the content goes on past what was
    // decoded, unknown: a marker says so, so that the last bytes (a word cut in two) are not taken
    // for all there was.
    const bool at_data_end =
        event == Event::kFault && bits_.size() - event_bit_ < 64 && !DataWhole();
    if (at_data_end || !Restart(cursor, false)) {
      result.stray_dropped = !at_data_end;
      Push(0, true);
      break;
    }
  }
  if (!gaps_.empty()) FillMarkupFromContext(out_, unknown_);
  result.bytes.clear();
  std::size_t at = 0;
  while (at < out_.size() && result.bytes.size() < limit_) {
    if (unknown_[at] == 0) {
      result.bytes.push_back(out_[at++]);
      continue;
    }
    result.bytes.insert(result.bytes.end(), platform::kUnknownBytesMarker.begin(),
                        platform::kUnknownBytesMarker.end());
    while (at < out_.size() && unknown_[at] != 0) ++at;
  }
  if (at < out_.size() || result.bytes.size() > limit_) {
    // Markers take room the lost bytes did not: what does not fit ends in one, so that the last
    // word kept is not a piece taken for a word.
    const std::size_t marker = platform::kUnknownBytesMarker.size();
    result.bytes.resize(static_cast<std::size_t>(limit_ > marker ? limit_ - marker : 0));
    if (limit_ >= marker)
      result.bytes.insert(result.bytes.end(), platform::kUnknownBytesMarker.begin(),
                          platform::kUnknownBytesMarker.end());
  }
  result.gaps = static_cast<std::uint32_t>(gaps_.size());
  result.first_gap_at = first_gap_at_;
  result.skipped = skipped_;
  return true;
}

bool Recovery::Restart(Cursor& cursor, bool keep_when_none) {
  // Back past the doubted bytes, to the end of a tag, not into the bytes before the last gap,
  // which were checked with their own.
  std::size_t keep =
      event_out_ > segment_start_ + kCutMargin ? event_out_ - kCutMargin : segment_start_;
  // Stray decoding from a run of zeros can read as content for long: all that came from the run
  // goes. The run is where the damage begins, so every symbol that ended before it stands.
  const std::optional<FillRun> fill = FillAt(event_bit_);
  fill_end_.reset();
  if (fill) fill_end_ = fill->end;
  for (std::size_t i = 0; fill && i < kRing && i < ring_next_; ++i) {
    const Mark& mark = ring_[(ring_next_ - 1 - i) % kRing];
    if (mark.bit > fill->begin) continue;
    keep = std::max(segment_start_, mark.out);
    break;
  }
  for (std::size_t tag_end = keep; tag_end > segment_start_ && keep - tag_end < kTagEndReach;
       --tag_end) {
    if (out_[tag_end - 1] == '>' && unknown_[tag_end - 1] == 0) {
      keep = tag_end;
      break;
    }
  }
  keep = BeforeOpenValue(keep);
  std::uint64_t skip_from = event_bit_;
  for (std::size_t i = 0; i < kRing && i < ring_next_; ++i) {
    const Mark& mark = ring_[(ring_next_ - 1 - i) % kRing];
    skip_from = mark.bit;
    if (mark.out <= keep) break;
  }
  known_end_ = keep;  // what a restart is weighed against
  skip_from_ = skip_from;
  sequences_.reset();

  Cursor restart;
  TrialOutput trial;
  GapGuess guess;
  const std::uint64_t past_fill = PastFill(event_bit_);
  // A first gap in a stream whose size is told: its length is known once a restart is, which
  // lets the restart be judged on all its bytes. Failing that (a second damage further on, or a
  // size that the records give wrongly), the gap's length is guessed.
  gap_by_size_ = told_.has_value() && told_->size_confirmed && gaps_.empty();
  // Where joins cannot vouch for a near restart, the search starts far enough (SizeTellsGap);
  // stored bytes stand where they are, with no symbols of the damage read as content, and so do
  // the bytes after a run that is the damage.
  const std::uint64_t told_from = fill ? std::max(past_fill, fill->end)
                                  : cursor.in == Cursor::In::kStored || keep >= kWindow
                                      ? past_fill
                                      : std::max(past_fill, event_bit_ + kToldSkipBits);
  bool found = gap_by_size_ && FindRestart(cursor, told_from, restart, trial, guess);
  if (!found) {
    gap_by_size_ = false;
    found = FindRestart(cursor, past_fill, restart, trial, guess);
  }
  if (!found && keep_when_none) return false;
  for (std::size_t at = keep; at < out_.size(); ++at) unknown_count_ -= unknown_[at];
  out_.resize(keep);
  unknown_.resize(keep);
  checked_ = std::min(checked_, keep);
  copy_ends_.Forget();
  if (!found) return false;

  Gap gap;
  gap.start = out_.size();
  gap.length = guess.found ? guess.length : kNoGuess;
  gap.others = std::move(guess.others);
  gap.end = gap.start + gap.length;
  out_.resize(gap.end, 0);
  unknown_.resize(gap.end, 1);
  unknown_count_ += gap.length;
  gaps_.push_back(std::move(gap));
  check_.Lose();
  checked_ = out_.size();
  segment_start_ = out_.size();
  // With a told length, the bytes found out of step; without, more symbols than any check saw.
  doubted_symbols_ = guess.found ? 0 : kDoubtedWithoutGuess;
  doubted_until_ = guess.found ? segment_start_ + doubted_bytes_ : 0;
  if (gaps_.size() == 1) first_gap_at_ = skip_from / 8;
  skipped_ += (restart.bit > skip_from ? restart.bit - skip_from + 7 : 0) / 8;
  cursor = restart;
  return true;
}

// A cut that falls inside an attribute value moves back to the value's opening quote. Stray
// decoding breaks no rule there until a quote or a bracket comes, and a value may run long (a
// namespace's address, in a root tag of kilobytes), so none of its known part is kept.
std::size_t Recovery::BeforeOpenValue(std::size_t keep) const {
  std::size_t open = keep;
  while (open > segment_start_ && keep - open < kTagLook && unknown_[open - 1] == 0 &&
         out_[open - 1] != '<' && out_[open - 1] != '>')
    --open;
  if (open == segment_start_ || out_[open - 1] != '<' || unknown_[open - 1] != 0) return keep;
  std::size_t quotes = 0;
  std::size_t last_quote = keep;
  for (std::size_t at = open; at < keep; ++at) {
    if (out_[at] == '"' || out_[at] == '\'') {
      ++quotes;
      last_quote = at;
    }
  }
  return quotes % 2 == 1 ? last_quote + 1 : keep;
}

// Looks for a restart from the bit `from` on: in a stored block, the next piece that reads as
// content; in a coded block, where its codes fall back into step; else at a later block's header.
bool Recovery::FindRestart(const Cursor& cursor, std::uint64_t from, Cursor& restart,
                           TrialOutput& trial, GapGuess& guess) {
  bool found = false;
  if (cursor.in == Cursor::In::kStored) {
    restart = cursor;
    for (int piece = 0; !found && piece < kStoredRetries && restart.stored_left > 0; ++piece) {
      if (restart.bit >= from) found = Acceptable(restart, trial, guess);
      if (found) break;
      const std::uint64_t n = std::min<std::uint64_t>(restart.stored_left, kStoredPiece);
      restart.bit += n * 8;
      restart.stored_left -= static_cast<std::uint32_t>(n);
    }
  }
  for (std::uint64_t skip = 0;
       cursor.in == Cursor::In::kCoded && !found && skip <= kLastSkipBits && budget_ > 0;
       skip = skip == 0 ? kFirstSkipBits : skip * 2)
    found = Converge(cursor, from + skip, restart) && Acceptable(restart, trial, guess);
  // After a last block's end that is not believed, a header may follow at once.
  if (!found) found = SearchHeader(from + 1, restart, trial, guess);
  return found;
}

// Damage often comes as a run of zero bytes (or of ones): a lost sector, a hole in a download.
// Codes read from such a run fall into step at once, on one symbol over and over, which reads as
// content. Calls `visit(begin, end)` for each such run that begins between the bytes `from` and
// `to`.
template <class Visit>
void ForEachFill(const Bits& bits, std::size_t from, std::size_t to, Visit visit) {
  const std::uint8_t* data = bits.data();
  const std::size_t size = static_cast<std::size_t>(bits.size() / 8);
  for (std::size_t scan = from; scan < size && scan <= to;) {
    const std::uint8_t fill = data[scan];
    std::size_t end = scan;
    while (end < size && data[end] == fill) ++end;
    if ((fill == 0x00 || fill == 0xFF) && end - scan >= kFillRun) visit(scan, end);
    scan = end > scan ? end : scan + 1;
  }
}

// A restart is looked for only after the run that `bit` lies in or near.
std::uint64_t Recovery::PastFill(std::uint64_t bit) const {
  const std::size_t at = static_cast<std::size_t>(bit / 8);
  std::uint64_t past = bit;
  ForEachFill(bits_, at > kFillNear ? at - kFillNear : 0, at + kFillNear,
              [&](std::size_t, std::size_t end) {
                past = std::max<std::uint64_t>(past, std::uint64_t{end} * 8);
              });
  return past;
}

// The run that ends shortly before `bit`, holds it, or begins inside the symbol read from there;
// the first such, none when no run does.
std::optional<Recovery::FillRun> Recovery::FillAt(std::uint64_t bit) const {
  const std::size_t at = static_cast<std::size_t>(bit / 8);
  std::optional<FillRun> run;
  ForEachFill(bits_, at > kFillBack ? at - kFillBack : 0, at + kFillNear,
              [&](std::size_t begin, std::size_t end) {
                const FillRun found{std::uint64_t{begin} * 8, std::uint64_t{end} * 8};
                if (!run && end + kFillBack >= at && found.begin < bit + kLongestSymbolBits)
                  run = found;
              });
  return run;
}

// A candidate restart is taken when its trial reads as content and either the gap's length can
// be told from how the trial joins the bytes before the gap, or the trial holds long stretches
// of known bytes of its own. Short stretches between copies from the gap read as content however
// decoding stands: a path out of step with the stream gives them too.
bool Recovery::Acceptable(const Cursor& restart, TrialOutput& trial, GapGuess& guess) {
  std::size_t solid = 0;
  if (!TrialPasses(restart, trial, solid)) return false;
  guess = GapGuess{};
  doubted_bytes_ = trial.doubted;
  if (gap_by_size_) return SizeTellsGap(restart, trial, guess);
  GuessByJoins(restart, trial, guess);
  return guess.found || solid >= kSolidEvidence || EndsSoundly(restart);
}

// Weighs the gap's length by how the trial's copies across it join the bytes before it.
void Recovery::GuessByJoins(const Cursor& restart, const TrialOutput& trial, GapGuess& guess) {
  if (guesses_ >= kMaxGuesses || budget_ <= 0 || known_end_ == 0 || skip_from_ == 0) return;
  ++guesses_;
  const std::uint64_t skipped = restart.bit > skip_from_ ? restart.bit - skip_from_ : 0;
  const double rate = static_cast<double>(known_end_) / static_cast<double>(skip_from_);
  const double likely = kGapFloor + kGapRateSlack * rate * static_cast<double>(skipped);
  const auto longest = static_cast<std::uint32_t>(std::min<double>(kNoGuess, likely));
  const ContentJudge judge = [this, &trial](std::span<const std::uint8_t> bytes,
                                            std::span<const std::uint8_t> unknown) {
    std::size_t reach = ContentReach(bytes, unknown);
    // Under a wrong length a copy within the trial may read on where its encoder stopped.
    for (const TrialOutput::CopyEnd& end : trial.copy_ends) {
      if (end.next >= reach || end.next >= bytes.size()) break;
      if (end.distance > end.next) continue;
      const std::size_t from = end.next - end.distance;
      if (unknown[end.next] == 0 && unknown[from] == 0 && bytes[end.next] == bytes[from]) {
        reach = end.next;
        break;
      }
    }
    return reach;
  };
  guess = GuessGapLength(KnownBytes(), KnownFlags(), Sequences(), trial.masked, trial.doubted,
                         kNoGuess, judge);
  if (!guess.found)
    guess = GuessGapLength(KnownBytes(), KnownFlags(), Sequences(), trial.bytes, trial.doubted,
                           kNoGuess, judge);
  // Every length is weighed, so that the readings beyond the likely ones still tell that a
  // reading is not the only one; the length taken must be a likely one.
  if (guess.found && guess.length > longest) guess = GapGuess{};
  if (guess.found && guess.others.empty()) doubted_bytes_ = InStepFrom(trial, guess.length);
  budget_ -= static_cast<std::int64_t>(trial.bytes.size());
}

// The first symbols are doubted only up to a little past the last copy across the gap that reads
// as a sequence the known bytes never hold: from there decoding is in step.
std::size_t Recovery::InStepFrom(const TrialOutput& trial, std::uint32_t length) {
  return unz::InStepFrom(KnownBytes(), KnownFlags(), Sequences(), trial.bytes, trial.doubted,
                         length);
}

// With the size told, a restart is taken when the length it gives the gap fits (ToldGapFits) and
// either the restart lies well past where decoding went astray, or the trial's joins across the
// gap tell the same length. Nearer restarts may lie inside the damage, whose last bytes decode as
// symbols that can pass for content.
bool Recovery::SizeTellsGap(const Cursor& restart, const TrialOutput& trial, GapGuess& guess) {
  // Joins vouch for a near restart only where a whole window of known bytes lies before the gap,
  // which a part repeats from; in a small part few joins are read, and those agree with any
  // restart whose copies fall into step.
  const bool past_fill = fill_end_ && restart.bit >= *fill_end_;
  const bool far_enough =
      restart.in == Cursor::In::kStored || restart.bit >= event_bit_ + kToldSkipBits || past_fill;
  if (!far_enough) {
    if (known_end_ < kWindow) return false;
    GuessByJoins(restart, trial, guess);
    if (!guess.found || !guess.others.empty()) return false;
  }
  // Past a run that is the damage, no symbol is doubted, and all are judged.
  std::uint32_t length = 0;
  if (!ToldGapFits(restart, trial, past_fill ? 0 : trial.doubted, length) ||
      (!far_enough && length != guess.length))
    return false;
  guess = GapGuess{};
  guess.found = true;
  guess.length = length;
  // Where joins can be read against a window of known bytes, the first symbols are doubted as far
  // as they tell; else all of them are.
  doubted_bytes_ = known_end_ >= kWindow ? InStepFrom(trial, length)
                   : past_fill           ? 0
                                         : trial.doubted;
  return true;
}

// The bytes decoded from `start` to the stream's end, which must come there without a fault.
bool Recovery::OutputToEnd(const Cursor& start, std::uint64_t& count) {
  struct Count {
    std::uint64_t bytes = 0;
    void Literal(std::uint8_t) { ++bytes; }
    void Bytes(const std::uint8_t*, std::uint32_t n) { bytes += n; }
    bool Copy(std::uint32_t length, std::uint32_t) {
      bytes += length;
      return true;
    }
  } counted;
  Cursor cursor = start;
  while (--budget_ > 0) {
    const Step step = DecodeStep(bits_, cursor, counted, scratch_);
    if (step == Step::kFault) return false;
    if (step == Step::kStreamEnd) {
      count = counted.bytes;
      return bits_.size() - cursor.bit < 64;
    }
  }
  return false;
}

// With the told size, a restart fixes the gap's length: the restart is taken when its bytes fit
// in that size and its whole trial, copies across the gap read under that length, reads as
// content. Symbols read out of step with the stream give bytes of their own, and their copies
// across the gap land on bytes that seldom read as content where they stand.
bool Recovery::ToldGapFits(const Cursor& restart, const TrialOutput& trial, std::size_t doubted,
                           std::uint32_t& length) {
  std::uint64_t after = 0;
  if (told_judgings_ >= kMaxToldJudgings) return false;
  ++told_judgings_;
  if (!OutputToEnd(restart, after) || told_->size <= known_end_ + after) return false;
  length = static_cast<std::uint32_t>(
      std::min<std::uint64_t>(told_->size - known_end_ - after, kNoGuess));
  ReadUnderLength(KnownBytes(), KnownFlags(), trial.bytes, length, read_bytes_, read_unknown_);
  std::fill_n(read_unknown_.begin(), std::min(doubted, read_unknown_.size()), 1);
  budget_ -= static_cast<std::int64_t>(read_bytes_.size());
  return ContentReach(read_bytes_, read_unknown_) == read_bytes_.size();
}

// How many of the bytes read as content before the first that cannot; a run of unknown bytes
// may end anywhere in the markup.
std::size_t Recovery::ContentReach(std::span<const std::uint8_t> bytes,
                                   std::span<const std::uint8_t> unknown) {
  ContentCheck& check = judge_check_;
  check.Lose();
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (unknown[at] != 0) {
      if (at == 0 || unknown[at - 1] == 0) check.Lose();
    } else if (!check.Accept(&bytes[at], 1)) {
      return at;
    }
  }
  return bytes.size();
}

// Whether decoding from `start` reaches the end of its block where a sound header follows, whose
// block decodes on: what a restart in step with the stream does, and one out of step seldom. It
// vouches for a restart after a gap longer than the window, where no copy reaches known bytes.
bool Recovery::EndsSoundly(const Cursor& start) {
  Cursor cursor = start;
  NoOutput none;
  bool next_block = false;
  for (int symbols = 0; budget_ > 0; --budget_) {
    const Step step = DecodeStep(bits_, cursor, none, scratch_);
    if (step == Step::kFault) return false;
    // The end of a last block only where the data end.
    if (step == Step::kStreamEnd) return bits_.size() - cursor.bit < 64;
    if (step == Step::kBlockEnd) {
      if (next_block) return true;
      if (!ReadHeader(bits_, cursor, scratch_)) return false;
      next_block = true;
      symbols = 0;
      continue;
    }
    if (next_block && ++symbols >= kNextBlockSymbols) return true;
  }
  return false;
}

// Follows the block's codes from each of the bits after `from` until every path that does not
// fault stands at one symbol boundary: from there on decoding is in step with the stream, if
// `from` lies past the damage.
bool Recovery::Converge(const Cursor& at_event, std::uint64_t from, Cursor& restart) {
  struct Path {
    Cursor cursor;
    bool ended = false;
  };
  std::vector<Path> paths;
  for (int i = 0; i < kConvergePaths; ++i) {
    const std::uint64_t bit = from + static_cast<std::uint64_t>(i);
    if (bit >= bits_.size()) break;
    Path path;
    path.cursor = at_event;
    path.cursor.in = Cursor::In::kCoded;
    path.cursor.bit = bit;
    paths.push_back(std::move(path));
  }
  NoOutput none;
  for (int steps = 0; steps < kConvergeSteps && budget_ > 0; ++steps, --budget_) {
    if (paths.empty()) return false;
    // Paths that meet go on as one.
    std::sort(paths.begin(), paths.end(), [](const Path& a, const Path& b) {
      return a.cursor.bit < b.cursor.bit || (a.cursor.bit == b.cursor.bit && a.ended < b.ended);
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [](const Path& a, const Path& b) {
                              return a.cursor.bit == b.cursor.bit && a.ended == b.ended;
                            }),
                paths.end());
    if (paths.size() == 1 && steps > 0) {
      restart = paths.front().cursor;
      return restart.bit > from;
    }
    Path& behind = paths.front();
    if (behind.ended) {  // a block's end that the others passed by is not the stream's
      paths.erase(paths.begin());
      continue;
    }
    const Step step = DecodeStep(bits_, behind.cursor, none, scratch_);
    if (step == Step::kFault)
      paths.erase(paths.begin());
    else if (step == Step::kBlockEnd || step == Step::kStreamEnd)
      behind.ended = true;
  }
  return false;
}

// Looks bit by bit for a block header whose block decodes as content.
bool Recovery::SearchHeader(std::uint64_t from, Cursor& restart, TrialOutput& trial,
                            GapGuess& guess) {
  for (std::uint64_t bit = from; bit + 3 <= bits_.size() && budget_ > 0; ++bit, --budget_) {
    Cursor candidate;
    candidate.bit = bit;
    if (!ReadHeader(bits_, candidate, scratch_) || !Acceptable(candidate, trial, guess)) continue;
    restart = Cursor{};
    restart.bit = bit;
    return true;
  }
  return false;
}

// Decodes ahead from `start` as the gap's far side: the known bytes must read as content, and
// there must be enough of them to mean something. `solid` counts those in long stretches.
bool Recovery::TrialPasses(const Cursor& start, TrialOutput& trial, std::size_t& solid) {
  trial.bytes.clear();
  trial.masked.clear();
  trial.doubted = 0;
  trial.doubted_symbols = kDoubtedAfterRestart;
  trial.copies_go_on = copy_ends_.Held();
  trial.copy_ends.clear();
  std::size_t ends_checked = 0;
  Cursor cursor = start;
  ContentCheck& check = trial_check_;
  check.Lose();
  std::size_t checked = 0;
  std::size_t known = 0;
  std::size_t run = 0;
  solid = 0;
  bool ended = false;
  for (std::size_t symbols = 0;
       trial.bytes.size() < kTrialBytes && symbols < kTrialSymbols && !ended; ++symbols) {
    if (--budget_ < 0) return false;
    const Step step = DecodeStep(bits_, cursor, trial, scratch_);
    if (trial.doubted_symbols > 0 && --trial.doubted_symbols == 0)
      trial.doubted = trial.bytes.size();
    if ((step == Step::kBlockEnd || step == Step::kStreamEnd) && !trial.copy_ends.empty() &&
        trial.copy_ends.back().next == trial.bytes.size())
      trial.copy_ends.pop_back();
    if (trial.CopyWentOn(ends_checked)) return false;
    if (step == Step::kFault) {
      if (bits_.size() - cursor.bit >= 64) return false;
      ended = true;  // cut off: judged on what came before
    }
    if (step == Step::kStreamEnd) {
      // The end of a last block only where the data end: one earlier is not believed.
      if (bits_.size() - cursor.bit >= 64) return false;
      ended = true;
    }
    const std::size_t upto = std::min(trial.bytes.size(), kCheckBytes);
    for (; checked < upto; ++checked) {
      const TrialByte byte = trial.bytes[checked];
      if (byte < 0) {
        if (checked == 0 || trial.bytes[checked - 1] >= 0) check.Lose();
        if (run >= kSolidRun) solid += run;
        run = 0;
        continue;
      }
      const std::uint8_t value = static_cast<std::uint8_t>(byte);
      if (!check.Accept(&value, 1)) return false;
      ++run;
      ++known;
    }
  }
  if (run >= kSolidRun) solid += run;
  if (trial.doubted_symbols > 0) trial.doubted = trial.bytes.size();
  return known >= kMinKnown;
}

}  // namespace

bool ResyncInflate(std::span<const std::uint8_t> data, std::uint64_t limit, ResyncResult& result,
                   const std::optional<ToldContent>& told) {
  const auto recovery = std::make_unique<Recovery>(data, limit, told);
  return recovery->Run(result);
}

}  // namespace unz
