// Found by its versioned name, as the system's loader would find it for a program linked against
// it; the types of the entry points come from its own headers, so a changed signature fails to
// build.
#include "engine/unz/crypto_library.h"

#include <type_traits>

namespace unz {

bool CryptoLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("libnettle.so.8")) return false;
  const auto bind = [this](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library_.Symbol(name));
    return entry != nullptr;
  };
  loaded_ =
      bind(derive_key, "nettle_pbkdf2_hmac_sha1") &&
      bind(aes128_key, "nettle_aes128_set_encrypt_key") &&
      bind(aes192_key, "nettle_aes192_set_encrypt_key") &&
      bind(aes256_key, "nettle_aes256_set_encrypt_key") &&
      bind(aes128_blocks, "nettle_aes128_encrypt") &&
      bind(aes192_blocks, "nettle_aes192_encrypt") &&
      bind(aes256_blocks, "nettle_aes256_encrypt") && bind(mac_key, "nettle_hmac_sha1_set_key") &&
      bind(mac_update, "nettle_hmac_sha1_update") && bind(mac_digest, "nettle_hmac_sha1_digest");
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz
