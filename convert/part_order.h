// The order in which the converters take the slide and worksheet parts, one rule for both.
#pragma once
#include <string>
#include <vector>

namespace convert {

// Entries whose file name is 10 characters long (slide1.xml to slide9.xml, sheet1.xml to
// sheet9.xml) first, then the others; each group by the whole entry, letter case ignored.
// Characters, not bytes, are counted, so a name of ten characters in any script is short.
void OrderPartEntries(std::vector<std::string>& entries);

}  // namespace convert
