// The traditional zip cipher: three keys updated per byte, and the 12-byte header check.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/unz/data_cipher.h"

namespace unz {

inline constexpr std::size_t kCipherHeaderSize = 12;

class TraditionalCipher final : public DataCipher {
 public:
  explicit TraditionalCipher(std::string_view password);
  void Decrypt(std::uint8_t* data, std::size_t count) override;
  // Back to the keys the data's first byte is decrypted with (past the header).
  void Rewind() override;

  // Decrypts a copy of the encryption header with `password`; true when its last byte equals
  // `check_byte`. On success `keys_out` holds the keys ready for the entry's data.
  static bool TryHeader(std::string_view password, const std::uint8_t* header,
                        std::uint8_t check_byte, TraditionalCipher& keys_out);

 private:
  void Update(std::uint8_t plain);
  std::uint32_t keys_[3];
  std::uint32_t start_[3];
};

// The byte the header is checked against: the CRC's high byte, or the DOS time's high byte
// when the sizes follow the data (flag bit 3).
std::uint8_t CipherCheckByte(std::uint16_t flags, std::uint32_t crc32, std::uint32_t dos_date_time);

}  // namespace unz
