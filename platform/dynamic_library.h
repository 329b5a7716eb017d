// Shared libraries loaded at run time and their entry points.
#pragma once
#include <string>
#include <string_view>

namespace platform {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();
  // A bare file name is looked for beside the program, then in the programs' private library
  // folder of the install, then in ../lib, then by the system's ordinary search.
  bool Load(std::string_view file, std::string* error = nullptr);
  // A library of the system, found by the system's search alone, as for a program linked
  // against it.
  bool LoadFromSystem(std::string_view file);
  bool IsLoaded() const { return handle_ != nullptr; }
  void* Symbol(const char* name) const;
  // Sets `entry` to the entry point `name`, typed as `entry` is; false when there is none.
  template <typename Function>
  bool Bind(Function*& entry, const char* name) const {
    entry = reinterpret_cast<Function*>(Symbol(name));
    return entry != nullptr;
  }
  void Unload();

 private:
  void* handle_ = nullptr;
};

}  // namespace platform
