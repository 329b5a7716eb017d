// Lines of a worksheet's CSV file written as its cells arrive, with the grid's rules for width,
// row count and the trimming of a vast empty extent.
#include "convert/csv_row_stream.h"

#include <algorithm>
#include <cstring>

#include "convert/csv_writer.h"
#include "convert/worksheet_grid.h"
#include "convert/worksheet_scan.h"

namespace convert {
namespace {

// Small: the buffer is fresh memory, whose first touch costs more on the machines we run on than
// the extra writes a small buffer needs.
constexpr std::size_t kFlushSize = 64 << 10;

}  // namespace

CsvFieldTable::CsvFieldTable(const SharedStringTable& strings) : strings_(strings) {
  std::string field;
  for (std::size_t index = 0; index < strings.size(); ++index) {
    const std::string_view text = strings[index];
    if (IsPlainCsvField(text)) continue;
    field.clear();
    AppendCsvField(text, field);
    if (quoted_slot_.empty()) quoted_slot_.assign(strings.size(), kInPlace);
    quoted_slot_[index] = static_cast<std::uint32_t>(quoted_.size());
    quoted_.Append(field);
  }
}

void CsvRowStream::Start(std::string_view folder, int width, std::uint64_t limit) {
  Abandon();
  memory_ = nullptr;
  extent_final_ = false;
  folder_ = folder;
  width_ = std::clamp(width, 0, kMaxGridColumns);
  tail_ = false;
  first_row_ = 0;
  open_row_ = 0;
  line_open_ = false;
  next_column_ = 1;
  last_column_ = 0;
  limit_ = limit;
  written_ = 0;
  refusal_ = Refusal::kNone;
  used_ = 0;
}

bool CsvRowStream::Open(std::string_view folder, int width, std::uint64_t limit) {
  Start(folder, width, limit);
  return file_.Create(folder, ".csv");
}

void CsvRowStream::OpenInMemory(std::string& out, int width) {
  Start({}, width, kUnlimited);
  memory_ = &out;
}

bool CsvRowStream::OpenTail(std::string_view folder, int width, std::uint64_t limit) {
  const bool opened = Open(folder, width, limit);
  tail_ = true;
  return opened;
}

bool CsvRowStream::MoveFurther(std::int64_t row, int column) {
  if (refused() || column < 1 || column > width_ || row < open_row_) return Fail();
  if (row > open_row_) {
    // Past the padding bound the grid would cut the columns after the last value; only a line
    // that already reached the last column tells that nothing will be cut.
    if (!extent_final_ && IsVastExtent(row, width_) && last_column_ < width_) return Fail();
    if (tail_ && first_row_ == 0) {
      first_row_ = row;  // what lies before is the earlier part's to write
    } else {
      if (line_open_) EndOpenRow();
      for (std::int64_t gap = open_row_ + 1; gap < row; ++gap) EmptyLine();
    }
    open_row_ = row;
    line_open_ = true;
    next_column_ = 1;
  } else if (!line_open_ || column < next_column_) {
    return Fail();  // a column placed again: the grid keeps the later value
  }
  const std::size_t skipped = static_cast<std::size_t>(column - next_column_);
  if (skipped > 0) {
    std::memset(Room(skipped), ',', skipped);
    used_ += skipped;
  }
  next_column_ = column + 1;
  last_column_ = std::max(last_column_, column);
  return true;
}

bool CsvRowStream::Put(std::int64_t row, int column, std::string_view value) {
  if (!MoveTo(row, column)) return false;
  // Nearly every field needs no quoting: it is copied as it is checked, and only a field that
  // holds one of the four bytes is written again the long way.
  char* out = Room(value.size() + 1);
  bool special = false;
  for (char c : value) {
    special |= (c == '"') | (c == ',') | (c == '\r') | (c == '\n');
    *out++ = c;
  }
  *out = ',';
  if (!special) {
    used_ += value.size() + 1;
  } else {
    std::string field;
    AppendCsvField(value, field);
    PutField(field);
  }
  if (used_ >= kFlushSize) Flush();
  return !refused();
}

bool CsvRowStream::PutShared(std::int64_t row, int column, std::int64_t index) {
  if (!MoveTo(row, column)) return false;
  const bool in_table = index >= 0 && static_cast<std::uint64_t>(index) < fields_.size();
  if (!in_table) {
    PutField({});
  } else if (const std::string_view field = fields_.Field(static_cast<std::size_t>(index));
             field.size() < CsvFieldTable::kShortField) {
    char* out = Room(CsvFieldTable::kShortField);
    std::memcpy(out, field.data(), CsvFieldTable::kShortField);
    out[field.size()] = ',';
    used_ += field.size() + 1;
  } else {
    PutField(field);
  }
  if (used_ >= kFlushSize) Flush();
  return !refused();
}

void CsvRowStream::PutField(std::string_view field) {
  char* out = Room(field.size() + 1);
  if (!field.empty()) std::memcpy(out, field.data(), field.size());
  out[field.size()] = ',';
  used_ += field.size() + 1;
}

bool CsvRowStream::Finish(std::int64_t last_row) {
  if (memory_ == nullptr && !file_.IsOpen()) return Fail(Refusal::kWriteFailed);
  if (refused()) return false;
  std::int64_t row_count = std::max<std::int64_t>({last_row, open_row_, 0});
  if (!extent_final_ && IsVastExtent(row_count, width_)) {
    if (last_column_ < width_) return Fail();
    row_count = open_row_;
  }
  if (line_open_) EndOpenRow();
  line_open_ = false;
  for (std::int64_t gap = open_row_ + 1; gap <= row_count; ++gap) EmptyLine();
  Flush();
  if (!refused() && memory_ == nullptr && !file_.Close()) Fail(Refusal::kWriteFailed);
  return !refused();
}

bool CsvRowStream::Hold() {
  Flush();
  return !refused() && file_.IsOpen();
}

bool CsvRowStream::Append(CsvRowStream& tail) {
  if (refused() || tail.refused() || !tail.tail_ || width_ != tail.width_) return false;
  if (tail.first_row_ == 0) return true;  // the tail placed nothing
  // Its first value must start a new line here, as it would have in one stream.
  if (tail.first_row_ <= open_row_) return false;
  if (line_open_) EndOpenRow();
  for (std::int64_t gap = open_row_ + 1; gap < tail.first_row_; ++gap) EmptyLine();
  Flush();
  if (refused()) return false;
  if (tail.written_ > limit_ - written_) return Fail(Refusal::kTooLarge);
  if (!file_.AppendContentsOf(tail.file_)) return Fail(Refusal::kWriteFailed);
  written_ += tail.written_;
  open_row_ = tail.open_row_;
  line_open_ = tail.line_open_;
  next_column_ = tail.next_column_;
  last_column_ = std::max(last_column_, tail.last_column_);
  return true;
}

bool CsvRowStream::Fail(Refusal reason) {
  if (!refused()) refusal_ = reason;
  return false;
}

void CsvRowStream::EndLine(std::size_t commas) {
  char* out = Room(commas + 2);
  std::memset(out, ',', commas);
  std::memcpy(out + commas, "\r\n", 2);
  used_ += commas + 2;
  if (used_ >= kFlushSize) Flush();
}

void CsvRowStream::EmptyLine() { EndLine(static_cast<std::size_t>(width_)); }

void CsvRowStream::EndOpenRow() {
  EndLine(width_ >= next_column_ ? static_cast<std::size_t>(width_ - next_column_ + 1) : 0);
  line_open_ = false;
}

char* CsvRowStream::Room(std::size_t bytes) {
  if (capacity_ - used_ < bytes) {
    Flush();
    if (capacity_ < bytes) {
      capacity_ = std::max(bytes, kFlushSize + kFlushSize / 16);
      buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    }
  }
  return buffer_.get() + used_;
}

void CsvRowStream::Flush() {
  if (used_ > 0 && !refused()) {
    if (used_ > limit_ - written_) {
      Fail(Refusal::kTooLarge);
    } else if (memory_ != nullptr) {
      memory_->append(buffer_.get(), used_);
      written_ += used_;
    } else if (!file_.Write(buffer_.get(), used_)) {
      Fail(Refusal::kWriteFailed);
    } else {
      written_ += used_;
    }
  }
  used_ = 0;
}

}  // namespace convert
