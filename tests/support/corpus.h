// Where the real documents of the shared corpus are: $DOCSALV_CORPUS when set, else the corpus
// folder beside the source tree. Tests that use it skip when it is absent.
#pragma once
#include <filesystem>

namespace test_support {

std::filesystem::path CorpusFolder();

}  // namespace test_support
