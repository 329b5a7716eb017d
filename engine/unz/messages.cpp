// Texts of the engine's messages. Entry names are quoted as stored, control bytes escaped;
// offsets help whoever looks into a damaged archive.
#include "engine/unz/messages.h"

#include <cstdio>
#include <initializer_list>

#include "platform/text.h"

namespace unz::messages {

namespace {

// Stored names are shown with their control bytes escaped: they come from the archive.
std::string Shown(std::string_view name) { return platform::ShownName(name); }

// Several parts are views onto temporaries, the strings made by Shown() and std::to_string(). They
// live until the caller's full expression ends, so they still exist while the loop copies them; a
// view kept after the return would dangle.
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view p : parts) out.append(p);
  return out;
}
}  // namespace

std::string CannotOpenArchive(std::string_view path, std::string_view reason) {
  return Cat({"error:  cannot open zipfile ", Shown(path), " (", reason, ")"});
}
std::string NotAnArchive(std::string_view path) {
  return Cat(
      {"error:  ", Shown(path), " is not a zip archive (no end of central directory record)"});
}
std::string DirectoryDamaged(std::string_view path, std::uint64_t offset, std::size_t listed) {
  return Cat({"error:  central directory of ", Shown(path), " is damaged at offset ",
              std::to_string(offset), "; ", std::to_string(listed), " entries read before it"});
}
std::string Recovered(std::string_view path, std::size_t count, bool no_directory) {
  return Cat(
      {"error:  ", no_directory ? "no central directory in " : "damaged central directory in ",
       Shown(path), "; ", std::to_string(count), " entries recovered from their local headers"});
}
std::string UnsupportedMethod(std::string_view entry, unsigned method) {
  return Cat(
      {"skipping: ", Shown(entry), "  unsupported compression method ", std::to_string(method)});
}
std::string PasswordSkipped(std::string_view entry) {
  return Cat({"skipping: ", Shown(entry), "  incorrect or missing password"});
}
std::string CrcMismatch(std::string_view entry, std::uint32_t stored, std::uint32_t computed) {
  char text[40];
  std::snprintf(text, sizeof text, "%08x (should be %08x)", computed, stored);
  return Cat({"error:  bad CRC ", text, " for ", Shown(entry), "; file kept"});
}
std::string NotAuthentic(std::string_view entry) {
  return Cat({"error:  bad authentication code for ", Shown(entry), "; file kept"});
}
std::string Damaged(std::string_view entry, std::uint64_t kept) {
  return Cat({"error:  compressed data of ", Shown(entry), " is damaged; ", std::to_string(kept),
              " bytes recovered and kept"});
}
std::string Resynchronised(std::string_view entry, std::uint64_t offset, std::uint64_t skipped,
                           std::uint32_t gaps, std::uint64_t kept) {
  return Cat({"error:  compressed data of ", Shown(entry), " is damaged at offset ",
              std::to_string(offset), "; decoding went on after ", std::to_string(skipped),
              " bytes skipped in ", std::to_string(gaps), gaps == 1 ? " place; " : " places; ",
              std::to_string(kept), " bytes recovered and kept, unknown stretches marked"});
}
std::string Mended(std::string_view entry, std::uint64_t offset, unsigned bit, std::uint64_t kept) {
  return Cat({"error:  compressed data of ", Shown(entry), " is damaged at offset ",
              std::to_string(offset), ": bit ", std::to_string(bit),
              " was flipped and is put back; all ", std::to_string(kept),
              " bytes recovered, CRC matches"});
}
std::string CutOff(std::string_view entry, std::uint64_t kept) {
  return Cat({"error:  data of ", Shown(entry), " is cut off; ", std::to_string(kept),
              " bytes recovered and kept"});
}
std::string TooLarge(std::string_view entry, std::uint64_t declared) {
  return Cat({"error:  ", Shown(entry), " holds more than its declared size; output stopped at ",
              std::to_string(declared), " bytes"});
}
std::string SizeShort(std::string_view entry, std::uint64_t declared, std::uint64_t kept) {
  return Cat({"error:  ", Shown(entry), " is shorter than its declared size (",
              std::to_string(kept), " of ", std::to_string(declared), " bytes); file kept"});
}
std::string UnsafeName(std::string_view entry) {
  return Cat({"skipping: ", Shown(entry),
              "  name is absolute, has a drive or \"..\" (outside the target folder)"});
}
std::string Overlap(std::string_view entry) {
  return Cat({"skipping: ", Shown(entry), "  its data overlaps another entry"});
}
std::string CannotCreate(std::string_view path, std::string_view reason) {
  return Cat({"error:  cannot create ", Shown(path), " (", reason, ")"});
}
std::string WriteFailed(std::string_view path, std::string_view reason) {
  return Cat({"error:  cannot write ", Shown(path), " (", reason, ")"});
}
std::string LinkSkipped(std::string_view entry) {
  return Cat({"skipping: ", Shown(entry), "  symbolic links are not created"});
}
std::string BadLocalHeader(std::string_view entry, std::uint64_t offset) {
  return Cat(
      {"skipping: ", Shown(entry), "  local header missing at offset ", std::to_string(offset)});
}
std::string CheckdirError(std::string_view folder, std::string_view entry) {
  return Cat({"checkdir error:  cannot create ", Shown(folder),
              "\n                 unable to process ", Shown(entry), "."});
}
std::string ExistingKept(std::string_view path) {
  return Cat({"skipping: ", Shown(path), "  already exists (not overwritten)"});
}
std::string InternalFailure(std::string_view what) {
  return Cat({"fatal:  internal failure in the unzip engine: ", what});
}

}  // namespace unz::messages
