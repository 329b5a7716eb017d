// OutputWordText: the running text of a Word document's main part, one paragraph per line,
// between the marker lines.
#include <string>
#include <string_view>

#include "convert/convert_context.h"
#include "convert/text_output.h"
#include "platform/path.h"
#include "platform/text.h"

namespace convert {
namespace {

constexpr std::string_view kCentredIndent = "               ";  // 15 blanks
constexpr std::string_view kTabIndent = "        ";             // 8 blanks

}  // namespace

void WriteOpeningMarker(platform::IConsole& console) {
  console.Write(kTwoLineEnds);
  console.Write(kBeginMarker);
  console.Write(kLineEnd);
}

void WriteClosingMarker(platform::IConsole& console) {
  console.Write(kTwoLineEnds);
  console.Write(kEndMarker);
}

void WriteWordDocumentText(TXmlParser& scanner, platform::IConsole& console) {
  std::string_view indent;  // written before the next printed text
  bool at_start = true;     // no text printed yet
  bool text_since_paragraph = false;
  bool extra_blank_written = false;  // the one extra line of a run of empty paragraphs
  bool tab_seen = false;             // a tab tag met in the current paragraph

  scanner.StartScan();
  scanner.SetNormalize(false);
  while (scanner.Scan()) {
    if (scanner.CurTagLostBytes()) {
      // Lost bytes may have held a paragraph's end or a break: the runs on either side are kept
      // apart by the marker, never joined into words.
      console.Write(platform::kUnknownBytesMarker);
      at_start = false;
      text_since_paragraph = true;
      extra_blank_written = false;
    }
    switch (scanner.CurPartType()) {
      case XmlPart::kStartTag:
      case XmlPart::kEmptyElementTag: {
        const std::string_view name = scanner.CurName();
        if (name == "w:jc") {
          if (scanner.AttrValue("w:val") == "center") indent = kCentredIndent;
        } else if (name == "w:tab") {
          indent = kTabIndent;
          // Only the first tab of a paragraph breaks the line; later ones just indent.
          if (!tab_seen) console.Write(kLineEnd);
          tab_seen = true;
        } else if (name == "w:p") {
          if (at_start) {
            console.Write(kLineEnd);
          } else if (text_since_paragraph) {
            console.Write(kLineEnd);
            text_since_paragraph = false;
          } else if (!extra_blank_written) {
            console.Write(kTwoLineEnds);
            extra_blank_written = true;
          } else {
            console.Write(kLineEnd);
          }
          tab_seen = false;
        }
        break;
      }
      case XmlPart::kText:
      case XmlPart::kCData: {
        const std::string_view text = scanner.CurContent();
        // Text holding CR LF is the layout whitespace of a pretty-printed part, not content.
        if (scanner.CurName() == "w:t" && text.find("\r\n") == std::string_view::npos) {
          if (!indent.empty()) console.Write(indent);
          if (!text.empty()) console.Write(text);
          at_start = false;
          text_since_paragraph = true;
          extra_blank_written = false;
        } else if (scanner.LostBytesMarked() &&
                   text.find(platform::kUnknownBytesMarker) != std::string_view::npos) {
          // Lost bytes between runs, likewise.
          console.Write(platform::kUnknownBytesMarker);
          at_start = false;
          text_since_paragraph = true;
          extra_blank_written = false;
        }
        indent = {};
        break;
      }
      default:
        break;
    }
  }
}

void OutputWordText(ConvertContext& context) {
  if (!context.files.FolderExists(context.TargetDir)) {
    context.console.Write(kTargetDirMissingText);
    return;
  }
  context.TargetDir = platform::IncludeTrailingDelimiter(context.TargetDir);
  const std::string part = context.TargetDir + context.word_document_entry;
  if (!context.files.FileExists(part)) {
    context.console.Write(kXmlFileMissingText);
    return;
  }
  WriteOpeningMarker(context.console);
  // A part that cannot be read is an empty document: only the markers are written.
  context.XmlScanner.LoadFromFile(part);
  WriteWordDocumentText(context.XmlScanner, context.console);
  WriteClosingMarker(context.console);
}

}  // namespace convert
