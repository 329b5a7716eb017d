// One engine library (the unzip or the zip engine) and the holds on it: it is loaded when the
// first hold is taken and unloaded when the last is released.
#pragma once
#include <string>

#include "platform/dynamic_library.h"

namespace archive {

enum HoldReason : unsigned { kHoldExplicit = 1, kHoldExtraction = 2, kHoldCall = 4 };

inline constexpr int kLowestVersion = 153;
inline constexpr int kHighestVersion = 300;

class EngineLibrary {
 public:
  // `file_name` is the library's real file name ("libunzengine.so"); `version_entry` the name of
  // its version entry point; `operation_version` the least version an operation needs.
  EngineLibrary(std::string file_name, const char* version_entry, int operation_version)
      : file_name_(std::move(file_name)),
        version_entry_(version_entry),
        operation_version_(operation_version) {}

  // Takes a hold, loading the library from `load_path` when it is not loaded. With
  // `for_operation` the library must also reach the operation version. Throws ZipError 10650
  // when it cannot be loaded and 10651 when it is too old or lacks its entry points.
  void Take(HoldReason reason, const std::string& load_path, bool for_operation);
  void Release(HoldReason reason);
  void ReleaseAll();

  bool IsLoaded() const { return library_.IsLoaded(); }
  int Version() const { return library_.IsLoaded() ? version_ : 0; }
  unsigned Holds() const { return holds_; }
  void* Symbol(const char* name) const { return library_.Symbol(name); }
  const std::string& FileName() const { return file_name_; }

 private:
  std::string file_name_;
  const char* version_entry_;
  int operation_version_;
  platform::DynamicLibrary library_;
  unsigned holds_ = 0;
  int version_ = 0;
};

}  // namespace archive
