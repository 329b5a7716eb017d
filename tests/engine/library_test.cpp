// The built shared libraries: entry points found by name, versions in the accepted range, and
// the zip engine's answer that adding to archives is not available.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/include/unzengine.h"
#include "platform/dynamic_library.h"
#include "tests/support/temp_folder.h"
#include "tests/support/zip_writer.h"

namespace {

// Loads each built engine at run time, looks its functions up by name and calls them through casts
// to the types in unzengine.h. Both tests receive the engine's reports through one callback: the
// engine hands params.caller back in each record, and the callback appends a copy to the vector it
// points to. So caller must point to a std::vector<UnzCallbackRecord> that outlives the exec call,
// since the cast checks nothing.
int Record(UnzCallbackRecord* record) {
  static_cast<std::vector<UnzCallbackRecord>*>(record->caller)->push_back(*record);
  return 0;
}

TEST(EngineLibraries, UnzipEngineExportsItsEntryPoints) {
  platform::DynamicLibrary lib;
  std::string error;
  ASSERT_TRUE(lib.Load(DOCSALV_BIN_DIR "/libunzengine.so", &error)) << error;
  auto version = reinterpret_cast<GetUnzEngineVersionFn>(lib.Symbol("GetUnzEngineVersion"));
  auto priv = reinterpret_cast<GetUnzEnginePrivVersionFn>(lib.Symbol("GetUnzEnginePrivVersion"));
  auto exec = reinterpret_cast<UnzEngineExecFn>(lib.Symbol("UnzEngineExec"));
  // These stop the test on a missing symbol, because the lines below call through the pointers.
  ASSERT_NE(version, nullptr);
  ASSERT_NE(priv, nullptr);
  ASSERT_NE(exec, nullptr);
  EXPECT_GE(version(), 172);
  EXPECT_LE(version(), 300);
  EXPECT_EQ(version(), UNZENGINE_VERSION);
  // Internal code stays hidden.
  EXPECT_EQ(lib.Symbol("_ZN3unz10EngineExecEP13UnzExecParams"), nullptr);

  test_support::TempFolder folder;
  test_support::ZipEntrySpec entry;
  entry.name = "x.txt";
  entry.data = "through the library";
  test_support::WriteFileBytes(folder.Sub("a.zip"), test_support::ZipBytes({entry}));
  // The parameters hold only c_str() pointers, so both strings need names that live until exec
  // returns.
  const std::string archive = folder.Sub("a.zip");
  const std::string base = folder.str();
  std::vector<UnzCallbackRecord> records;
  UnzExecParams params{};
  params.caller = &records;
  params.callback = &Record;
  params.zip_file_name = archive.c_str();
  params.extract_base_dir = base.c_str();
  params.overwrite = -1;
  params.seven = 7;
  // The result counts extracted entries: the archive holds one, so 1.
  EXPECT_EQ(exec(&params), 1);
  EXPECT_EQ(test_support::ReadFileBytes(folder.Sub("x.txt")), "through the library");
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.back().action_code, kUnzActionEndOfBatch);
  // Null parameters give -1, which can't be mistaken for a count of 0.
  EXPECT_EQ(exec(nullptr), -1);
}

TEST(EngineLibraries, ZipEngineSaysAddingIsNotAvailable) {
  platform::DynamicLibrary lib;
  std::string error;
  ASSERT_TRUE(lib.Load(DOCSALV_BIN_DIR "/libzipengine.so", &error)) << error;
  auto version = reinterpret_cast<GetZipEngineVersionFn>(lib.Symbol("GetZipEngineVersion"));
  auto exec = reinterpret_cast<ZipEngineExecFn>(lib.Symbol("ZipEngineExec"));
  ASSERT_NE(version, nullptr);
  ASSERT_NE(exec, nullptr);
  EXPECT_GE(version(), 173);
  EXPECT_LE(version(), 300);
  std::vector<UnzCallbackRecord> records;
  ZipExecParams params{};
  params.caller = &records;
  params.callback = &Record;
  // Nothing is added, so the count is 0, and the reason arrives as a single message record.
  EXPECT_EQ(exec(&params), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].action_code, kUnzActionMessage);
  EXPECT_GT(records[0].error_code, 0);
  EXPECT_NE(records[0].is_operation_zip, 0);
  EXPECT_NE(std::string(records[0].text).find("not available"), std::string::npos);
}

}  // namespace
