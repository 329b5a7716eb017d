// OutputSlideText: the text of every slide paragraph in slide order, between the marker lines,
// with the slides whose part is missing reported after them.
#include <cstddef>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "convert/convert_context.h"
#include "convert/part_order.h"
#include "convert/text_output.h"
#include "platform/path.h"
#include "platform/text.h"

namespace convert {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decks this long are printed by two threads, where the machine has a second core: a deck's time
// goes to opening and reading thousands of small files, a few system calls each, and a second
// thread pays for itself after a few dozen.
constexpr std::size_t kSecondThreadFrom = 64;

// Keeps the pieces written to it, to be written in the same pieces later.
class HeldConsole final : public platform::IConsole {
 public:
  void Write(std::string_view text) override { pieces_.emplace_back(text); }
  void Flush() override {}
  void WriteTo(platform::IConsole& console) const {
    for (const std::string& piece : pieces_) console.Write(piece);
  }

 private:
  std::vector<std::string> pieces_;
};

// Prints the slides from `first` up to `end`; the positions of the parts that could not be
// loaded are added to `unloaded`, for the caller to tell a missing part from an unreadable one.
void PrintSlides(TXmlParser& scanner, platform::IConsole& console,
                 const std::vector<std::string>& parts, std::size_t first, std::size_t end,
                 std::vector<std::size_t>& unloaded) {
  std::string pending;
  for (std::size_t position = first; position < end; ++position) {
    if (!scanner.LoadFromFile(parts[position])) {
      unloaded.push_back(position);
      continue;
    }
    WriteSlidePartText(scanner, console, pending);
  }
}

// The second half of a long deck, printed on a second thread into held pieces.
struct SecondHalf {
  SecondHalf(const std::vector<std::string>& parts, std::size_t first, bool lost_bytes_marked)
      : thread([this, &parts, first, lost_bytes_marked] {
          try {
            scanner.SetLostBytesMarked(lost_bytes_marked);
            PrintSlides(scanner, held, parts, first, parts.size(), unloaded);
          } catch (const std::bad_alloc&) {
            failed = true;  // the first thread prints these slides again itself
          }
        }) {}
  TXmlParser scanner;
  HeldConsole held;
  std::vector<std::size_t> unloaded;
  bool failed = false;  // read only after the join
  std::jthread thread;  // last: started once the members it uses are made
};

}  // namespace

void WriteSlidePartText(TXmlParser& scanner, platform::IConsole& console, std::string& pending) {
  pending.clear();
  scanner.StartScan();
  scanner.SetNormalize(false);
  // A line break between two runs keeps them apart: joined, their words would make one that the
  // slide does not hold. They stay on the paragraph's one line, a blank between them.
  bool after_break = false;
  while (scanner.Scan()) {
    // Lost bytes may have held a paragraph's end or a break: the marker keeps the runs on either
    // side apart.
    if (scanner.CurTagLostBytes()) pending.append(platform::kUnknownBytesMarker);
    switch (scanner.CurPartType()) {
      case XmlPart::kStartTag:
      case XmlPart::kEmptyElementTag:
        if (scanner.CurName() == "a:br") after_break = true;
        if (scanner.CurName() == "a:p") {
          after_break = false;
          if (pending.empty()) {
            console.Write(kLineEnd);
          } else {
            pending.append(kLineEnd);
            console.Write(pending);
            pending.clear();
          }
        }
        break;
      case XmlPart::kText:
      case XmlPart::kCData:
        if (scanner.CurName() == "a:t") {
          const std::string_view text = scanner.CurContent();
          if (after_break && !text.empty()) {
            if (!pending.empty() && !IsBlank(pending.back()) && !IsBlank(text.front()))
              pending.push_back(' ');
            after_break = false;
          }
          pending.append(text);
        } else if (scanner.LostBytesMarked() &&
                   scanner.CurContent().find(platform::kUnknownBytesMarker) !=
                       std::string_view::npos) {
          // Lost bytes between runs, likewise.
          pending.append(platform::kUnknownBytesMarker);
        }
        break;
      default:
        break;
    }
  }
  // The last paragraph has no paragraph tag after it to end its line.
  if (!pending.empty()) {
    pending.append(kLineEnd);
    console.Write(pending);
    pending.clear();
  }
}

void OutputSlideText(ConvertContext& context, std::vector<std::string>& SlideEntryList) {
  if (!context.files.FolderExists(context.TargetDir)) {
    context.console.Write(kTargetDirMissingText);
    return;
  }
  context.TargetDir = platform::IncludeTrailingDelimiter(context.TargetDir);
  if (SlideEntryList.empty()) return;
  OrderPartEntries(SlideEntryList);

  std::vector<std::string> parts;
  parts.reserve(SlideEntryList.size());
  for (const std::string& entry : SlideEntryList) parts.push_back(context.TargetDir + entry);
  std::size_t half = parts.size();
  std::optional<SecondHalf> second;
  if (parts.size() >= kSecondThreadFrom && std::thread::hardware_concurrency() >= 2) {
    try {
      second.emplace(parts, parts.size() / 2, context.XmlScanner.LostBytesMarked());
      half = parts.size() / 2;
    } catch (const std::system_error&) {
      second.reset();  // no thread to be had: this thread prints every slide
    }
  }

  WriteOpeningMarker(context.console);
  std::vector<std::size_t> unloaded;
  PrintSlides(context.XmlScanner, context.console, parts, 0, half, unloaded);
  if (second) {
    second->thread.join();
    if (second->failed) {
      PrintSlides(context.XmlScanner, context.console, parts, half, parts.size(), unloaded);
    } else {
      second->held.WriteTo(context.console);
      unloaded.insert(unloaded.end(), second->unloaded.begin(), second->unloaded.end());
    }
  }
  // Whether a part that could not be loaded is there at all is asked only then: a deck of
  // thousands of slides pays no look of its own per slide. One that is there but cannot be read
  // is an empty slide document: it prints nothing.
  std::string missing_report;
  for (const std::size_t position : unloaded) {
    const std::string& part = parts[position];
    if (context.files.FileExists(part)) continue;
    // The part's name comes from the archive: its control bytes are shown escaped.
    missing_report.append(kSlideMissingText).append(platform::ShownName(part)).append(kLineEnd);
  }
  WriteClosingMarker(context.console);
  if (!missing_report.empty()) context.console.Write(missing_report);
}

}  // namespace convert
