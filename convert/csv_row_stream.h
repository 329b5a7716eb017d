// CsvRowStream: a worksheet's CSV lines written while its cells are scanned, so a sheet of
// millions of cells never becomes a grid in memory. It gives the bytes the grid would give, and
// says so when a sheet needs the grid after all (a value beyond the declared width, a column
// placed twice, a vast empty extent to trim); the file then never takes its real name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_io.h"

namespace convert {

// The shared strings as finished CSV fields, packed side by side: a sheet refers to the same
// strings again and again, and a small table keeps each reference one short copy.
class CsvFieldTable {
 public:
  explicit CsvFieldTable(const std::vector<std::string>& strings);
  // Every field can be read as kShortField bytes, past its end: a short field is copied as one
  // fixed-size block instead of by a call into the C library.
  static constexpr std::size_t kShortField = 16;
  std::size_t size() const { return ends_.size(); }
  std::string_view Field(std::size_t index) const {
    const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
    return std::string_view(fields_).substr(begin, ends_[index] - begin);
  }

 private:
  std::string fields_;
  std::vector<std::size_t> ends_;  // where each field ends in fields_
};

class CsvRowStream {
 public:
  // `fields` must outlive the stream; shared-string indexes are taken against it.
  explicit CsvRowStream(const CsvFieldTable& fields) : fields_(fields) {}
  CsvRowStream(const CsvRowStream&) = delete;
  CsvRowStream& operator=(const CsvRowStream&) = delete;
  ~CsvRowStream() { Abandon(); }

  std::size_t SharedCount() const { return fields_.size(); }
  const CsvFieldTable& Fields() const { return fields_; }
  // The folder the lines are written in, and their width.
  const std::string& Folder() const { return folder_; }
  int Width() const { return width_; }
  // Writes `width` fields a line into a new file of its own in `folder` (ending in a delimiter).
  // False when that file cannot be made.
  bool Open(std::string_view folder, int width);
  // The same for the later part of a sheet, to be appended to the stream of its earlier part:
  // the lines start at the first row that receives a value, with nothing before it.
  bool OpenTail(std::string_view folder, int width);
  // A value for `row` (never below the rows before it) and `column` (1 = A). False when the
  // sheet cannot be written line by line; nothing more is then taken.
  bool Put(std::int64_t row, int column, std::string_view value);
  // The same for shared string `index`; an index outside the table is an empty value.
  bool PutShared(std::int64_t row, int column, std::int64_t index);
  // Ends the lines at `last_row`, as a grid ends; false when the sheet needs the grid after all,
  // or a write failed.
  bool Finish(std::int64_t last_row);
  // Writes out what is held and keeps the file open; false after any failure.
  bool Hold();
  // Takes the lines of `tail` (held, and opened with OpenTail) after these, as if its values had
  // been put here; false, with nothing changed here, when they could not have been.
  bool Append(CsvRowStream& tail);
  // The file holding the lines, until it is renamed or abandoned.
  const std::string& Path() const { return path_; }
  // Removes the file, unless it already went to its real name. Harmless twice.
  void Abandon();
  // The file went to its real name: nothing is left to remove.
  void Committed() { path_.clear(); }

 private:
  bool Fail();
  // Ends the lines before `row` and writes the empty fields before `column`; false when the
  // lines cannot take a value there. Inline for the next column of the open line, where nearly
  // every value goes.
  bool MoveTo(std::int64_t row, int column) {
    if (row != open_row_ || column != next_column_ || !line_open_ || failed_ || column > width_)
      return MoveFurther(row, column);
    next_column_ = column + 1;
    if (last_column_ < column) last_column_ = column;
    return true;
  }
  bool MoveFurther(std::int64_t row, int column);
  // Writes `field`, already in its CSV form, and its comma.
  void PutField(std::string_view field);
  // Writes `commas` empty fields and the line end.
  void EndLine(std::size_t commas);
  void EmptyLine();
  void EndOpenRow();
  // Where `bytes` more can be written.
  char* Room(std::size_t bytes);
  void Flush();

  const CsvFieldTable& fields_;
  platform::OutputFile file_;
  std::string folder_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  int width_ = 0;
  bool tail_ = false;           // lines of a sheet's later part, anchored at their first row
  std::int64_t first_row_ = 0;  // of a tail: the first row that received a value
  std::int64_t open_row_ = 0;   // the row of the latest line begun; 0 before the first
  bool line_open_ = false;      // that line still takes fields
  int next_column_ = 1;         // first column of the open line not yet written
  int last_column_ = 0;         // highest column that received a value
  bool failed_ = false;
};

}  // namespace convert
