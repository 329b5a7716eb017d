// A file written under a hidden temporary name in the folder of its real name, and given that
// name only once it is complete. A failed or interrupted write never leaves a cut file under the
// real name; the file that stood there (and every hard link to it) keeps its content until the
// new one replaces the name in one step; a FIFO or device at the name is never opened.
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
  PendingFile() = default;
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;
  ~PendingFile() { Abandon(); }

  // Creates an empty file under a fresh name ending in `suffix` in the folder at `folder` (the
  // folder itself is the caller's choice: a link there is followed). False with `error` set.
  bool Create(std::string_view folder, std::string_view suffix, int* error = nullptr);
  // The same in a folder already open.
  bool CreateIn(const Descriptor& folder, std::string_view suffix, int* error = nullptr);

  bool IsOpen() const { return file_.valid(); }
  // Writes everything; after a failure nothing more is written and `error()` tells why.
  bool Write(const void* data, std::size_t count);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Writes the whole content of `other` (closed or open) after what was written.
  bool AppendContentsOf(const PendingFile& other);
  // Closes the file, keeping it under its temporary name; false when a write or the close
  // failed.
  bool Close();
  // Closes the file and gives it `final_name` in the same folder, replacing what stood there
  // (a link is replaced, never followed). On failure the temporary file is removed.
  bool Commit(std::string_view final_name);
  // Removes the temporary file. Harmless when there is none.
  void Abandon();

  // What stands at `name` in this file's folder, links not followed.
  ChildKind KindOf(std::string_view name) const;
  // The system error number of the first failure; 0 while none.
  int error() const { return error_; }
  const Descriptor& file() const { return file_; }
  // The temporary file's path, for messages and tests; empty when there is none.
  std::string Path() const;

 private:
  bool Fail(int error);

  Descriptor folder_;
  std::string folder_path_;  // as given; empty when created in an open folder
  std::string name_;         // the temporary name, empty when there is no file
  Descriptor file_;
  TerminationCleanup cleanup_;
  int error_ = 0;
};

}  // namespace platform
