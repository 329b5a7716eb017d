// The two-halves scan of a long worksheet part.
#include "convert/worksheet_split_scan.h"

#include <algorithm>
#include <limits>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/cell_scanner.h"
#include "convert/csv_row_stream.h"
#include "convert/worksheet_stream.h"
#include "convert/worksheet_text.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace convert {
namespace {

using cell_scan::CellScanner;
using cell_scan::RowSink;

// What a scan that began at a row tag took from the state before it, so the scan of a part's
// later half can be checked against the scan of its earlier half: the row number its first row
// tag gave from its own attribute (-1: none), whether a value or inline string came before its
// first cell tag or its first row tag (and so belonged to the earlier cell or row), and the
// lowest and highest rows a value was aimed at.
class HalfWitness {
 public:
  void RowTag(bool numbered, std::int64_t row) {
    if (!row_tag_seen_ && numbered) first_tag_row_ = row;
    row_tag_seen_ = true;
  }
  void CellTag() { cell_seen_ = true; }
  void ValueUsed() {
    if (!cell_seen_ || !row_tag_seen_) used_earlier_state_ = true;
  }
  void Aimed(std::int64_t row) {
    lowest_aimed_row_ = std::min(lowest_aimed_row_, row);
    highest_aimed_row_ = std::max(highest_aimed_row_, row);
  }

  std::int64_t FirstTagRow() const { return first_tag_row_; }
  bool UsedEarlierState() const { return used_earlier_state_; }
  std::int64_t LowestAimedRow() const { return lowest_aimed_row_; }
  std::int64_t HighestAimedRow() const { return highest_aimed_row_; }

 private:
  bool row_tag_seen_ = false;
  bool cell_seen_ = false;
  std::int64_t first_tag_row_ = -1;
  bool used_earlier_state_ = false;
  std::int64_t lowest_aimed_row_ = std::numeric_limits<std::int64_t>::max();
  std::int64_t highest_aimed_row_ = 1;
};

using HalfScanner = CellScanner<RowSink, HalfWitness>;

// Row reports of the later half, passed on once its lines are taken. Rows nearly always come
// one after another, so they are kept as runs of numbers: a list of every row would cost a
// long sheet fresh memory, which is dear here.
class RecordedRows final : public IRowListener {
 public:
  void RowReached(std::int64_t row_number) override {
    ++count_;
    if (!runs_.empty() && runs_.back().first + runs_.back().length == row_number) {
      ++runs_.back().length;
    } else {
      runs_.push_back({row_number, 1});
    }
  }
  void PassOn(IRowListener& listener) const {
    for (const Run& run : runs_) {
      for (std::int64_t k = 0; k < run.length; ++k) listener.RowReached(run.first + k);
    }
  }
  std::size_t Count() const { return count_; }

 private:
  struct Run {
    std::int64_t first;
    std::int64_t length;
  };
  std::vector<Run> runs_;
  std::size_t count_ = 0;
};

// What the second thread leaves for the first.
struct LaterHalf {
  explicit LaterHalf(const CsvFieldTable& fields) : rows(fields) {}
  CsvRowStream rows;
  RecordedRows reported;
  bool usable = false;  // scanned to the end and its lines written out
  std::int64_t last_row = 0;
  std::int64_t first_tag_row = -1;
  bool used_earlier_state = true;
  std::int64_t lowest_aimed_row = 0;
};

void ScanLaterHalf(const std::string& path, const SplitPoint& split, const CsvRowStream& earlier,
                   std::size_t unit_room, bool lost_bytes_marked, LaterHalf& half) {
  SheetStream stream;
  stream.SetLostBytesMarked(lost_bytes_marked);
  if (stream.Open(path, split.offset) != SheetLoadResult::kLoaded) return;
  if (!half.rows.OpenTail(earlier.Folder(), earlier.Width(), earlier.Limit())) return;
  RowSink sink(half.rows);
  HalfScanner scan(stream.Held(), &stream, unit_room, sink, &half.reported, 0);
  const bool complete = scan.Run(0) && !stream.ReadFailed();
  half.last_row = scan.LastRow();
  half.first_tag_row = scan.witness().FirstTagRow();
  half.used_earlier_state = scan.witness().UsedEarlierState();
  half.lowest_aimed_row = scan.witness().LowestAimedRow();
  half.usable = complete && half.rows.Hold();
}

}  // namespace

bool WorthSplitting(std::uint64_t size, std::uint64_t from) {
  return size >= from && std::thread::hardware_concurrency() >= 2;
}

std::optional<SplitPoint> FindSplitPoint(const std::string& path, std::uint64_t from) {
  platform::InputFile file;
  if (!file.Open(path)) return std::nullopt;
  std::string stretch(64 * 1024, '\0');
  const std::int64_t got = file.ReadAt(from, stretch.data(), stretch.size());
  if (got <= 0) return std::nullopt;
  const std::string_view text(stretch.data(), static_cast<std::size_t>(got));
  constexpr std::string_view kTag = "<row r=\"";
  for (std::size_t at = text.find(kTag); at != std::string_view::npos;
       at = text.find(kTag, at + 1)) {
    const std::size_t digits = at + kTag.size();
    const std::size_t quote = text.find('"', digits);
    if (quote == std::string_view::npos) break;
    std::int64_t row = 0;
    if (platform::ParseBoundedWhole(text.substr(digits, quote - digits), kMaxGridRows, row) &&
        row > 0)
      return SplitPoint{from + at, row};
  }
  return std::nullopt;
}

StreamScan ScanRowsInHalves(SheetStream& stream, std::size_t start, CsvRowStream& rows,
                            IRowListener* listener, std::size_t unit_room,
                            std::optional<SplitPoint> split) {
  StreamScan outcome;
  RowSink sink(rows);
  HalfScanner scan(stream.Held(), &stream, unit_room, sink, listener, 0);
  LaterHalf half(rows.Fields());
  // Joined however this scope is left, an exception from the first scan included.
  std::jthread helper;
  if (split && split->offset > stream.HeldOffset() + start) {
    try {
      helper = std::jthread([&stream, &split, &rows, unit_room, &half] {
        try {
          ScanLaterHalf(stream.Path(), *split, rows, unit_room, stream.LostBytesMarked(), half);
        } catch (...) {
          half.usable = false;  // memory ran out: the first scan goes on alone
        }
      });
    } catch (const std::system_error&) {
      // No thread to be had: one scan does it all.
    }
  }
  if (!helper.joinable()) {
    outcome.complete = scan.Run(start);
  } else {
    scan.StopAt(split->offset);
    bool complete = scan.Run(start);
    helper.join();
    if (complete && scan.Stopped()) {
      // The later half stands for the rest of this scan when it began where this one stopped,
      // at the same row, owed nothing to the cell or row before it, and aimed at no row this
      // scan has already passed.
      const bool fits = half.usable && half.first_tag_row == split->row &&
                        !half.used_earlier_state &&
                        scan.witness().HighestAimedRow() <= half.lowest_aimed_row;
      if (fits && rows.Append(half.rows)) {
        if (listener != nullptr) half.reported.PassOn(*listener);
        outcome.complete = true;
        outcome.halves_joined = true;
        outcome.last_row = half.last_row;
        outcome.rows_reported = scan.RowsReported() + half.reported.Count();
        return outcome;
      }
      complete = scan.Resume();
    }
    outcome.complete = complete;
  }
  outcome.last_row = scan.LastRow();
  outcome.rows_reported = scan.RowsReported();
  return outcome;
}

}  // namespace convert
