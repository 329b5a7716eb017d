// Traditional cipher arithmetic with a constant CRC table built at compile time.
#include "engine/unz/traditional_cipher.h"

#include <algorithm>
#include <array>

#include "engine/unz/crc32_algebra.h"
#include "zipformat/records.h"

namespace unz {
namespace {

inline std::uint32_t CrcByte(std::uint32_t crc, std::uint8_t b) {
  return crc32_algebra::kTable[(crc ^ b) & 0xFF] ^ (crc >> 8);
}

}  // namespace

TraditionalCipher::TraditionalCipher(std::string_view password)
    : keys_{0x12345678u, 0x23456789u, 0x34567890u} {
  for (char c : password) Update(static_cast<std::uint8_t>(c));
  // Saved once the password is mixed in, so Rewind needs no password.
  std::copy(keys_, keys_ + 3, start_);
}

void TraditionalCipher::Rewind() { std::copy(start_, start_ + 3, keys_); }

// The order matters: each key is stepped with the value just computed for the one before it.
void TraditionalCipher::Update(std::uint8_t plain) {
  keys_[0] = CrcByte(keys_[0], plain);
  keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
  keys_[2] = CrcByte(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
}

void TraditionalCipher::Decrypt(std::uint8_t* data, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    // The key stream byte comes from the keys before this byte updates them. Update takes the
    // plain byte, so data must be decrypted in order, with no byte skipped.
    const std::uint32_t t = (keys_[2] | 2) & 0xFFFF;
    const std::uint8_t plain = data[i] ^ static_cast<std::uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
    Update(plain);
    data[i] = plain;
  }
}

bool TraditionalCipher::TryHeader(std::string_view password, const std::uint8_t* header,
                                  std::uint8_t check_byte, TraditionalCipher& keys_out) {
  TraditionalCipher keys(password);
  std::uint8_t copy[kCipherHeaderSize];
  for (std::size_t i = 0; i < kCipherHeaderSize; ++i) copy[i] = header[i];
  keys.Decrypt(copy, kCipherHeaderSize);
  // One byte is compared, so about one wrong password in 256 passes too. On a mismatch keys_out
  // stays untouched.
  if (copy[kCipherHeaderSize - 1] != check_byte) return false;
  // Moves the rewind point past the header, to the first content byte.
  std::copy(keys.keys_, keys.keys_ + 3, keys.start_);
  keys_out = keys;
  return true;
}

std::uint8_t CipherCheckByte(std::uint16_t flags, std::uint32_t crc32,
                             std::uint32_t dos_date_time) {
  // With a data descriptor the CRC follows the data, so the time stands in: 0x5A218C40 gives 0x8C.
  if (flags & zipformat::kFlagDataDescriptor) {
    return static_cast<std::uint8_t>((dos_date_time >> 8) & 0xFF);
  }
  return static_cast<std::uint8_t>(crc32 >> 24);
}

}  // namespace unz
