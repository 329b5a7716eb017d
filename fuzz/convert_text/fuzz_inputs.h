// What the convert_text fuzz targets share: a console that only counts, and the run of each
// converter over one input, also replayed by the unit test of saved inputs.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

#include "convert/text_output.h"
#include "convert/xml_parser.h"
#include "platform/console.h"

namespace fuzz_inputs {

class CountingConsole final : public platform::IConsole {
 public:
  void Write(std::string_view text) override { bytes += text.size(); }
  void Flush() override {}
  std::size_t bytes = 0;
};

// Scans the input to its end, reading every attribute of every tag both ways.
inline std::size_t ScanAll(std::string_view input) {
  convert::TXmlParser scanner;
  scanner.LoadFromBuffer(input);
  std::size_t total = 0;
  for (bool normalize : {false, true}) {
    scanner.StartScan();
    scanner.SetNormalize(normalize);
    while (scanner.Scan()) {
      total += scanner.CurName().size() + scanner.CurContent().size();
      (void)scanner.AttrValue("w:val");
      for (const convert::TNameValuePair& pair : scanner.CurAttr())
        total += scanner.AttrValue(pair.Name).size() + pair.Value.size();
    }
  }
  return total;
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
