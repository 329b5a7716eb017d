// The document-text writers behind OutputWordText and OutputSlideText, taking an already loaded
// scanner, so that tests and fuzzers can drive them without files.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "convert/xml_parser.h"
#include "platform/console.h"

namespace convert {

// The texts the two writers print, exactly.
inline constexpr std::string_view kTargetDirMissingText =
    "Err: Failing to extract text from xml file. Target directory not exist.\r\n";
inline constexpr std::string_view kXmlFileMissingText =
    "Err: Failing to extract text from xml file. Xml file not found.\r\n";
inline constexpr std::string_view kSlideMissingText =
    "Err: Failing to extract text. File not found. filename: ";  // + path + line end
inline constexpr std::string_view kLineEnd = "\r\n";
inline constexpr std::string_view kTwoLineEnds = "\r\n\r\n";
inline constexpr std::string_view kBeginMarker = "<Txt_Content_BEGIN\r\n";
inline constexpr std::string_view kEndMarker = "/Txt_Content_END>\r\n";

// The opening marker group and the closing one, each written as three or two pieces.
void WriteOpeningMarker(platform::IConsole& console);
void WriteClosingMarker(platform::IConsole& console);

// Restarts the scan of the loaded Word part and writes its paragraphs (no marker lines).
void WriteWordDocumentText(TXmlParser& scanner, platform::IConsole& console);

// Restarts the scan of one loaded slide part and writes its paragraphs. `pending` is the
// paragraph text buffer, passed in so that its storage is reused from slide to slide.
void WriteSlidePartText(TXmlParser& scanner, platform::IConsole& console, std::string& pending);

}  // namespace convert
