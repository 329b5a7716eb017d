// SharedStringTable: the shared strings of a workbook, position n holding the n-th string, built
// once in place: the texts lie side by side in a few large blocks, each string a view into them.
// A workbook of a million unique strings then costs its texts and a view apiece, not a heap
// allocation per string and a second copy for the CSV fields.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process_heap.h"

namespace convert {

class SharedStringTable {
 public:
  // Bytes readable after the end of every string: CSV fields are copied in fixed-size pieces.
  static constexpr std::size_t kPadding = 16;

  SharedStringTable() = default;
  // A table of `strings`, for tests and fuzzing.
  explicit SharedStringTable(const std::vector<std::string>& strings);
  SharedStringTable(const SharedStringTable&) = delete;
  SharedStringTable& operator=(const SharedStringTable&) = delete;

  // Room for `count` strings of `bytes` in all, as the part declares or its size bounds them:
  // address space only, until strings fill it.
  void Reserve(std::size_t count, std::size_t bytes);
  // Adds a piece to the string being built (a rich text is several runs).
  void AppendPiece(std::string_view piece);
  // Ends the string being built, which takes the next position (empty when it has no piece).
  void EndString();
  // Adds an empty string, leaving the string being built open.
  void AppendEmpty();
  void Append(std::string_view text) {
    AppendPiece(text);
    EndString();
  }

  // Bytes were lost in a part recovered past damage at the string of position `index`: strings
  // may have been lost with them, so the strings from `index` on may not stand where the cells
  // that name them expect. Those strings read as the marker of lost bytes instead; their texts
  // are kept, as no cell's (`Text`).
  void LosePlacesFrom(std::size_t index);
  // The first position whose place is lost; size() when none is.
  std::size_t PlacesLostFrom() const { return std::min(places_lost_from_, views_.size()); }
  // A string is being built: pieces were added since the last string ended.
  bool HasOpenString() const { return !blocks_.empty() && blocks_.back().used > open_begin_; }
  // Appends every string of `later`, which holds no string being built, taking its blocks over.
  void TakeStringsOf(SharedStringTable&& later);

  std::size_t size() const { return views_.size(); }
  bool empty() const { return views_.empty(); }
  // The string a cell naming `index` holds.
  std::string_view operator[](std::size_t index) const {
    return index < places_lost_from_ ? views_[index] : LostPlace();
  }
  // The text read at `index`, whether or not its place is known.
  std::string_view Text(std::size_t index) const { return views_[index]; }
  void clear();

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;  // kPadding bytes beyond it are readable too
    std::size_t used = 0;
  };
  // Makes room for `more` bytes after the open string in the last block, moving the open string
  // to a new block when the last one is full.
  void MakeRoom(std::size_t more);
  static std::string_view LostPlace();

  std::vector<Block> blocks_;
  std::size_t open_begin_ = 0;  // where the string being built starts in the last block
  std::size_t next_block_ = std::size_t{1} << 20;
  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
  std::size_t places_lost_from_ = kNone;
  std::vector<std::string_view, platform::HugePageAllocator<std::string_view>> views_;
};

}  // namespace convert
