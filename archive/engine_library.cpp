// Loading the engine libraries: where they are looked up, the version rules, and the holds that
// keep a library loaded.
#include "archive/engine_library.h"

#include <cstdint>

#include "archive/archive_impl.h"
#include "archive/zip_error.h"
#include "platform/path.h"

namespace archive {

using VersionFn = std::int32_t (*)();

void EngineLibrary::Take(HoldReason reason, const std::string& load_path, bool for_operation) {
  if (!library_.IsLoaded()) {
    holds_ = 0;
    if (!library_.Load(load_path)) throw ZipError(kMsgLoadFailed, {file_name_});
    auto version_fn = reinterpret_cast<VersionFn>(library_.Symbol(version_entry_));
    version_ = version_fn != nullptr ? version_fn() : 0;
    if (version_ < kLowestVersion || version_ > kHighestVersion) {
      library_.Unload();
      version_ = 0;
      throw ZipError(kMsgLibraryTooOld, {file_name_});
    }
  }
  if (for_operation && version_ < operation_version_) {
    if (holds_ == 0) {
      library_.Unload();
      version_ = 0;
    }
    throw ZipError(kMsgLibraryTooOld, {file_name_});
  }
  holds_ |= reason;
}

void EngineLibrary::Release(HoldReason reason) {
  holds_ &= ~static_cast<unsigned>(reason);
  if (holds_ == 0) ReleaseAll();
}

void EngineLibrary::ReleaseAll() {
  holds_ = 0;
  version_ = 0;
  library_.Unload();
}

std::string TZipArchive::Impl::LibraryPath(std::string_view file_name) const {
  const std::string& folder = owner.LibraryDirectory;
  // Without a folder the library is looked for beside the program, then in the install's folder
  // for it, then by the system's search.
  if (folder.empty()) return std::string(file_name);
  std::string base =
      folder[0] == '.' ? platform::IncludeTrailingDelimiter(owner.ProgramDir) + folder : folder;
  return platform::IncludeTrailingDelimiter(base) + std::string(file_name);
}

void TZipArchive::Impl::LoadExplicit(EngineLibrary& library) {
  try {
    library.Take(kHoldExplicit, LibraryPath(library.FileName()), false);
  } catch (const ZipError& error) {
    ReportError(error);
  }
}

void TZipArchive::Load_Zip_Dll() { impl_->LoadExplicit(impl_->zip); }
void TZipArchive::Load_Unz_Dll() { impl_->LoadExplicit(impl_->unz); }
void TZipArchive::Unload_Zip_Dll() { impl_->zip.Release(kHoldExplicit); }
void TZipArchive::Unload_Unz_Dll() { impl_->unz.Release(kHoldExplicit); }
int TZipArchive::UnzVers() const { return impl_->unz.Version(); }
int TZipArchive::ZipVers() const { return impl_->zip.Version(); }

}  // namespace archive
