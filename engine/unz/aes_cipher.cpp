// The library does the cryptography: key derivation, AES on whole batches of counter blocks, and
// HMAC-SHA1. This file only lays out the keys and counters as the format defines them.
#include "engine/unz/aes_cipher.h"

#include <algorithm>
#include <cstring>

namespace unz {
namespace {

constexpr unsigned kIterations = 1000;

}  // namespace

bool AesCipher::Unlock(std::string_view password, std::uint8_t strength, const std::uint8_t* salt,
                       const std::uint8_t* verifier) {
  const std::size_t key_size = 8 + 8 * std::size_t{strength};
  // The AES key, the HMAC key, then the verifier.
  std::uint8_t derived[2 * 32 + kVerifierSize];
  library_.derive_key(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()),
                      kIterations, SaltSize(strength), salt, 2 * key_size + kVerifierSize, derived);
  if (std::memcmp(derived + 2 * key_size, verifier, kVerifierSize) != 0) return false;
  strength_ = strength;
  if (strength == 1)
    library_.aes128_key(&aes128_, derived);
  else if (strength == 2)
    library_.aes192_key(&aes192_, derived);
  else
    library_.aes256_key(&aes256_, derived);
  library_.mac_key(&start_, key_size, derived + key_size);
  Rewind();
  return true;
}

void AesCipher::Rewind() {
  processed_ = 0;
  code_ = start_;
}

void AesCipher::Authenticate(const std::uint8_t* data, std::size_t count) {
  library_.mac_update(&code_, count, data);
}

void AesCipher::EncryptBlocks(std::uint8_t* out, const std::uint8_t* in, std::size_t size) const {
  if (strength_ == 1)
    library_.aes128_blocks(&aes128_, size, out, in);
  else if (strength_ == 2)
    library_.aes192_blocks(&aes192_, size, out, in);
  else
    library_.aes256_blocks(&aes256_, size, out, in);
}

void AesCipher::Decrypt(std::uint8_t* data, std::size_t count) {
  Authenticate(data, count);  // the code covers the encrypted bytes
  while (count > 0) {
    const std::uint64_t first = processed_ / kBlock;  // the counter of block n is n + 1
    const std::size_t within = static_cast<std::size_t>(processed_ % kBlock);
    const std::size_t blocks = std::min(kBatchBlocks, (within + count + kBlock - 1) / kBlock);
    for (std::size_t i = 0; i < blocks; ++i) {
      std::uint64_t counter = first + 1 + i;
      // Little-endian whatever the machine; the high eight bytes stay zero.
      for (std::size_t b = 0; b < 8; ++b, counter >>= 8)
        counters_[i * kBlock + b] = static_cast<std::uint8_t>(counter);
    }
    EncryptBlocks(stream_, counters_, blocks * kBlock);
    const std::size_t take = std::min(count, blocks * kBlock - within);
    const std::uint8_t* key = stream_ + within;
    std::size_t i = 0;
    for (; i + 8 <= take; i += 8) {
      std::uint64_t d, k;
      std::memcpy(&d, data + i, 8);
      std::memcpy(&k, key + i, 8);
      d ^= k;
      std::memcpy(data + i, &d, 8);
    }
    for (; i < take; ++i) data[i] ^= key[i];
    data += take;
    count -= take;
    processed_ += take;
  }
}

bool AesCipher::CodeMatches(const std::uint8_t* stored) {
  std::uint8_t code[kCodeSize];
  library_.mac_digest(&code_, sizeof code, code);
  return std::memcmp(code, stored, kCodeSize) == 0;
}

}  // namespace unz
