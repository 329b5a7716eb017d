// The cell scanner: a forward byte scan over a worksheet part that finds rows, cells and values by
// their byte patterns and hands each value to a sink, a grid or CSV lines. It reads only what a
// CSV needs and never reads past the end of the text it is given, however the markup is cut or
// damaged. Shared by the whole, streamed and split scans (worksheet_scan.h); a witness, when one
// is given, is told what the scan takes from the state before it (the split scan's check).
#pragma once
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "convert/csv_row_stream.h"
#include "convert/lost_bytes.h"
#include "convert/worksheet_grid.h"
#include "convert/worksheet_scan.h"
#include "convert/worksheet_stream.h"
#include "convert/worksheet_text.h"
#include "convert/xml_references.h"
#include "platform/text.h"

namespace convert::cell_scan {

// The witness of scans that need none: every call is empty and goes away.
struct NoWitness {
  void RowTag(bool /*numbered*/, std::int64_t /*row*/) {}
  void CellTag() {}
  void ValueUsed() {}
  void Aimed(std::int64_t /*row*/) {}
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
// Ends an element name: whitespace before attributes, or the end of the tag.
inline bool EndsName(char c) { return IsBlank(c) || c == '>' || c == '/'; }
inline bool IsQuote(char c) { return c == '"' || c == '\''; }

// Longer than any look-ahead of the scan past its cursor.
inline constexpr std::size_t kEndMargin = 64;

// Takes the values into a grid. A value that is not a shared string may view bytes that move or
// go: the grid keeps its own copy.
class GridSink {
 public:
  GridSink(SheetGrid& grid, const SharedStringTable& shared_strings)
      : grid_(grid), shared_(shared_strings) {}

  std::size_t SharedCount() const { return shared_.size(); }
  bool PutShared(std::int64_t row, int column, std::int64_t index) {
    const std::string_view value =
        index < 0 ? std::string_view() : shared_[static_cast<std::size_t>(index)];
    return Put(row, column, value, true);
  }

  bool Put(std::int64_t row, int column, std::string_view value, bool lasting) {
    if (grid_.rows.empty() || grid_.rows.back().number != row) {
      // A new row is sized like the one before it: rows of a sheet are alike, and a vector left
      // to double its way up holds up to half its room unused.
      const std::size_t expected = grid_.rows.empty() ? 0 : grid_.rows.back().cells.size();
      if (!grid_.rows.empty()) grid_.rows.back().cells.shrink_to_fit();
      grid_.rows.push_back({row, {}});
      grid_.rows.back().cells.reserve(expected);
    }
    // A row met again, or a column placed out of order, is appended as it comes; FinishGrid
    // puts the rows and their cells in order, the later value of a cell winning.
    grid_.rows.back().cells.push_back({column, lasting ? value : grid_.texts.Keep(value)});
    return true;
  }

 private:
  SheetGrid& grid_;
  const SharedStringTable& shared_;
};

// Writes the values straight into CSV lines; shared strings go by their index.
class RowSink {
 public:
  explicit RowSink(CsvRowStream& rows) : rows_(rows) {}
  std::size_t SharedCount() const { return rows_.SharedCount(); }
  bool Put(std::int64_t row, int column, std::string_view value, bool /*lasting*/) {
    return rows_.Put(row, column, value);
  }
  bool PutShared(std::int64_t row, int column, std::int64_t index) {
    return rows_.PutShared(row, column, index);
  }

 private:
  CsvRowStream& rows_;
};

// `Witness` is told of every row tag (whether it gave its own number, and the row it left the
// scan at), every cell tag, every value or inline string read (whichever cell and row it then
// belongs to), and every row a value is aimed at.
template <typename Sink, typename Witness = NoWitness>
class CellScanner {
 public:
  CellScanner(std::string_view text, SheetStream* stream, std::size_t unit_room, Sink& sink,
              IRowListener* listener, std::size_t quiet_rows, Witness witness = Witness())
      : text_(text),
        stream_(stream),
        unit_room_(unit_room),
        sink_(sink),
        listener_(listener),
        quiet_rows_(quiet_rows),
        witness_(witness),
        marked_(stream != nullptr && stream->LostBytesMarked()) {
    SetLimits();
  }

  // The text may be a part recovered past damage: the marker of lost bytes in its markup makes
  // the values it may have cut loose read as the marker. Off, the scan spends nothing on it.
  void MarkLostBytes(bool on) { marked_ = on; }

  // False when a streamed scan met a tag too long for its window, or the sink refused a value.
  bool Run(std::size_t start) {
    pos_ = std::min(start, text_.size());
    return Loop();
  }

  // Makes the scan stop when the next tag begins at part offset `at`, leaving the cursor on its
  // "<"; a scan that passes that offset inside something else never stops.
  void StopAt(std::uint64_t at) { stop_at_ = at; }
  bool Stopped() const { return stopped_; }
  // Goes on after a stop as if there had been none.
  bool Resume() {
    stop_at_ = kNoStop;
    stopped_ = false;
    return Loop();
  }

  std::int64_t LastRow() const { return current_row_; }
  std::size_t RowsReported() const { return rows_reported_; }

  const Witness& witness() const { return witness_; }

 private:
  static constexpr std::uint64_t kNoStop = std::numeric_limits<std::uint64_t>::max();

  std::uint64_t Offset() const { return stream_ != nullptr ? stream_->HeldOffset() : 0; }

  bool Loop() {
    for (;;) {
      if (pos_ >= read_on_from_) ReadOn();
      if (pos_ >= text_.size()) break;
      // Tags mostly follow each other directly: a look at the next few bytes saves a call.
      const std::size_t near_end = std::min(text_.size(), pos_ + 8);
      const std::size_t skipped_from = pos_;
      while (pos_ < near_end && text_[pos_] != '<') ++pos_;
      if (pos_ == near_end) {
        const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
        if (lt == nullptr) {
          if (!Streaming()) break;
          pos_ = text_.size();  // nothing but text: read on
          continue;
        }
        pos_ = static_cast<std::size_t>(static_cast<const char*>(lt) - text_.data());
      }
      if (marked_ && pos_ > skipped_from)
        NoteLostBytes(text_.substr(skipped_from, pos_ - skipped_from));
      if (stop_at_ != kNoStop) {
        const std::uint64_t at = Offset() + pos_;
        if (at == stop_at_) {
          stopped_ = true;
          return true;
        }
        if (at > stop_at_) stop_at_ = kNoStop;
      }
      const std::size_t tag_start = pos_;
      ++pos_;
      tag_checked_ = false;
      Tag();
      // A row or other tag holding lost bytes: the next value's cell may be lost with them. Cell
      // and value tags look for them as they are read.
      if (marked_ && !tag_checked_)
        NoteLostBytes(text_.substr(tag_start, std::min(pos_, text_.size()) - tag_start));
      if (refused_ || pos_ >= margin_from_) return false;
    }
    // A part cut off inside an inline string still gives what was read of it.
    if (in_inline_) PlaceInline();
    return !refused_;
  }

  bool Streaming() const { return stream_ != nullptr && !stream_->AtEnd(); }

  // Lets go of what lies before the cursor and reads on. The cell's reference and type may view
  // bytes that move: they are copied first.
  void ReadOn() {
    auto keep = [this](std::string_view& view, std::string& owned) {
      if (view.empty() || view.data() < text_.data() || view.data() >= text_.data() + text_.size())
        return;
      owned.assign(view);
      view = owned;
    };
    keep(cell_ref_, kept_ref_);
    keep(cell_type_, kept_type_);
    pos_ -= stream_->ReadOn(pos_);
    text_ = stream_->Held();
    SetLimits();
  }

  // Where the cursor calls for more of a streamed part: within `unit_room_` of the end of what
  // is held (ReadOn), or within kEndMargin of it after a tag (the tag was too long to take).
  // Whole texts and the last stretch of a part never do.
  void SetLimits() {
    constexpr std::size_t kNever = std::numeric_limits<std::size_t>::max();
    if (!Streaming()) {
      read_on_from_ = kNever;
      margin_from_ = kNever;
      return;
    }
    const std::size_t size = text_.size();
    read_on_from_ = size >= unit_room_ ? size - unit_room_ + 1 : 0;
    margin_from_ = size >= kEndMargin ? size - kEndMargin + 1 : 0;
  }

  char At(std::size_t p) const { return p < text_.size() ? text_[p] : '\0'; }

  // The cursor stands after "<". Reads the name and hands the tag to its handler.
  void Tag() {
    const std::size_t size = text_.size();
    if (pos_ >= size) return;
    const char first = text_[pos_];
    // End tags matter only inside an inline string.
    if (first == '/' && !in_inline_) return;
    // The names of nearly every tag, unprefixed, told by their first bytes.
    if (pos_ + 3 < size) {
      const char second = text_[pos_ + 1];
      if (first == 'c' && EndsName(second)) {
        ++pos_;
        CellElement();
        return;
      }
      if (first == 'v' && EndsName(second)) {
        ++pos_;
        ValueElement();
        return;
      }
      if (first == 'r' && second == 'o' && text_[pos_ + 2] == 'w' && EndsName(text_[pos_ + 3])) {
        pos_ += 3;
        RowElement();
        return;
      }
    }
    bool end_tag = first == '/';
    std::size_t name_start = pos_ + (end_tag ? 1 : 0);
    std::size_t p = name_start;
    while (p < text_.size() && !EndsName(text_[p]) && text_[p] != '<') ++p;
    if (p >= text_.size()) {
      pos_ = p;
      return;
    }
    if (text_[p] == '<') {  // "<" inside a name: the tag is broken; look at the new one
      pos_ = p;
      return;
    }
    std::string_view name = LocalName(text_.substr(name_start, p - name_start));
    pos_ = p;
    if (end_tag) {
      if (in_inline_ && name == "is") PlaceInline();
      if (name == "rPh") phonetic_ = false;
      return;
    }
    if (name == "c") {
      CellElement();
    } else if (name == "v") {
      ValueElement();
    } else if (name == "row") {
      RowElement();
    } else if (name == "is" && (IsInlineStringCell() || cell_lost_)) {
      // Only inline strings hold one: where lost bytes took the cell's type, its text is kept.
      InlineStart();
    } else if (in_inline_ && name == "t") {
      InlineText();
    } else if (in_inline_ && name == "rPh") {
      if (!SkipTag()) phonetic_ = true;
    }
  }

  // Leaves the cursor after the ">" of the current tag; true when the tag ended in "/>".
  bool SkipTag() {
    while (pos_ < text_.size() && text_[pos_] != '>') {
      if (IsQuote(text_[pos_])) {
        char quote = text_[pos_];
        const void* close = std::memchr(text_.data() + pos_ + 1, quote, text_.size() - pos_ - 1);
        pos_ = close == nullptr
                   ? text_.size()
                   : static_cast<std::size_t>(static_cast<const char*>(close) - text_.data()) + 1;
      } else {
        ++pos_;
      }
    }
    bool self_closing = pos_ > 0 && pos_ < text_.size() && text_[pos_ - 1] == '/';
    if (pos_ < text_.size()) ++pos_;
    return self_closing;
  }

  // At `pos_` an attribute that ends in `letter` and is followed by =" or ='. Reads the quoted
  // value and leaves the cursor on the closing quote (or at the end of the text).
  bool QuotedAttribute(char letter, std::string_view& value) {
    if (At(pos_) != letter || At(pos_ + 1) != '=' || !IsQuote(At(pos_ + 2))) return false;
    char quote = text_[pos_ + 2];
    std::size_t begin = pos_ + 3;
    std::size_t end = begin;
    while (end < text_.size() && text_[end] != quote) ++end;
    value = text_.substr(std::min(begin, text_.size()), end - std::min(begin, text_.size()));
    pos_ = end;
    return true;
  }

  // Lost bytes (the marker of a part recovered past damage) in a tag, an attribute's value or
  // what lies between two tags: they may have held the end of this cell and the start of the
  // next, with its reference and type.
  // They may also have held whole cells, or the end of the row and the start of another.
  void NoteLostBytes(std::string_view bytes) {
    if (!HoldsLostBytes(bytes)) return;
    cell_lost_ = true;
    column_in_doubt_ = true;
    row_in_doubt_ = true;
  }

  void CellElement() {
    witness_.CellTag();
    in_inline_ = false;
    placed_in_cell_ = false;
    cell_ref_ = {};
    cell_type_ = {};
    shared_flag_ = false;
    cell_lost_ = false;
    cell_since_row_ = true;
    tag_checked_ = true;
    const std::size_t size = text_.size();
    for (;;) {
      // Only "r", "t", the tag's end (and lost bytes) mean anything here.
      if (marked_) {
        while (pos_ < size && text_[pos_] != '>' && text_[pos_] != 'r' && text_[pos_] != 't' &&
               text_[pos_] != '\xEF')
          ++pos_;
      } else {
        while (pos_ < size && text_[pos_] != '>' && text_[pos_] != 'r' && text_[pos_] != 't')
          ++pos_;
      }
      if (pos_ >= size || text_[pos_] == '>') break;
      std::string_view value;
      if (text_[pos_] == '\xEF') {
        NoteLostBytes(text_.substr(pos_, platform::kUnknownBytesMarker.size()));
      } else if (QuotedAttribute('r', value)) {
        cell_ref_ = value;
        if (marked_) NoteLostBytes(value);
      } else if (QuotedAttribute('t', value)) {
        cell_type_ = value;
        shared_flag_ = value == "s";
        if (marked_) NoteLostBytes(value);
      }
      if (pos_ < text_.size()) ++pos_;
    }
    if (pos_ < text_.size()) ++pos_;
    // A cell without a reference takes the next column of its row; one with a reference tells
    // where the next such cell goes, whether or not it holds a value.
    if (cell_ref_.empty()) {
      // Unless lost bytes since the last cell that told its column may have held cells.
      cell_column_ =
          column_in_doubt_ ? 0 : std::min(std::max(cursor_, next_column_), kMaxGridColumns + 1);
      next_column_ = cell_column_ + 1;
    } else {
      // The reference's column, worked out once for the value that follows.
      std::size_t letters = 0;
      while (letters < cell_ref_.size() && cell_ref_[letters] >= 'A' && cell_ref_[letters] <= 'Z')
        ++letters;
      const int column = ColumnOfTitle(cell_ref_.substr(0, letters));
      ref_letters_ = letters;
      ref_column_ = column;
      if (column > 0) next_column_ = column + 1;
      if (column_in_doubt_ && column > 0 && !HoldsLostBytes(cell_ref_)) column_in_doubt_ = false;
    }
    // Nearly every cell goes straight on to its value: taken here without a turn of the loop,
    // where the window still holds room for a whole tag, as the loop would make sure.
    if (pos_ < read_on_from_ && text_.size() - pos_ > 3 && text_[pos_] == '<' &&
        text_[pos_ + 1] == 'v' && text_[pos_ + 2] == '>') {
      pos_ += 2;
      ValueElement();
    }
  }

  void RowElement() {
    bool numbered = false;     // the tag gave its own number, whatever came before it
    column_in_doubt_ = false;  // its cells start again from the first column
    in_inline_ = false;
    placed_in_cell_ = false;
    cell_since_row_ = false;
    tag_checked_ = true;
    bool has_r = false;
    for (;;) {
      // Only "r", the tag's end (and lost bytes) mean anything here.
      if (marked_) {
        while (pos_ < text_.size() && text_[pos_] != '>' && text_[pos_] != 'r' &&
               text_[pos_] != '\xEF')
          ++pos_;
      } else {
        while (pos_ < text_.size() && text_[pos_] != '>' && text_[pos_] != 'r') ++pos_;
      }
      if (pos_ >= text_.size() || text_[pos_] == '>') break;
      std::string_view value;
      if (text_[pos_] == '\xEF') {
        NoteLostBytes(text_.substr(pos_, platform::kUnknownBytesMarker.size()));
      } else if (QuotedAttribute('r', value) && !value.empty()) {
        if (marked_) NoteLostBytes(value);
        // A row number cut off by the end of the text is no row number: taking "297" of a cut
        // "2974" would drop every row placed after row 297.
        if (pos_ >= text_.size()) break;
        has_r = true;
        cursor_ = 1;
        next_column_ = 1;
        std::int64_t number = 0;
        if (platform::ParseBoundedWhole(value, kMaxGridRows, number)) {
          SetRow(number);
          numbered = true;
        }
      }
      if (pos_ < text_.size()) ++pos_;
    }
    if (pos_ >= text_.size()) return;
    ++pos_;
    if (numbered) row_in_doubt_ = false;
    // After lost bytes, which may have held rows, a row that gives no number of its own is not
    // known to be the row after the previous one: only whole references place its cells.
    row_unknown_ = !numbered && row_in_doubt_;
    // A row without a number is the row after the previous one.
    if (!has_r) {
      cursor_ = 1;
      next_column_ = 1;
      if (!row_unknown_ && current_row_ < kMaxGridRows) SetRow(current_row_ + 1);
    }
    witness_.RowTag(numbered, current_row_);
  }

  bool IsInlineStringCell() {
    witness_.ValueUsed();
    return cell_type_ == "inlineStr";
  }

  // The first `quiet_rows_` reports were given by an earlier scan of the same part.
  void SetRow(std::int64_t number) {
    current_row_ = number;
    auto written = std::to_chars(row_digits_, row_digits_ + sizeof row_digits_, number);
    row_digits_size_ = static_cast<std::size_t>(written.ptr - row_digits_);
    if (listener_ != nullptr && rows_reported_++ >= quiet_rows_) listener_->RowReached(number);
  }

  // The text of an element from the cursor: character data with references replaced, and CDATA
  // sections as they stand, up to the first other tag (or the end). The cursor is left on the
  // "<" of that tag.
  void AppendElementText(std::string& out) {
    constexpr std::string_view kCDataOpen = "<![CDATA[";
    while (pos_ < text_.size()) {
      const void* lt = std::memchr(text_.data() + pos_, '<', text_.size() - pos_);
      std::size_t end = lt == nullptr
                            ? text_.size()
                            : static_cast<std::size_t>(static_cast<const char*>(lt) - text_.data());
      AppendDecodedXmlText(text_.substr(pos_, end - pos_), out);
      pos_ = end;
      if (!text_.substr(pos_).starts_with(kCDataOpen)) return;
      std::size_t begin = pos_ + kCDataOpen.size();
      std::size_t close = text_.find("]]>", begin);
      if (close == std::string_view::npos) close = text_.size();
      out.append(text_.substr(begin, close - begin));
      pos_ = std::min(close + 3, text_.size());
    }
  }

  // The value's text as it stands in the part when it holds no reference and no CDATA section
  // (nearly every value); otherwise decoded into `decoded`.
  std::string_view ElementText(std::string& decoded) {
    const std::size_t size = text_.size();
    std::size_t end = pos_;
    // In a part recovered past damage a '>' takes the slower path too: it may end the tail of a
    // lost tag.
    if (marked_) {
      while (end < size && text_[end] != '<' && text_[end] != '&' && text_[end] != '>') ++end;
    } else {
      while (end < size && text_[end] != '<' && text_[end] != '&') ++end;
    }
    if (end < size && text_[end] == '<' && At(end + 1) != '!') {
      const std::string_view plain = text_.substr(pos_, end - pos_);
      pos_ = end;
      return plain;
    }
    AppendElementText(decoded);
    if (marked_ && HoldsLostBytes(decoded)) {
      std::string kept;
      AppendWithoutLostTagTails(decoded, kept);
      decoded.swap(kept);
    }
    return decoded;
  }

  void ValueElement() {
    // A value inside a string whose text lost bytes belongs to a cell whose tag they held: the
    // string stands for this cell, and the value goes nowhere.
    if (in_inline_ && inline_lost_) PlaceInline();
    witness_.ValueUsed();
    tag_checked_ = true;
    std::string decoded;
    std::string_view text;
    if (text_[pos_] == '>') {
      ++pos_;
      text = ElementText(decoded);
    } else if (!SkipTag()) {  // a value tag with attributes still holds its value
      text = ElementText(decoded);
    }
    if (cell_lost_) {
      // Lost bytes in the cell's tag or before its value may have held its type or the start of
      // another cell: what stands is not known to be this cell's value. One after the cell's own
      // value, or before any cell of its row, belongs to a cell whose tag was lost: where it goes
      // is not known either.
      if (!placed_in_cell_ && cell_since_row_) Place(platform::kUnknownBytesMarker, false);
      // Its type is not known either: a value that may be a shared string's index is no value.
      std::int64_t index = 0;
      if (!SharedIndex(text, index)) Unplaced(text);
    } else if (shared_flag_) {
      std::int64_t index = 0;
      PlaceShared(SharedIndex(text, index) ? index : -1);
    } else {
      Place(text, false);
    }
    // Nearly every value ends its cell at once; the two end tags mean nothing here and are
    // stepped over without a turn of the loop.
    constexpr std::string_view kCellEnd = "</v></c>";
    if (text_.size() - pos_ >= kCellEnd.size() &&
        std::memcmp(text_.data() + pos_, kCellEnd.data(), kCellEnd.size()) == 0)
      pos_ += kCellEnd.size();
  }

  void InlineStart() {
    if (SkipTag()) {
      Place({}, true);
      return;
    }
    in_inline_ = true;
    phonetic_ = false;
    inline_lost_ = false;
    inline_text_.clear();
  }

  void InlineText() {
    const std::size_t attributes = pos_;
    if (SkipTag()) return;
    if (marked_) NoteLostBytes(text_.substr(attributes, pos_ - attributes));
    tag_checked_ = true;
    // A phonetic reading is read past, into a buffer kept for it, and left out.
    if (phonetic_) {
      phonetic_text_.clear();
      AppendElementText(phonetic_text_);
    } else {
      const std::size_t from = inline_text_.size();
      AppendElementText(inline_text_);
      // Lost bytes in the text are the string's own, as in a value: it is taken as it stands.
      // They may also have held its end and another cell's start, or another row's.
      if (marked_ && HoldsLostBytes(std::string_view(inline_text_).substr(from))) {
        inline_lost_ = true;
        row_in_doubt_ = true;
      }
    }
  }

  void PlaceInline() {
    in_inline_ = false;
    phonetic_ = false;
    if (cell_lost_) {
      // As for a value: lost bytes before the string may have held another cell's start.
      if (!placed_in_cell_ && cell_since_row_) Place(platform::kUnknownBytesMarker, false);
      std::string kept;
      AppendWithoutLostTagTails(inline_text_, kept);
      Unplaced(kept);
    } else if (marked_ && HoldsLostBytes(inline_text_)) {
      std::string kept;
      AppendWithoutLostTagTails(inline_text_, kept);
      Place(kept, false);
    } else {
      Place(inline_text_, false);
    }
    inline_text_.clear();
  }

  // Places a value in the current row, at the cell's column. `lasting`: the value outlives the
  // scan (a shared string).
  void Place(std::string_view value, bool lasting) {
    if (placed_in_cell_) return;
    const int column = TargetColumn();
    if (column == 0) {
      // After lost bytes, a value whose row or column they took has no place.
      if (marked_ && (row_in_doubt_ || column_in_doubt_)) Unplaced(value);
      return;
    }
    if (!sink_.Put(current_row_, column, value, lasting)) refused_ = true;
    cursor_ = column + 1;
    placed_in_cell_ = true;
  }

  // Places shared string `index` (-1: outside the table, an empty value).
  void PlaceShared(std::int64_t index) {
    const int column = TargetColumn();
    if (column == 0 || placed_in_cell_) return;
    if (!sink_.PutShared(current_row_, column, index)) refused_ = true;
    cursor_ = column + 1;
    placed_in_cell_ = true;
  }

  // A value of a part recovered past damage whose cell is not known: a sink that keeps such
  // values is given it, unless it holds lost bytes itself or is empty.
  void Unplaced(std::string_view value) {
    if constexpr (requires { sink_.Unplaced(value); }) {
      if (!value.empty() && !HoldsLostBytes(value)) sink_.Unplaced(value);
    }
  }

  // Whether a value names a string of the shared table, and which.
  bool SharedIndex(std::string_view value, std::int64_t& index) const {
    const std::size_t count = sink_.SharedCount();
    return count > 0 &&
           platform::ParseBoundedWhole(value, static_cast<std::int64_t>(count) - 1, index);
  }

  // The column the current cell's value goes to; 0 when it is dropped (no row yet, a reference
  // to another row or no column). Rows and cells out of order keep their values: the format
  // allows any order, and the grid puts them in place.
  int TargetColumn() {
    if (cell_ref_.empty()) {
      if (row_unknown_) return 0;
    } else if (!InCurrentRow(cell_ref_.substr(ref_letters_)) && !TakeRowOfReference()) {
      return 0;
    }
    std::int64_t row = current_row_;
    if (row <= 0) return 0;
    witness_.Aimed(row);
    const int column = cell_ref_.empty() ? cell_column_ : ref_column_;
    if (column < 1 || column > kMaxGridColumns) return 0;
    return column;
  }

  bool InCurrentRow(std::string_view digits) const {
    return digits == std::string_view(row_digits_, row_digits_size_);
  }

  // Where lost bytes since the row's own number may have held the end of that row and the start
  // of another, a whole reference tells the row its cell is in: the cell moves there, and the
  // cells after it follow. Elsewhere a reference to another row matches nothing.
  bool TakeRowOfReference() {
    if (!row_in_doubt_ || ref_column_ < 1 || HoldsLostBytes(cell_ref_)) return false;
    const std::string_view digits = cell_ref_.substr(ref_letters_);
    if (digits.empty() || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    std::int64_t number = 0;
    if (!platform::ParseBoundedWhole(digits, kMaxGridRows, number)) return false;
    SetRow(number);
    cursor_ = 1;
    row_unknown_ = false;
    row_in_doubt_ = false;
    return true;
  }

  std::string_view text_;
  SheetStream* stream_;
  std::size_t unit_room_;  // a streamed scan reads on when less is left before a tag
  std::size_t read_on_from_ = 0;
  std::size_t margin_from_ = 0;
  Sink& sink_;
  bool refused_ = false;
  IRowListener* listener_;
  std::size_t quiet_rows_;
  Witness witness_;
  std::size_t rows_reported_ = 0;
  std::size_t pos_ = 0;
  std::uint64_t stop_at_ = kNoStop;
  bool stopped_ = false;
  std::string kept_ref_;
  std::string kept_type_;

  std::int64_t current_row_ = 0;
  char row_digits_[24] = {};  // current_row_ in decimal, as references spell it
  std::size_t row_digits_size_ = 0;
  int cursor_ = 1;  // the column after the latest value placed in the row
  // A cell element holds one value: a second one in it (a value beside an inline string) is
  // dropped, the first one standing.
  bool placed_in_cell_ = false;
  int next_column_ = 1;  // column after the latest cell element of the row
  int cell_column_ = 1;  // column of the latest cell element that has no reference
  std::string_view cell_ref_;
  std::size_t ref_letters_ = 0;  // the column letters that begin cell_ref_
  int ref_column_ = 0;           // their column; 0 when they are no column title
  std::string_view cell_type_;
  bool shared_flag_ = false;
  bool cell_lost_ = false;        // lost bytes since the cell's tag began
  bool row_in_doubt_ = false;     // lost bytes since the last row tag that gave its number
  bool column_in_doubt_ = false;  // lost bytes since the last row tag or cell that told its column
  bool row_unknown_ = false;      // the current row's number is not known
  bool cell_since_row_ = false;   // a cell tag since the last row tag
  bool tag_checked_ = false;      // the tag just read was looked through for lost bytes
  bool marked_ = false;           // the marker of lost bytes means lost bytes here

  bool in_inline_ = false;
  bool phonetic_ = false;
  bool inline_lost_ = false;  // the inline string's text holds lost bytes
  std::string inline_text_;
  std::string phonetic_text_;
};

}  // namespace convert::cell_scan
