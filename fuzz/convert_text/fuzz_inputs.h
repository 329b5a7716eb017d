// What the convert_text fuzz targets share: a console that only counts, and the run of each
// converter over one input, also replayed by the unit test of saved inputs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "convert/text_output.h"
#include "convert/xml_parser.h"
#include "fuzz/fuzz_check.h"
#include "platform/console.h"
#include "platform/file_io.h"
#include "platform/pending_file.h"
#include "platform/temp_file.h"
#include "platform/text.h"

namespace fuzz_inputs {

class CountingConsole final : public platform::IConsole {
 public:
  void Write(std::string_view text) override { bytes += text.size(); }
  void Flush() override {}
  std::size_t bytes = 0;
};

// Scans the input to its end, reading every attribute of every tag both ways, and checks what
// every part promises: a known kind, progress at every step, tag names without delimiters, and
// no empty text part.
inline std::size_t ScanAll(std::string_view input) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(input);
  std::size_t total = 0;
  for (bool normalize : {false, true}) {
    scanner.StartScan();
    scanner.SetNormalize(normalize);
    std::size_t steps = 0;
    while (scanner.Scan()) {
      FUZZ_REQUIRE(++steps <= input.size());
      const convert::XmlPart kind = scanner.CurPartType();
      FUZZ_REQUIRE(kind >= convert::XmlPart::kDeclaration && kind <= convert::XmlPart::kCData);
      if (kind == convert::XmlPart::kStartTag || kind == convert::XmlPart::kEmptyElementTag ||
          kind == convert::XmlPart::kEndTag) {
        FUZZ_REQUIRE(scanner.CurName().find_first_of(std::string_view(" \t\r\n/<>\0", 8)) ==
                     std::string_view::npos);
      }
      if (kind == convert::XmlPart::kText) FUZZ_REQUIRE(!scanner.CurContent().empty());
      total += scanner.CurName().size() + scanner.CurContent().size();
      (void)scanner.AttrValue("w:val");
      for (const convert::TNameValuePair& pair : scanner.CurAttr())
        total += scanner.AttrValue(pair.Name).size() + pair.Value.size();
    }
  }
  return total;
}

// Every part of a scan as one text: kind, name, content and attributes.
inline std::string Trace(convert::TXmlParser& scanner) {
  std::string trace;
  scanner.StartScan();
  scanner.SetNormalize(false);
  while (scanner.Scan()) {
    trace += static_cast<char>('0' + static_cast<int>(scanner.CurPartType()));
    trace.append(scanner.CurName()).push_back('\x01');
    trace.append(scanner.CurContent()).push_back('\x02');
    for (const convert::TNameValuePair& pair : scanner.CurAttr())
      trace.append(pair.Name).append("=").append(pair.Value).push_back('\x03');
  }
  return trace;
}

// The scanner reads a file a stretch at a time through a window that moves and grows: with a
// tiny stretch, the parts must be those of the document held whole.
inline void CompareStreamedScan(std::string_view input) {
  platform::PendingFile out;  // a temporary file, never given a name: removed at the end
  if (out.Create(platform::SystemTempFolder(), ".xml") && out.Write(input) && out.Close()) {
    // A file behind a UTF-16 mark is read as UTF-8: the same text held whole is that UTF-8.
    const std::string transcoded =
        platform::HasUtf16Mark(input) ? platform::Utf16ToUtf8(input) : std::string(input);
    convert::TXmlParser whole(transcoded.size() + 1);
    whole.LoadFromBuffer(transcoded);
    convert::TXmlParser streamed(1 + input.size() % 7);
    FUZZ_REQUIRE(streamed.LoadFromFile(out.Path()));
    FUZZ_REQUIRE(Trace(streamed) == Trace(whole));
  }
}

inline std::size_t WordText(std::string_view input) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(input);
  CountingConsole console;
  convert::WriteWordDocumentText(scanner, console);
  return console.bytes;
}

inline std::size_t SlideText(std::string_view input) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(input);
  CountingConsole console;
  std::string pending;
  convert::WriteSlidePartText(scanner, console, pending);
  return console.bytes;
}

}  // namespace fuzz_inputs
