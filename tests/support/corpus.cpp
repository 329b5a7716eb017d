// The corpus folder, found one way for every test.
#include "tests/support/corpus.h"

#include <cstdlib>

namespace test_support {

std::filesystem::path CorpusFolder() {
  const char* from_environment = std::getenv("DOCSALV_CORPUS");
  if (from_environment != nullptr && *from_environment != '\0')
    return std::filesystem::path(from_environment);
  return std::filesystem::path(DOCSALV_SOURCE_DIR) / ".." / "shared" / "corpus";
}

}  // namespace test_support
