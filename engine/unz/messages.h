// The engine's message numbers and texts, in one place. Faults carry a positive number (the
// controller logs those); information carries 0. No number has 9 in its low byte, and none lies in
// the range the archive component reserves for closing the archive.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace unz {

enum MessageCode : std::int32_t {
  kInfo = 0,
  kErrArchiveOpen = 1,   // the archive file cannot be opened or read
  kErrNotArchive = 2,    // no end record
  kErrDirectory = 3,     // the central directory is damaged or cut off
  kErrMethod = 4,        // compression method not supported
  kErrPassword = 5,      // encrypted entry skipped: no or wrong password
  kErrCrc = 6,           // CRC-32 mismatch, file kept
  kErrDamaged = 7,       // compressed data damaged, decodable prefix kept
  kErrCutOff = 8,        // data ends before the entry does, prefix kept
  kErrTooLarge = 10,     // more data than the declared size, output stopped there
  kErrUnsafeName = 11,   // absolute, drive or ".." name refused
  kErrOverlap = 12,      // data overlaps another entry's, refused
  kErrWrite = 13,        // output file cannot be created or written
  kErrLink = 14,         // symbolic link entry not created
  kErrLocalHeader = 15,  // local header missing or unreadable
  kErrSizeShort = 16,    // fewer bytes than the declared size
  kErrFolder = 17,       // folder cannot be created (reason of a skip; message has code 0)
  kErrExists = 18,       // existing file kept (reason of a skip; message has code 0)
  kErrInternal = 20,     // unexpected failure inside the engine
};

namespace messages {

std::string CannotOpenArchive(std::string_view path, std::string_view reason);
std::string NotAnArchive(std::string_view path);
std::string DirectoryDamaged(std::string_view path, std::uint64_t offset, std::size_t listed);
std::string Recovered(std::string_view path, std::size_t count, bool no_directory);
std::string UnsupportedMethod(std::string_view entry, unsigned method);
std::string PasswordSkipped(std::string_view entry);
std::string CrcMismatch(std::string_view entry, std::uint32_t stored, std::uint32_t computed);
// An AES-encrypted entry whose authentication code does not match its data.
std::string NotAuthentic(std::string_view entry);
std::string Damaged(std::string_view entry, std::uint64_t kept);
// A damaged deflate stream decoded on past its damage: the offset of the first byte skipped in
// the compressed data, the bytes skipped in all, and in how many places.
std::string Resynchronised(std::string_view entry, std::uint64_t offset, std::uint64_t skipped,
                           std::uint32_t gaps, std::uint64_t kept);
// A deflate stream damaged by one flipped bit, put back: the offset of its byte in the compressed
// data, the bit (0 the lowest), and the bytes of the whole content.
std::string Mended(std::string_view entry, std::uint64_t offset, unsigned bit, std::uint64_t kept);
std::string CutOff(std::string_view entry, std::uint64_t kept);
std::string TooLarge(std::string_view entry, std::uint64_t declared);
std::string SizeShort(std::string_view entry, std::uint64_t declared, std::uint64_t kept);
std::string UnsafeName(std::string_view entry);
std::string Overlap(std::string_view entry);
std::string CannotCreate(std::string_view path, std::string_view reason);
std::string WriteFailed(std::string_view path, std::string_view reason);
std::string LinkSkipped(std::string_view entry);
std::string BadLocalHeader(std::string_view entry, std::uint64_t offset);
std::string CheckdirError(std::string_view folder, std::string_view entry);
std::string ExistingKept(std::string_view path);
std::string InternalFailure(std::string_view what);

}  // namespace messages
}  // namespace unz
