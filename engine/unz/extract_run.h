// One run of the engine: read the directory, select the entries, decode and write each one, and
// report through the callbacks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unz/byte_source.h"
#include "engine/unz/reporter.h"

namespace unz {

struct RunSettings {
  std::string archive_name;        // for messages
  std::vector<std::string> specs;  // empty = every entry
  std::string base_dir;            // empty = the current folder
  std::string password;
  std::int32_t password_request_count = 0;
  bool test = false;         // decode and check, write nothing
  bool directories = false;  // keep the stored folder names
  bool overwrite = false;
};

// Returns the number of entries extracted (or tested).
std::int32_t RunExtraction(const ByteSource& source, const RunSettings& settings,
                           Reporter& reporter);

// The fuzz target's door: a test run over an archive held in memory.
std::int32_t TestArchiveInMemory(std::string_view bytes, const RunSettings& settings,
                                 Reporter& reporter);

}  // namespace unz
