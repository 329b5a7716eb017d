// Writing extracted files below one folder without ever leaving it: folders are walked one
// component at a time relative to an open folder handle, and no symbolic link is followed.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/descriptor.h"

namespace platform {

// kOther: a FIFO, device or socket.
enum class ChildKind { kMissing, kFile, kFolder, kLink, kOther };

// Opens the base folder the caller named (a link there is the caller's choice and is followed).
Descriptor OpenBaseFolder(std::string_view path, int* error = nullptr);
// Opens the folder `name` inside `parent`, creating it when missing; a link is never followed.
Descriptor OpenOrCreateChildFolder(const Descriptor& parent, std::string_view name,
                                   int* error = nullptr);
// What stands at `name` inside `parent`, links not followed.
ChildKind KindOfChild(const Descriptor& parent, std::string_view name);
ChildKind KindOfChild(int parent_fd, std::string_view name);
// Opens the folder `name` inside `parent` without creating it; a link is never followed.
Descriptor OpenChildFolder(const Descriptor& parent, std::string_view name, int* error = nullptr);
// Removes the file, link or other non-folder `name` inside `parent` (a link itself, never its
// target). False with `error` set when it cannot be removed.
bool RemoveChild(const Descriptor& parent, std::string_view name, int* error = nullptr);
// Writes everything; false (and `error`) on failure.
bool WriteAllTo(const Descriptor& file, const void* data, std::size_t count, int* error = nullptr);
// Copies `count` bytes from `input_fd` at `offset` to the current position of `output`, in the
// kernel where it can and through `scratch` where it cannot. Returns the bytes copied (fewer when
// the input ends), or -1 on a failure (`error` set).
std::int64_t CopyFileRange(int input_fd, std::uint64_t offset, const Descriptor& output,
                           std::uint64_t count, void* scratch, std::size_t scratch_size,
                           int* error = nullptr);
// Sets the modification and access times of an open file from a local calendar time.
bool SetFileLocalTime(const Descriptor& file, int year, int month, int day, int hour, int minute,
                      int second);

}  // namespace platform
