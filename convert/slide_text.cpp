// OutputSlideText: the text of every slide paragraph in slide order, between the marker lines,
// with the slides whose part is missing reported after them.
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"
#include "convert/part_order.h"
#include "convert/text_output.h"
#include "platform/path.h"
#include "platform/text.h"

namespace convert {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void WriteSlidePartText(TXmlParser& scanner, platform::IConsole& console, std::string& pending) {
  pending.clear();
  scanner.StartScan();
  scanner.SetNormalize(false);
  // A line break between two runs keeps them apart: joined, their words would make one that the
  // slide does not hold. They stay on the paragraph's one line, a blank between them.
  bool after_break = false;
  while (scanner.Scan()) {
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

  WriteOpeningMarker(context.console);
  std::string missing_report;
  std::string pending;
  for (const std::string& entry : SlideEntryList) {
    const std::string part = context.TargetDir + entry;
    // Asked only when the part cannot be loaded: a deck of thousands of slides pays no look of
    // its own per slide.
    if (!context.XmlScanner.LoadFromFile(part) && !context.files.FileExists(part)) {
      // The part's name comes from the archive: its control bytes are shown escaped.
      missing_report.append(kSlideMissingText).append(platform::ShownName(part)).append(kLineEnd);
      continue;
    }
    // A part that cannot be read is an empty slide document: it prints nothing.
    WriteSlidePartText(context.XmlScanner, context.console, pending);
  }
  WriteClosingMarker(context.console);
  if (!missing_report.empty()) context.console.Write(missing_report);
}

}  // namespace convert
