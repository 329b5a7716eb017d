// Minimal Office documents built in memory for tests and the sample: the zip parts a word
// processor, a presentation program or a spreadsheet program would write, reduced to what matters.
#pragma once
#include <string>
#include <vector>

#include "tests/support/zip_writer.h"

namespace test_support {

// A Word document whose body holds `body_xml` (paragraph elements).
std::vector<ZipEntrySpec> WordDocumentParts(const std::string& body_xml);
// A presentation with one slide part per text in `slide_xml` (slide1.xml, slide2.xml, ...).
std::vector<ZipEntrySpec> PresentationParts(const std::vector<std::string>& slide_xml);
// A workbook: sheet names, shared strings and one worksheet part per sheet.
std::vector<ZipEntrySpec> WorkbookParts(const std::vector<std::string>& sheet_names,
                                        const std::vector<std::string>& shared_strings,
                                        const std::vector<std::string>& sheet_xml);

// Wraps paragraph elements in a Word document part.
std::string WordDocumentXml(const std::string& body_xml);
// A paragraph of one run; centred when asked.
std::string WordParagraph(const std::string& text, bool centred = false);

}  // namespace test_support
