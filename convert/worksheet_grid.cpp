// Column titles and cell lookup of the sparse worksheet grid.
#include "convert/worksheet_grid.h"

#include <algorithm>

namespace convert {

// Finds cells by binary search over ordered rows and cells, spells column numbers as letters, and
// keeps cell texts in blocks that the returned views point into.
static_assert(sizeof(GridCell) == 16, "a grid holds millions of cells");

// Both searches need increasing order, which FinishGrid establishes; before that, a cell that was
// placed can be missed.
std::string_view SheetGrid::CellText(std::int64_t row, int column) const {
  auto row_it = std::lower_bound(rows.begin(), rows.end(), row,
                                 [](const GridRow& r, std::int64_t n) { return r.number < n; });
  if (row_it == rows.end() || row_it->number != row) return {};
  auto cell_it = std::lower_bound(row_it->cells.begin(), row_it->cells.end(), column,
                                  [](const GridCell& c, int n) { return c.column < n; });
  if (cell_it == row_it->cells.end() || cell_it->column != column) return {};
  return cell_it->text();
}

std::string ColumnTitle(int column) {
  std::string title;
  if (column < 1 || column > kMaxGridColumns) return title;
  // Bijective base 26: each letter stands for 1 to 26.
  while (column > 0) {
    // Subtracting 1 first keeps Z a single letter: 26 gives digit 25 and then 0, while 28 gives B,
    // then A, so "AB".
    int digit = (column - 1) % 26;
    title.insert(title.begin(), static_cast<char>('A' + digit));
    column = (column - 1) / 26;
  }
  return title;
}

std::string_view TextStore::Keep(std::string_view text) {
  if (text.empty()) return {};
  constexpr std::size_t kBlock = std::size_t{1} << 20;
  // Appending past the capacity would move the block's bytes and leave earlier views dangling, so
  // a text that does not fit opens a new block.
  if (blocks_.empty() || blocks_.back().capacity() - blocks_.back().size() < text.size()) {
    blocks_.emplace_back();
    blocks_.back().reserve(std::max(kBlock, text.size()));
  }
  std::string& block = blocks_.back();
  const std::size_t at = block.size();
  block.append(text);
  return std::string_view(block).substr(at, text.size());
}

}  // namespace convert
