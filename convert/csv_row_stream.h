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

class CsvRowStream {
 public:
  // Takes the shared strings as finished fields, packed side by side: a sheet refers to the same
  // strings again and again, and a small table keeps each reference one short copy.
  void UseSharedStrings(const std::vector<std::string>& strings);
  std::size_t SharedCount() const { return field_ends_.size(); }
  // Writes `width` fields a line into a new file of its own in `folder` (ending in a delimiter).
  // False when that file cannot be made.
  bool Open(std::string_view folder, int width);
  // A value for `row` (never below the rows before it) and `column` (1 = A). False when the
  // sheet cannot be written line by line; nothing more is then taken.
  bool Put(std::int64_t row, int column, std::string_view value);
  // The same for shared string `index`; an index outside the table is an empty value.
  bool PutShared(std::int64_t row, int column, std::int64_t index);
  // Ends the lines at `last_row`, as a grid ends; false when the sheet needs the grid after all,
  // or a write failed.
  bool Finish(std::int64_t last_row);
  // The file holding the lines, until it is renamed or abandoned.
  const std::string& Path() const { return path_; }
  // Removes the file, unless it already went to its real name. Harmless twice.
  void Abandon();
  // The file went to its real name: nothing is left to remove.
  void Committed() { path_.clear(); }
  ~CsvRowStream() { Abandon(); }

 private:
  bool Fail();
  // Ends the lines before `row` and writes the empty fields before `column`; false when the
  // lines cannot take a value there.
  bool MoveTo(std::int64_t row, int column);
  // Writes `field`, already in its CSV form, and its comma.
  void PutField(std::string_view field);
  void EmptyLine();
  void EndOpenRow();
  // Where `bytes` more can be written.
  char* Room(std::size_t bytes);
  void Flush();

  platform::OutputFile file_;
  std::string path_;
  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t used_ = 0;
  int width_ = 0;
  std::int64_t open_row_ = 0;   // the row whose line is being written; 0 before the first
  int next_column_ = 1;         // first column of the open row not yet written
  int last_column_ = 0;         // highest column that received a value
  bool failed_ = false;

  std::string shared_fields_;           // every shared string in its CSV form
  std::vector<std::size_t> field_ends_;  // where each ends in shared_fields_
};

}  // namespace convert
