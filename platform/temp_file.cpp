// Temporary files through mkstemp.
#include "platform/temp_file.h"

#include <stdlib.h>
#include <unistd.h>

#include "platform/path.h"
#include "platform/system_info.h"

namespace platform {

std::string SystemTempFolder() { return PosixSystemInfo().WindowsFolder().value_or("/tmp"); }

bool CreateUniqueTempFile(std::string_view folder, std::string_view prefix, std::string& path) {
  std::string pattern = IncludeTrailingDelimiter(folder) + std::string(prefix) + "XXXXXX";
  int fd = ::mkstemp(pattern.data());
  if (fd < 0) return false;
  ::close(fd);
  path = pattern;
  return true;
}

}  // namespace platform
