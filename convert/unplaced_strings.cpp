// Finding the strings a workbook's surviving cells used, and writing the rest.
#include "convert/unplaced_strings.h"

#include <algorithm>
#include <vector>

#include "convert/cell_scanner.h"
#include "convert/csv_writer.h"
#include "convert/worksheet_buffer.h"
#include "convert/worksheet_scan.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace convert {
namespace {

// Takes nothing but the shared strings' indexes.
class UsedStringsSink {
 public:
  // Holds a reference, so the marks land in the caller's vector and add up over the parts scanned
  // one after another.
  explicit UsedStringsSink(std::vector<bool>& used) : used_(used) {}
  std::size_t SharedCount() const { return used_.size(); }
  bool PutShared(std::int64_t, int, std::int64_t index) {
    // An index that is negative or past the table marks nothing. The sign is tested first because
    // a negative value cast to unsigned would become a huge one.
    if (index >= 0 && static_cast<std::uint64_t>(index) < used_.size())
      used_[static_cast<std::size_t>(index)] = true;
    return true;
  }
  bool Put(std::int64_t, int, std::string_view, bool) { return true; }

 private:
  std::vector<bool>& used_;
};

}  // namespace

bool PartEndsWhole(const std::string& path) {
  platform::InputFile file;
  if (!file.Open(path)) return false;
  char head[2];
  // In UTF-16 the bytes of the closing tag would not match the single-byte search below, so such a
  // part is accepted unseen.
  if (file.ReadAt(0, head, sizeof head) == 2 &&
      platform::HasUtf16Mark(std::string_view(head, sizeof head)))
    return true;
  const std::uint64_t size = file.Size();
  // Only the last 512 bytes are read, or the whole file if shorter. An empty file gives an empty
  // tail and so counts as not whole.
  std::string tail(static_cast<std::size_t>(std::min<std::uint64_t>(size, 512)), '\0');
  const std::int64_t got = file.ReadAt(size - tail.size(), tail.data(), tail.size());
  if (got != static_cast<std::int64_t>(tail.size())) return false;
  // Rule: after the last tag only blanks (and the zero bytes of a padded copy) may follow, and
  // that tag closes the worksheet element, with or without a prefix.
  const std::size_t last = tail.find_last_not_of(std::string_view(" \t\r\n\0", 5));
  if (last == std::string::npos || tail[last] != '>') return false;
  const std::size_t open = tail.rfind('<', last);
  if (open == std::string::npos || open + 1 >= last || tail[open + 1] != '/') return false;
  // For "</x:worksheet >" open is 0 and last is 14, so the 12 characters "x:worksheet " remain;
  // the blank and then the prefix are cut off.
  std::string_view name = std::string_view(tail).substr(open + 2, last - open - 2);
  while (!name.empty() && cell_scan::IsBlank(name.back())) name.remove_suffix(1);
  if (const std::size_t colon = name.find(':'); colon != std::string_view::npos)
    name.remove_prefix(colon + 1);
  return name == "worksheet";
}

void MarkSharedStringsUsed(const std::string& path, std::vector<bool>& used) {
  SheetBuffer buffer;
  // A part that fails to load marks nothing, so strings used only there are written out as
  // unplaced.
  if (buffer.Load(path) != SheetLoadResult::kLoaded) return;
  const std::string_view text = buffer.Text();
  UsedStringsSink sink(used);
  cell_scan::CellScanner scan(text, nullptr, 0, sink, nullptr, 0);
  scan.Run(SheetDataStart(text));
}

void WriteUnplacedStrings(ConvertContext& context, const SharedStringTable& shared,
                          const std::vector<bool>& used) {
  // A string whose place in the table was lost filled no cell: the cells naming it read as the
  // marker of lost bytes, and its text is written here whatever its index.
  const std::size_t placed = shared.PlacesLostFrom();
  std::vector<std::string_view> texts;
  for (std::size_t k = 0; k < shared.size(); ++k) {
    const std::string_view text = shared.Text(k);
    if ((k < placed && used[k]) || text.empty()) continue;
    texts.push_back(text);
  }
  WriteColumnToCsv(context, std::string(kUnplacedStringsTitle), texts);
}

}  // namespace convert
