// Files read and written by the archive component, the engines and the converters.
// RAII handles: destructors never throw and never report; Close() reports.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A file opened for reading only, shared with every other reader and writer.
class InputFile {
 public:
  InputFile() = default;
  InputFile(InputFile&& other) noexcept;
  InputFile& operator=(InputFile&& other) noexcept;
  ~InputFile();
  // False when the file cannot be opened; `error` then holds the system error number.
  bool Open(std::string_view path, int* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  std::uint64_t Size() const;  // size at the time of the call; 0 when unknown
  // Reads up to `count` bytes at `offset`; returns the number read (short at the end), -1 on error.
  std::int64_t ReadAt(std::uint64_t offset, void* buffer, std::size_t count) const;
  int Descriptor() const { return fd_; }
  // A second handle on the same open file, for a reader that outlives this one; closed when the
  // file is not open or the system refuses.
  InputFile Duplicate() const;
  void Close();

 private:
  int fd_ = -1;
};

// Reads the whole file into `out`. False (and `out` empty) when it cannot be read.
bool ReadWholeFile(std::string_view path, std::string& out, int* error = nullptr);
std::uint64_t FileSizeOf(std::string_view path, bool* ok = nullptr);

// A file created (or replaced) for writing.
class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(OutputFile&& other) noexcept;
  OutputFile& operator=(OutputFile&& other) noexcept;
  ~OutputFile();
  // Creates or truncates `path`; a symbolic link at `path` is replaced, never followed. False on
  // failure; `error` then holds the system error number.
  bool Create(std::string_view path, int* error = nullptr);
  // Creates a new file under a name of its own in `folder` (which ends in a delimiter), for output
  // that takes its real name only once complete; `path` receives the name. Permissions are those
  // Create gives.
  bool CreateUnique(std::string_view folder, std::string_view suffix, std::string& path,
                    int* error = nullptr);
  bool IsOpen() const { return fd_ >= 0; }
  bool Write(const void* data, std::size_t count);
  bool Write(std::string_view text) { return Write(text.data(), text.size()); }
  // Writes the whole contents of the file at `path` after what was written; false when it could
  // not be read or written.
  bool AppendFileContents(std::string_view path);
  // Flushes and closes; false when any write or the close failed.
  bool Close();
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool failed_ = false;
};

// Gives `from` the name `to` in one step, replacing what stood there (a link is replaced, never
// followed). False on failure; `error` then holds the system error number.
bool ReplaceFile(std::string_view from, std::string_view to, int* error = nullptr);
// Removes a file; false when it cannot be removed.
bool RemoveFile(std::string_view path);

// The text the C library gives for a system error number.
std::string SystemErrorText(int error);

// Error numbers the converters distinguish.
bool IsNotFoundError(int error);
bool IsTooManyFilesError(int error);
bool IsAccessDeniedError(int error);

}  // namespace platform
