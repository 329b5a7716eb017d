// The cryptography library that AES-encrypted entries need (key derivation, AES, HMAC-SHA1),
// loaded when a run first meets such an entry, as the methods' libraries are. Its AES processes
// several blocks at once with the processor's AES instructions, which makes decrypting cost a
// fraction of inflating.
#pragma once
#include <openssl/evp.h>
#include <openssl/params.h>

#include "platform/dynamic_library.h"

namespace unz {

class CryptoLibrary {
 public:
  CryptoLibrary() = default;
  CryptoLibrary(const CryptoLibrary&) = delete;
  CryptoLibrary& operator=(const CryptoLibrary&) = delete;
  ~CryptoLibrary();

  // Loads the library on the first call; false when it cannot be had.
  bool Load();
  // HMAC, looked up once: a lookup per entry would cost more than a small entry's decrypting.
  EVP_MAC* hmac() const { return hmac_; }

  decltype(&PKCS5_PBKDF2_HMAC_SHA1) pbkdf2_hmac_sha1 = nullptr;
  decltype(&EVP_aes_128_ecb) aes_128_ecb = nullptr;
  decltype(&EVP_aes_192_ecb) aes_192_ecb = nullptr;
  decltype(&EVP_aes_256_ecb) aes_256_ecb = nullptr;
  decltype(&EVP_CIPHER_CTX_new) cipher_new = nullptr;
  decltype(&EVP_CIPHER_CTX_free) cipher_free = nullptr;
  decltype(&EVP_EncryptInit_ex) encrypt_init = nullptr;
  decltype(&EVP_CIPHER_CTX_set_padding) set_padding = nullptr;
  decltype(&EVP_EncryptUpdate) encrypt_update = nullptr;
  decltype(&EVP_MAC_CTX_new) mac_new = nullptr;
  decltype(&EVP_MAC_CTX_free) mac_free = nullptr;
  decltype(&EVP_MAC_init) mac_init = nullptr;
  decltype(&EVP_MAC_update) mac_update = nullptr;
  decltype(&EVP_MAC_final) mac_final = nullptr;
  decltype(&OSSL_PARAM_construct_utf8_string) param_string = nullptr;
  decltype(&OSSL_PARAM_construct_end) param_end = nullptr;

 private:
  platform::DynamicLibrary library_;
  decltype(&EVP_MAC_free) mac_release_ = nullptr;
  EVP_MAC* hmac_ = nullptr;
  bool tried_ = false;
  bool loaded_ = false;
};

}  // namespace unz
