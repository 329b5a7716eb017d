// A long shared-string part read in two halves at once: the later half on a second thread, from
// the first string tag it finds past the middle. The earlier half takes the later half's strings
// over only where its own scan meets that same tag between strings, reading bytes as they stand;
// otherwise it simply goes on. Either way the table is that of one scan.
#pragma once
#include <cstdint>
#include <string>

#include "convert/shared_string_table.h"
#include "convert/xml_parser.h"

namespace convert {

// Appends the strings of the part at `path`, loaded in `scanner` and its scan started; in two
// halves from `split_from` bytes on, where the machine has a second core. True when the later
// half's strings were taken over.
bool ReadSharedStringsInHalves(TXmlParser& scanner, const std::string& path,
                               SharedStringTable& table, std::uint64_t split_from);

}  // namespace convert
