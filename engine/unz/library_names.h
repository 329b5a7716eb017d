// The file names of the libraries the engine loads when a run first needs them: the versioned
// names the system's loader would look for on Linux, the names their usual Windows builds carry
// there (looked for beside the program and in the system's folder).
#pragma once
#include <string_view>

namespace unz::library_names {

#ifdef _WIN32
inline constexpr std::string_view kFastInflate = "isa-l.dll";
inline constexpr std::string_view kBzip2 = "libbz2-1.dll";
inline constexpr std::string_view kBzip2Older = "bzip2.dll";
inline constexpr std::string_view kLzma = "liblzma-5.dll";
inline constexpr std::string_view kZstd = "libzstd.dll";
inline constexpr std::string_view kCrypto = "libnettle-8.dll";
#else
inline constexpr std::string_view kFastInflate = "libisal.so.2";
inline constexpr std::string_view kBzip2 = "libbz2.so.1.0";
inline constexpr std::string_view kBzip2Older = "libbz2.so.1";
inline constexpr std::string_view kLzma = "liblzma.so.5";
inline constexpr std::string_view kZstd = "libzstd.so.1";
inline constexpr std::string_view kCrypto = "libnettle.so.8";
#endif

}  // namespace unz::library_names
