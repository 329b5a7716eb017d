// The packed shared-string table.
#include "convert/shared_string_table.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/process_heap.h"

namespace convert {
namespace {

// Blocks are never smaller, and grow no larger, than these: few blocks for a large table, and no
// block much larger than what is left to fill.
constexpr std::size_t kSmallestBlock = std::size_t{64} << 10;
constexpr std::size_t kLargestBlock = std::size_t{64} << 20;

}  // namespace

SharedStringTable::SharedStringTable(const std::vector<std::string>& strings) {
  std::size_t bytes = 0;
  for (const std::string& text : strings) bytes += text.size();
  Reserve(strings.size(), bytes);
  for (const std::string& text : strings) Append(text);
}

void SharedStringTable::Reserve(std::size_t count, std::size_t bytes) {
  views_.reserve(count);
  next_block_ = std::clamp(bytes, kSmallestBlock, kLargestBlock);
}

void SharedStringTable::MakeRoom(std::size_t more) {
  if (!blocks_.empty()) {
    const Block& last = blocks_.back();
    if (last.capacity - last.used >= more) return;
  }
  const std::size_t open = blocks_.empty() ? 0 : blocks_.back().used - open_begin_;
  Block block;
  block.capacity = std::max(next_block_, open + more);
  block.bytes = std::make_unique_for_overwrite<char[]>(block.capacity + kPadding);
  platform::AdviseHugePages(block.bytes.get(), block.capacity);
  std::memset(block.bytes.get() + block.capacity, 0, kPadding);
  if (open > 0) {
    std::memcpy(block.bytes.get(), blocks_.back().bytes.get() + open_begin_, open);
    blocks_.back().used = open_begin_;
  }
  block.used = open;
  open_begin_ = 0;
  blocks_.push_back(std::move(block));
  // The table outgrew its estimate: later blocks take as much again, up to the largest.
  next_block_ = std::min(next_block_ * 2, kLargestBlock);
}

void SharedStringTable::AppendPiece(std::string_view piece) {
  if (piece.empty()) return;
  MakeRoom(piece.size());
  Block& last = blocks_.back();
  std::memcpy(last.bytes.get() + last.used, piece.data(), piece.size());
  last.used += piece.size();
}

namespace {

// Where empty strings point: readable for kPadding bytes, as every string is.
constexpr char kNothing[SharedStringTable::kPadding] = {};
// What a string whose place is not known reads as: the marker of lost bytes, padded likewise.
constexpr char kLostPlace[SharedStringTable::kPadding + 3] = "\xEF\xBF\xBD";

}  // namespace

std::string_view SharedStringTable::LostPlace() { return std::string_view(kLostPlace, 3); }

void SharedStringTable::AppendEmpty() { views_.emplace_back(kNothing, 0); }

void SharedStringTable::LosePlacesFrom(std::size_t index) {
  places_lost_from_ = std::min(places_lost_from_, index);
}

void SharedStringTable::EndString() {
  if (blocks_.empty()) {
    AppendEmpty();
    return;
  }
  Block& last = blocks_.back();
  views_.emplace_back(last.bytes.get() + open_begin_, last.used - open_begin_);
  open_begin_ = last.used;
}

void SharedStringTable::TakeStringsOf(SharedStringTable&& later) {
  const std::size_t first = views_.size();
  views_.insert(views_.end(), later.views_.begin(), later.views_.end());
  if (later.places_lost_from_ != kNone) LosePlacesFrom(first + later.places_lost_from_);
  if (blocks_.empty()) {
    blocks_ = std::move(later.blocks_);
    open_begin_ = blocks_.empty() ? 0 : blocks_.back().used;
  } else {
    // Before this table's last block, where its string being built goes on.
    blocks_.insert(blocks_.end() - 1, std::make_move_iterator(later.blocks_.begin()),
                   std::make_move_iterator(later.blocks_.end()));
  }
  later.clear();
}

void SharedStringTable::clear() {
  blocks_.clear();
  views_.clear();
  open_begin_ = 0;
  places_lost_from_ = kNone;
}

}  // namespace convert
