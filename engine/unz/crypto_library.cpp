// Found by its versioned name, as the system's loader would find it for a program linked against
// it; the types of the entry points come from its own headers, so a changed signature fails to
// build.
#include "engine/unz/crypto_library.h"

#include "engine/unz/library_names.h"

namespace unz {

bool CryptoLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem(library_names::kCrypto)) return false;
  loaded_ = library_.Bind(derive_key, "nettle_pbkdf2_hmac_sha1") &&
            library_.Bind(aes128_key, "nettle_aes128_set_encrypt_key") &&
            library_.Bind(aes192_key, "nettle_aes192_set_encrypt_key") &&
            library_.Bind(aes256_key, "nettle_aes256_set_encrypt_key") &&
            library_.Bind(aes128_blocks, "nettle_aes128_encrypt") &&
            library_.Bind(aes192_blocks, "nettle_aes192_encrypt") &&
            library_.Bind(aes256_blocks, "nettle_aes256_encrypt") &&
            library_.Bind(mac_key, "nettle_hmac_sha1_set_key") &&
            library_.Bind(mac_update, "nettle_hmac_sha1_update") &&
            library_.Bind(mac_digest, "nettle_hmac_sha1_digest");
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz
