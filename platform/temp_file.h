// The system's temporary folder, where a run keeps files it needs only while it works.
#pragma once
#include <string>

namespace platform {

// The system's temporary folder ($TMPDIR, else /tmp), without a trailing delimiter.
std::string SystemTempFolder();

}  // namespace platform
