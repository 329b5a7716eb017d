// Text crossing the Win32 boundary: the program keeps UTF-8, the system's "W" calls take UTF-16.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// UTF-8 to UTF-16. Bytes that are not UTF-8 become U+FFFD.
std::wstring Wide(std::string_view text);
// UTF-16 to UTF-8. Unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view text);

}  // namespace platform
