// Lines of a worksheet's CSV file written as its cells arrive, with the grid's rules for width,
// row count and the trimming of a vast empty extent.
#include "convert/csv_row_stream.h"

#include <algorithm>
#include <cstring>

#include "convert/csv_writer.h"
#include "convert/worksheet_cell_scan.h"
#include "convert/worksheet_grid.h"

namespace convert {
namespace {

constexpr std::size_t kFlushSize = 1 << 20;

bool IsVast(std::int64_t rows, int columns) {
  return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) > kMaxPaddedCells;
}

}  // namespace

bool CsvRowStream::Open(std::string_view folder, int width) {
  Abandon();
  width_ = std::clamp(width, 0, kMaxGridColumns);
  open_row_ = 0;
  next_column_ = 1;
  last_column_ = 0;
  failed_ = false;
  pending_.clear();
  pending_.reserve(kFlushSize + 64 * 1024);
  return file_.CreateUnique(folder, ".csv", path_);
}

bool CsvRowStream::Put(std::int64_t row, int column, std::string_view value) {
  if (failed_ || column < 1 || column > width_ || row < open_row_) return Fail();
  if (row > open_row_) {
    // Past the padding bound the grid would cut the columns after the last value; only a line
    // that already reached the last column tells that nothing will be cut.
    if (IsVast(row, width_) && last_column_ < width_) return Fail();
    if (open_row_ > 0) EndOpenRow();
    for (std::int64_t gap = open_row_ + 1; gap < row; ++gap) {
      pending_.append(static_cast<std::size_t>(width_), ',');
      pending_.append("\r\n");
      if (pending_.size() >= kFlushSize) Flush();
    }
    open_row_ = row;
    next_column_ = 1;
  } else if (column < next_column_) {
    return Fail();  // a column placed again: the grid keeps the later value
  }
  const std::size_t skipped = static_cast<std::size_t>(column - next_column_);
  const std::size_t at = pending_.size();
  // Nearly every field needs no quoting: it is copied as it is checked, and only a field that
  // holds one of the four bytes is written again the long way.
  pending_.resize(at + skipped + value.size() + 1);
  char* out = pending_.data() + at;
  std::memset(out, ',', skipped);
  out += skipped;
  bool special = false;
  for (char c : value) {
    special |= (c == '"') | (c == ',') | (c == '\r') | (c == '\n');
    *out++ = c;
  }
  *out = ',';
  if (special) {
    pending_.resize(at + skipped);
    AppendCsvField(value, pending_);
    pending_.push_back(',');
  }
  next_column_ = column + 1;
  last_column_ = std::max(last_column_, column);
  if (pending_.size() >= kFlushSize) Flush();
  return !failed_;
}

bool CsvRowStream::Finish(std::int64_t last_row) {
  if (failed_ || !file_.IsOpen()) return false;
  std::int64_t row_count = std::max<std::int64_t>({last_row, open_row_, 0});
  if (IsVast(row_count, width_)) {
    if (last_column_ < width_) return false;
    row_count = open_row_;
  }
  if (open_row_ > 0) EndOpenRow();
  for (std::int64_t gap = open_row_ + 1; gap <= row_count; ++gap) {
    pending_.append(static_cast<std::size_t>(width_), ',');
    pending_.append("\r\n");
    if (pending_.size() >= kFlushSize) Flush();
  }
  Flush();
  if (!file_.Close()) failed_ = true;
  return !failed_;
}

void CsvRowStream::Abandon() {
  file_.Close();
  if (!path_.empty()) platform::RemoveFile(path_);
  path_.clear();
}

bool CsvRowStream::Fail() {
  failed_ = true;
  return false;
}

void CsvRowStream::EndOpenRow() {
  if (width_ >= next_column_) pending_.append(static_cast<std::size_t>(width_ - next_column_ + 1), ',');
  pending_.append("\r\n");
}

void CsvRowStream::Flush() {
  if (!pending_.empty() && !file_.Write(pending_)) failed_ = true;
  pending_.clear();
}

}  // namespace convert
