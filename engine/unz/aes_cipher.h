// AES-encrypted entries (the AE-1 and AE-2 forms): a salt and a two-byte password verifier before
// the data, a 10-byte authentication code after them. The keys come from the password by
// PBKDF2-HMAC-SHA1; the data are AES in counter mode with a little-endian counter from 1, and
// the code is HMAC-SHA1 over the encrypted data.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/unz/crypto_library.h"
#include "engine/unz/data_cipher.h"

namespace unz {

class AesCipher final : public DataCipher {
 public:
  static constexpr std::size_t kVerifierSize = 2;
  static constexpr std::size_t kCodeSize = 10;
  // The salt's size for strength 1, 2 or 3 (128, 192, 256-bit keys).
  static constexpr std::size_t SaltSize(std::uint8_t strength) { return 4 + 4 * strength; }
  // What the entry's compressed size holds besides the data.
  static constexpr std::size_t Overhead(std::uint8_t strength) {
    return SaltSize(strength) + kVerifierSize + kCodeSize;
  }

  // `library` must be loaded.
  explicit AesCipher(const CryptoLibrary& library) : library_(library) {}
  AesCipher(const AesCipher&) = delete;
  AesCipher& operator=(const AesCipher&) = delete;

  // Derives the keys from `password` and `salt`; true, with the cipher ready for the data, when
  // they give the stored `verifier`.
  bool Unlock(std::string_view password, std::uint8_t strength, const std::uint8_t* salt,
              const std::uint8_t* verifier);
  void Decrypt(std::uint8_t* data, std::size_t count) override;
  void Rewind() override;
  // Encrypted bytes that follow those decrypted so far, taken into the code only: the data past
  // the point where a decoder stopped reading.
  void Authenticate(const std::uint8_t* data, std::size_t count);
  std::uint64_t processed() const { return processed_; }
  // Whether the code over every byte so far matches `stored` (kCodeSize bytes).
  bool CodeMatches(const std::uint8_t* stored);

 private:
  static constexpr std::size_t kBlock = 16;
  // Counter blocks encrypted per library call: few calls, and a batch that stays in cache.
  static constexpr std::size_t kBatchBlocks = 256;

  // Encrypts whole blocks with the entry's key.
  void EncryptBlocks(std::uint8_t* out, const std::uint8_t* in, std::size_t size) const;

  const CryptoLibrary& library_;
  std::uint8_t strength_ = 0;
  aes128_ctx aes128_{};
  aes192_ctx aes192_{};
  aes256_ctx aes256_{};
  hmac_sha1_ctx code_{};   // over the encrypted bytes so far
  hmac_sha1_ctx start_{};  // keyed, over nothing yet
  std::uint64_t processed_ = 0;
  alignas(16) std::uint8_t counters_[kBatchBlocks * kBlock] = {};
  alignas(16) std::uint8_t stream_[kBatchBlocks * kBlock] = {};
};

}  // namespace unz
