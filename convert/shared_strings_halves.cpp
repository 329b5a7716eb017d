#include "convert/shared_strings_halves.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <new>
#include <optional>
#include <system_error>
#include <thread>

#include "convert/workbook_tables.h"
#include "convert/worksheet_split_scan.h"
#include "convert/worksheet_text.h"

namespace convert {
namespace {

constexpr std::uint64_t kNoStart = std::numeric_limits<std::uint64_t>::max();

bool IsStringTag(const TXmlParser& scanner) {
  const XmlPart part = scanner.CurPartType();
  return (part == XmlPart::kStartTag || part == XmlPart::kEmptyElementTag) &&
         LocalName(scanner.CurName()) == "si";
}

// The later half: its own scanner, from `from` on, into a table of its own.
class LaterHalf {
 public:
  // Throws std::system_error when no thread can be had.
  LaterHalf(const std::string& path, std::uint64_t from, std::uint64_t size, bool lost_bytes_marked)
      : thread_([this, path, from, size, lost_bytes_marked] {
          Run(path, from, size, lost_bytes_marked);
        }) {}
  ~LaterHalf() { abandoned_ = true; }
  LaterHalf(const LaterHalf&) = delete;
  LaterHalf& operator=(const LaterHalf&) = delete;

  // Where the later half starts (the offset of its first string tag); kNoStart when it found
  // none, or began in a part that translates its bytes.
  std::uint64_t Start() {
    std::unique_lock lock(mutex_);
    located_.wait(lock, [this] { return start_known_; });
    return start_;
  }
  // Waits until all its strings are read; false when the read failed (memory ran out).
  bool Finished() {
    thread_.join();
    return !failed_;
  }
  SharedStringTable& Strings() { return table_; }
  void Abandon() { abandoned_ = true; }

 private:
  void Run(const std::string& path, std::uint64_t from, std::uint64_t size,
           bool lost_bytes_marked) {
    try {
      Read(path, from, size, lost_bytes_marked);
    } catch (const std::bad_alloc&) {
      // The first half reads on alone.
      failed_ = true;
      Publish(kNoStart);
    }
  }

  void Publish(std::uint64_t start) {
    {
      std::lock_guard lock(mutex_);
      if (start_known_) return;
      start_ = start;
      start_known_ = true;
    }
    located_.notify_all();
  }

  void Read(const std::string& path, std::uint64_t from, std::uint64_t size,
            bool lost_bytes_marked) {
    TXmlParser scanner;
    scanner.SetLostBytesMarked(lost_bytes_marked);
    std::uint64_t start = kNoStart;
    if (scanner.LoadFromFile(path, from)) {
      scanner.StartScan();
      scanner.SetNormalize(false);
      while (!abandoned_ && scanner.Scan()) {
        if (IsStringTag(scanner)) {
          if (scanner.DeliversBytesAsStored()) start = scanner.CurPartOffset();
          break;
        }
      }
    }
    Publish(start);
    if (start == kNoStart) return;
    // A string's element takes 17 bytes or more, "<si><t>x</t></si>": room for as many as the
    // half can hold, taken as address space and filled as the strings come.
    const std::size_t bytes = static_cast<std::size_t>(size - from);
    table_.Reserve(
        std::min(bytes / 16, static_cast<std::size_t>(SharedStringReader::kMaxReservedStrings)),
        bytes);
    SharedStringReader reader(table_, 0);
    reader.Take(scanner);
    while (!abandoned_.load(std::memory_order_relaxed) && scanner.Scan()) reader.Take(scanner);
  }

  std::mutex mutex_;
  std::condition_variable located_;
  bool start_known_ = false;
  std::uint64_t start_ = kNoStart;
  std::atomic<bool> abandoned_{false};
  bool failed_ = false;  // read by the first half only after the join
  SharedStringTable table_;
  std::jthread thread_;  // last: started once the members it uses are made, joined first
};

}  // namespace

bool ReadSharedStringsInHalves(TXmlParser& scanner, const std::string& path,
                               SharedStringTable& table, std::uint64_t split_from) {
  const std::uint64_t size = scanner.DocumentSize();
  const std::uint64_t middle = size / 2;
  std::optional<LaterHalf> later;
  if (WorthSplitting(size, split_from)) {
    try {
      later.emplace(path, middle, size, scanner.LostBytesMarked());
    } catch (const std::system_error&) {
      // No thread to be had: one scan reads it all.
    }
  }
  SharedStringReader reader(table, size);
  std::uint64_t start = kNoStart;
  while (scanner.Scan()) {
    if (later && scanner.CurPartOffset() >= middle) {
      if (start == kNoStart) start = later->Start();
      const std::uint64_t offset = scanner.CurPartOffset();
      if (start != kNoStart && offset < start) {
        reader.Take(scanner);
        continue;
      }
      // The later half read on from here as this scan would: its strings are this scan's.
      if (offset == start && IsStringTag(scanner) && reader.BetweenStrings() &&
          scanner.DeliversBytesAsStored() && later->Finished()) {
        table.TakeStringsOf(std::move(later->Strings()));
        return true;
      }
      later->Abandon();
      later.reset();
    }
    reader.Take(scanner);
  }
  // Text of a string the part broke off in is not taken: only ended strings count.
  return false;
}

}  // namespace convert
