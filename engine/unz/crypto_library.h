// The cryptography library that AES-encrypted entries need (key derivation, AES, HMAC-SHA1),
// loaded when a run first meets such an entry, as the methods' libraries are. Its AES uses the
// processor's AES instructions, and its key derivation keeps the HMAC state between rounds,
// which makes the key of an entry cost a third of what a generic implementation takes.
#pragma once
#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>

#include "platform/dynamic_library.h"

namespace unz {

class CryptoLibrary {
 public:
  // Loads the library on the first call; false when it cannot be had.
  bool Load();

  decltype(&nettle_pbkdf2_hmac_sha1) derive_key = nullptr;
  decltype(&nettle_aes128_set_encrypt_key) aes128_key = nullptr;
  decltype(&nettle_aes192_set_encrypt_key) aes192_key = nullptr;
  decltype(&nettle_aes256_set_encrypt_key) aes256_key = nullptr;
  decltype(&nettle_aes128_encrypt) aes128_blocks = nullptr;
  decltype(&nettle_aes192_encrypt) aes192_blocks = nullptr;
  decltype(&nettle_aes256_encrypt) aes256_blocks = nullptr;
  decltype(&nettle_hmac_sha1_set_key) mac_key = nullptr;
  decltype(&nettle_hmac_sha1_update) mac_update = nullptr;
  decltype(&nettle_hmac_sha1_digest) mac_digest = nullptr;

 private:
  platform::DynamicLibrary library_;
  bool tried_ = false;
  bool loaded_ = false;
};

}  // namespace unz
