// CsvRowStream: the one writer of a worksheet's CSV lines, and so the one holder of their rules:
// every field followed by a comma, CR LF line ends, empty rows and columns padded to the width,
// quoting, the size limit. A sheet's lines are written while its cells are scanned, so a sheet of
// millions of cells never becomes a grid in memory; a sheet that needs the grid after all (a
// value beyond the declared width, a cell out of order, a vast empty extent to trim) is refused,
// and its finished grid is then written through a stream of its own. A refused file, or one
// whose writing failed or would pass the size limit, never takes its real name.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "convert/shared_string_table.h"
#include "platform/pending_file.h"

namespace convert {

// The shared strings as finished CSV fields. A string that needs no quoting (nearly all) is its
// own field, read in place from the table; only the others are quoted into a buffer of their own.
class CsvFieldTable {
 public:
  // `strings` must outlive the table.
  explicit CsvFieldTable(const SharedStringTable& strings);
  // Every field can be read as kShortField bytes, past its end: a short field is copied as one
  // fixed-size block instead of by a call into the C library.
  static constexpr std::size_t kShortField = SharedStringTable::kPadding;
  std::size_t size() const { return strings_.size(); }
  std::string_view Field(std::size_t index) const {
    const std::uint32_t slot = quoted_slot_.empty() ? kInPlace : quoted_slot_[index];
    return slot == kInPlace ? strings_[index] : quoted_[slot];
  }

 private:
  static constexpr std::uint32_t kInPlace = UINT32_MAX;
  const SharedStringTable& strings_;
  std::vector<std::uint32_t> quoted_slot_;  // empty while no string needs quoting
  SharedStringTable quoted_;
};

class CsvRowStream {
 public:
  static constexpr std::uint64_t kUnlimited = UINT64_MAX;
  // Why the stream took no more: the first reason met stands.
  enum class Refusal {
    kNone,
    kNeedsGrid,    // the lines cannot stand for the sheet; it is read again into a grid
    kWriteFailed,  // the file could not be written (`WriteError()` tells why)
    kTooLarge,     // the lines would pass the size limit
  };

  // `fields` must outlive the stream; shared-string indexes are taken against it.
  explicit CsvRowStream(const CsvFieldTable& fields) : fields_(fields) {}
  CsvRowStream(const CsvRowStream&) = delete;
  CsvRowStream& operator=(const CsvRowStream&) = delete;
  ~CsvRowStream() { Abandon(); }

  std::size_t SharedCount() const { return fields_.size(); }
  const CsvFieldTable& Fields() const { return fields_; }
  // The folder the lines are written in.
  const std::string& Folder() const { return folder_; }
  int Width() const { return width_; }
  std::uint64_t Limit() const { return limit_; }
  // Writes `width` fields a line into a new file of its own in `folder` (ending in a delimiter),
  // at most `limit` bytes of them. False when that file cannot be made.
  bool Open(std::string_view folder, int width, std::uint64_t limit = kUnlimited);
  // The same into `out` in memory (tests and fuzzing), which must outlive the stream.
  void OpenInMemory(std::string& out, int width);
  // The lines stand for a finished grid, whose extent is final: nothing is left to trim, so a
  // vast extent is written as it is. Call after opening.
  void TakeExtentAsFinal() { extent_final_ = true; }
  // The same for the later part of a sheet, to be appended to the stream of its earlier part:
  // the lines start at the first row that receives a value, with nothing before it.
  bool OpenTail(std::string_view folder, int width, std::uint64_t limit = kUnlimited);
  // A value for `row` (never below the rows before it) and `column` (1 = A). False when the
  // sheet cannot be written line by line; nothing more is then taken.
  bool Put(std::int64_t row, int column, std::string_view value);
  // The same for shared string `index`; an index outside the table is an empty value.
  bool PutShared(std::int64_t row, int column, std::int64_t index);
  // Ends the lines at `last_row`, as a grid ends, and closes the file; false when the stream
  // refused (`refusal()` tells why).
  bool Finish(std::int64_t last_row);
  Refusal refusal() const { return refusal_; }
  int WriteError() const { return file_.error(); }
  // Writes out what is held and keeps the file open; false after any failure.
  bool Hold();
  // Takes the lines of `tail` (held, and opened with OpenTail) after these, as if its values had
  // been put here; false, with nothing changed here, when they could not have been.
  bool Append(CsvRowStream& tail);
  // The file holding the lines, until it takes its name or is abandoned.
  std::string Path() const { return file_.Path(); }
  // What stands at `name` beside the lines' file, links not followed.
  platform::ChildKind KindOf(std::string_view name) const { return file_.KindOf(name); }
  // Gives the finished lines the name `file_name` in their folder, replacing what stood there.
  // False, with the file removed, when the system refuses (`WriteError()` tells why).
  bool Commit(std::string_view file_name) { return file_.Commit(file_name); }
  // Removes the file, unless it already went to its real name. Harmless twice.
  void Abandon() { file_.Abandon(); }

 private:
  // Forgets the lines before and sets up new ones.
  void Start(std::string_view folder, int width, std::uint64_t limit);
  bool Fail(Refusal reason = Refusal::kNeedsGrid);
  // Ends the lines before `row` and writes the empty fields before `column`; false when the
  // lines cannot take a value there. Inline for the next column of the open line, where nearly
  // every value goes.
  bool MoveTo(std::int64_t row, int column) {
    if (row != open_row_ || column != next_column_ || !line_open_ || refused() || column > width_)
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
  bool refused() const { return refusal_ != Refusal::kNone; }

  const CsvFieldTable& fields_;
  platform::PendingFile file_;
  std::string folder_;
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
  std::uint64_t limit_ = kUnlimited;
  std::uint64_t written_ = 0;  // bytes gone to the file, an appended tail's included
  Refusal refusal_ = Refusal::kNone;
  bool extent_final_ = false;
  std::string* memory_ = nullptr;  // where the lines go instead of a file
};

// Above this many cells (rows x columns) a sheet drops the empty rows and columns after its last
// value: an extent of a million formatted rows would otherwise become gigabytes of commas.
inline constexpr std::uint64_t kMaxPaddedCells = std::uint64_t{1} << 25;
inline bool IsVastExtent(std::int64_t rows, int columns) {
  return static_cast<std::uint64_t>(rows) * static_cast<std::uint64_t>(columns) > kMaxPaddedCells;
}

}  // namespace convert
