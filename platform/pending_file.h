// A file that takes its name only once it is complete. It is written under a hidden temporary
// name in the folder of its real name and renamed over that name at the end; where nothing stands
// at the name yet, it may be created there at once (exclusively, so it is always a new file) and
// is removed again if it cannot be completed. Either way a failed or interrupted write never
// leaves a cut file under the name, the file that stood there (and every hard link to it) keeps
// its content until the new one replaces it in one step, and a FIFO or device at the name is
// never opened.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/safe_output.h"
#include "platform/termination.h"

namespace platform {

class PendingFile {
 public:
  enum class AtName { kCreated, kTaken, kFailed };

  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Abandon(); }

  // Creates an empty file under a fresh name ending in `suffix` in the folder at `folder` (the
  // folder itself is the caller's choice: a link there is followed). False with `error` set.
  bool Create(std::string_view folder, std::string_view suffix, int* error = nullptr);
  // The same in a folder the caller keeps open until this file is committed or abandoned.
  bool CreateIn(const Descriptor& folder, std::string_view suffix, int* error = nullptr);
  // Creates the file under `name` itself in a folder the caller keeps open, when nothing stands
  // there: kTaken when something does (the caller looks at what, and calls CreateIn to replace
  // it), kFailed with `error` set when the file cannot be made.
  AtName CreateAtFreeName(const Descriptor& folder, std::string_view name, int* error = nullptr);

  bool IsOpen() const { return file_.valid(); }
  // Writes everything; after a failure nothing more is written and `error()` tells why.
  bool Write(const void* data, std::size_t count);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Empties the file, so that writing starts again from its beginning.
  bool StartOver();
  // Writes the whole content of `other` (closed or open) after what was written.
  bool AppendContentsOf(const PendingFile& other);
  // Closes the file, keeping it under its present name; false when a write or the close failed.
  bool Close();
  // Closes the file and gives it `final_name` in the same folder, replacing what stood there
  // (a link is replaced, never followed); a file made at its free name keeps it. On failure the
  // file is removed.
  bool Commit(std::string_view final_name);
  // Removes the file. Harmless when there is none.
  void Abandon();

  // What stands at `name` in this file's folder, links not followed.
  ChildKind KindOf(std::string_view name) const;
  // The system error number of the first failure; 0 while none.
  int error() const { return error_; }
  const Descriptor& file() const { return file_; }
  // The file's path, for messages and tests; empty when there is none.
  std::string Path() const;

 private:
  // Creates `name` exclusively in the folder and lists it for removal on termination; false
  // with `error_` set.
  bool Make(const std::string& name);
  // Renames the file to `target`, replacing what stands there; false with `error_` set, the
  // file kept under its own name and what stood at `target` left there.
  bool TakeName(const std::string& target);
  bool Fail(int error);

  Descriptor owned_folder_;  // when opened here from a path
  int folder_fd_ = -1;       // the folder the file is in: owned_folder_, or the caller's
  std::string folder_path_;  // as given; empty when created in an open folder
  std::string name_;         // the file's name; empty when there is no file
  bool at_final_name_ = false;
  Descriptor file_;
  TerminationCleanup cleanup_;
  int error_ = 0;
};

}  // namespace platform
