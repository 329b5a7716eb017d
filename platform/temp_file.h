// Temporary files with names no other process can take, for the archive component's joined
// copy of a multi-disk archive.
#pragma once
#include <string>
#include <string_view>

namespace platform {

// The system's temporary folder ($TMPDIR, else /tmp), without a trailing delimiter.
std::string SystemTempFolder();

// Creates an empty file with a fresh name in `folder` that begins with `prefix`; its path goes
// to `path`. False when no file could be created.
bool CreateUniqueTempFile(std::string_view folder, std::string_view prefix, std::string& path);

}  // namespace platform
