// SheetGrid: the table of one worksheet as the cell scan fills it and the CSV writer reads it.
// Memory follows the cells present: rows that hold no value are not stored, and a row stores
// only its placed cells, never one slot per column of the dimension.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace convert {

// Columns A to ZZZ: the widest grid the converter builds.
inline constexpr int kMaxGridColumns = 18278;
// The last row a worksheet can have; larger row numbers are not taken as row numbers, so no
// input can ask for billions of empty CSV lines.
inline constexpr std::int64_t kMaxGridRows = 1048576;

// 16 bytes: a sheet of millions of cells holds millions of these, and fresh memory is what a
// large grid costs most.
class GridCell {
 public:
  GridCell(int column_number, std::string_view text)
      : data_(text.data()),
        length_(static_cast<std::uint32_t>(std::min<std::size_t>(text.size(), UINT32_MAX))),
        column(column_number) {}
  // Into the shared-string table, the worksheet's own bytes or the grid's text store.
  std::string_view text() const { return {data_, length_}; }

 private:
  const char* data_;
  std::uint32_t length_;

 public:
  int column;  // 1 = A
};

// Holds the cell texts a grid owns (values as written, inline strings) in large blocks, so a cell
// costs a view rather than a string of its own; a shared string is never copied at all.
class TextStore {
 public:
  std::string_view Keep(std::string_view text);

 private:
  std::vector<std::string> blocks_;  // each reserved once and never grown past its capacity
};

struct GridRow {
  std::int64_t number = 0;      // spreadsheet row number, 1 = first
  std::vector<GridCell> cells;  // increasing columns
};

struct SheetGrid {
  std::string title;
  std::string name;            // "VTree" + sheet position + 1
  int column_count = 0;        // C: data columns, the fixed row-number column not counted
  std::int64_t row_count = 0;  // rows 1 to row_count are written, empty ones included
  std::vector<GridRow> rows;   // rows holding values, increasing numbers, all <= row_count
  TextStore texts;             // texts of cells that are not shared strings

  // The text of a cell, empty when nothing was placed there.
  std::string_view CellText(std::int64_t row, int column) const;
};

// Spreadsheet column letters for 1 to 18278 ("A", "Z", "AA", "ZZZ"); empty outside that range.
std::string ColumnTitle(int column);
// The column whose title is `letters` (upper-case A to Z only, one to three of them); 0 when
// `letters` is no column title. Inline: the cell scan runs it on every cell.
inline int ColumnOfTitle(std::string_view letters) {
  if (letters.empty() || letters.size() > 3) return 0;
  int column = 0;
  for (char c : letters) {
    if (c < 'A' || c > 'Z') return 0;
    column = column * 26 + (c - 'A' + 1);
  }
  return column;
}

}  // namespace convert
