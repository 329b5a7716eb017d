// Shared libraries through dlopen/dlsym.
#include "platform/dynamic_library.h"

#include <dlfcn.h>

#include "platform/path.h"
#include "platform/system_info.h"

namespace platform {

DynamicLibrary::~DynamicLibrary() { Unload(); }

bool DynamicLibrary::Load(std::string_view file, std::string* error) {
  Unload();
  // A bare name is looked for beside the program (a build tree), in the folder the install puts
  // the programs' private libraries in, then in ../lib (where earlier installs put them), before
  // the system search: the binaries carry no run path, which would send the loader through those
  // folders for every system library.
  if (file.find(kPathDelimiter) == std::string_view::npos) {
    const std::string folder = NativeSystemInfo().ProgramFolder();
    const std::string_view installed = DOCSALV_PRIVATE_LIBRARY_FOLDER;
    std::string private_folder(installed.starts_with(kPathDelimiter) ? "" : folder);
    private_folder.append(installed);
    for (const std::string& candidate :
         {folder + std::string(file), JoinPath({private_folder, file}),
          JoinPath({folder, "..", "lib", file})}) {
      handle_ = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
      if (handle_ != nullptr) return true;
    }
  }
  handle_ = ::dlopen(std::string(file).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr && error != nullptr) {
    const char* text = ::dlerror();
    *error = text ? text : "";
  }
  return handle_ != nullptr;
}

bool DynamicLibrary::LoadFromSystem(std::string_view file) {
  Unload();
  handle_ = ::dlopen(std::string(file).c_str(), RTLD_NOW | RTLD_LOCAL);
  return handle_ != nullptr;
}

void* DynamicLibrary::Symbol(const char* name) const {
  return handle_ ? ::dlsym(handle_, name) : nullptr;
}

void DynamicLibrary::Unload() {
  if (handle_ != nullptr) ::dlclose(handle_);
  handle_ = nullptr;
}

}  // namespace platform
