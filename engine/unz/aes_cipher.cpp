// The library does the cryptography: key derivation, AES on whole batches of counter blocks, and
// HMAC-SHA1. This file only lays out the keys and counters as the format defines them.
#include "engine/unz/aes_cipher.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace unz {
namespace {

constexpr int kIterations = 1000;

}  // namespace

AesCipher::AesCipher(const CryptoLibrary& library) : library_(library) {
  aes_ = library_.cipher_new();
  mac_ = library_.mac_new(library_.hmac());
  if (aes_ == nullptr || mac_ == nullptr) {
    if (aes_ != nullptr) library_.cipher_free(aes_);
    if (mac_ != nullptr) library_.mac_free(mac_);
    throw std::bad_alloc();
  }
}

AesCipher::~AesCipher() {
  library_.cipher_free(aes_);
  library_.mac_free(mac_);
}

bool AesCipher::Unlock(std::string_view password, std::uint8_t strength, const std::uint8_t* salt,
                       const std::uint8_t* verifier) {
  const std::size_t key_size = 8 + 8 * std::size_t{strength};
  // The AES key, the HMAC key, then the verifier.
  std::uint8_t derived[2 * 32 + kVerifierSize];
  const std::size_t derived_size = 2 * key_size + kVerifierSize;
  if (library_.pbkdf2_hmac_sha1(password.data(), static_cast<int>(password.size()), salt,
                                static_cast<int>(SaltSize(strength)), kIterations,
                                static_cast<int>(derived_size), derived) != 1)
    throw std::bad_alloc();
  if (std::memcmp(derived + 2 * key_size, verifier, kVerifierSize) != 0) return false;
  const EVP_CIPHER* aes = strength == 1   ? library_.aes_128_ecb()
                          : strength == 2 ? library_.aes_192_ecb()
                                          : library_.aes_256_ecb();
  if (library_.encrypt_init(aes_, aes, nullptr, derived, nullptr) != 1 ||
      library_.set_padding(aes_, 0) != 1)
    throw std::bad_alloc();
  key_size_ = key_size;
  std::memcpy(mac_key_, derived + key_size, key_size);
  Rewind();
  return true;
}

void AesCipher::StartCode() {
  OSSL_PARAM params[] = {library_.param_string("digest", const_cast<char*>("SHA1"), 0),
                         library_.param_end()};
  if (library_.mac_init(mac_, mac_key_, key_size_, params) != 1) throw std::bad_alloc();
}

void AesCipher::Rewind() {
  processed_ = 0;
  StartCode();
}

void AesCipher::Authenticate(const std::uint8_t* data, std::size_t count) {
  if (count > 0 && library_.mac_update(mac_, data, count) != 1) throw std::bad_alloc();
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
    int produced = 0;
    if (library_.encrypt_update(aes_, stream_, &produced, counters_,
                                static_cast<int>(blocks * kBlock)) != 1)
      throw std::bad_alloc();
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
  std::uint8_t code[64];
  std::size_t size = 0;
  if (library_.mac_final(mac_, code, &size, sizeof code) != 1 || size < kCodeSize)
    throw std::bad_alloc();
  return std::memcmp(code, stored, kCodeSize) == 0;
}

}  // namespace unz
