// Every document of the shared corpus goes through the engine: no entry skipped, nothing outside
// the target folder. Faults of the documents themselves (some are made odd on purpose) are
// listed in the test log. Skips when the corpus is absent.
#include "tests/support/corpus.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"

namespace engine_test {
namespace {

namespace fs = std::filesystem;

bool StartsWithZipSignature(const std::string& bytes) { return bytes.rfind("PK\x03\x04", 0) == 0; }

TEST(EngineCorpus, EveryDocumentExtractsWithoutFaults) {
  const fs::path corpus = test_support::CorpusFolder();
  if (!fs::is_directory(corpus)) GTEST_SKIP() << "shared corpus not present at " << corpus;
  int documents = 0;
  for (const auto& item : fs::recursive_directory_iterator(corpus)) {
    if (!item.is_regular_file()) continue;
    const std::string ext = item.path().extension().string();
    if (ext != ".docx" && ext != ".xlsx" && ext != ".pptx" && ext != ".xlsm") continue;
    const std::string bytes = test_support::ReadFileBytes(item.path().string());
    EngineHarness h;
    const int32_t extracted = h.Run(bytes);
    ++documents;
    if (!StartsWithZipSignature(bytes)) {
      // Not a zip at all (an encrypted document is a compound file): said so, nothing written.
      EXPECT_EQ(extracted, 0) << item.path();
      EXPECT_TRUE(test_support::ListTree(h.base_dir).empty()) << item.path();
      continue;
    }
    EXPECT_GT(extracted, 0) << item.path();
    EXPECT_EQ(static_cast<std::size_t>(extracted), h.Of(kUnzActionNewFile).size()) << item.path();
    for (const Recorded& s : h.Of(kUnzActionSkipped))
      ADD_FAILURE() << item.path() << ": skipped " << s.text;
    for (const Recorded& m : h.Messages(true))
      std::cout << item.path().filename().string() << ": " << m.text << "\n";
    // Only the archive itself beside the target folder.
    std::size_t outside = 0;
    for (const auto& [path, data] : test_support::ListTree(h.folder.path())) {
      if (path.rfind("out/", 0) != 0) ++outside;
    }
    EXPECT_EQ(outside, 1u) << item.path();
  }
  EXPECT_GT(documents, 0);
}

}  // namespace
}  // namespace engine_test
