// Found by its versioned name, as the system's loader would find it for a program linked against
// it; the types of the entry points come from its own headers, so a changed signature fails to
// build.
#include "engine/unz/crypto_library.h"

#include <type_traits>

namespace unz {

CryptoLibrary::~CryptoLibrary() {
  if (hmac_ != nullptr) mac_release_(hmac_);
}

bool CryptoLibrary::Load() {
  if (tried_) return loaded_;
  tried_ = true;
  if (!library_.LoadFromSystem("libcrypto.so.3")) return false;
  const auto bind = [this](auto& entry, const char* name) {
    entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library_.Symbol(name));
    return entry != nullptr;
  };
  decltype(&EVP_MAC_fetch) mac_fetch = nullptr;
  loaded_ = bind(pbkdf2_hmac_sha1, "PKCS5_PBKDF2_HMAC_SHA1") &&
            bind(aes_128_ecb, "EVP_aes_128_ecb") && bind(aes_192_ecb, "EVP_aes_192_ecb") &&
            bind(aes_256_ecb, "EVP_aes_256_ecb") && bind(cipher_new, "EVP_CIPHER_CTX_new") &&
            bind(cipher_free, "EVP_CIPHER_CTX_free") && bind(encrypt_init, "EVP_EncryptInit_ex") &&
            bind(set_padding, "EVP_CIPHER_CTX_set_padding") &&
            bind(encrypt_update, "EVP_EncryptUpdate") && bind(mac_fetch, "EVP_MAC_fetch") &&
            bind(mac_release_, "EVP_MAC_free") && bind(mac_new, "EVP_MAC_CTX_new") &&
            bind(mac_free, "EVP_MAC_CTX_free") && bind(mac_init, "EVP_MAC_init") &&
            bind(mac_update, "EVP_MAC_update") && bind(mac_final, "EVP_MAC_final") &&
            bind(param_string, "OSSL_PARAM_construct_utf8_string") &&
            bind(param_end, "OSSL_PARAM_construct_end");
  if (loaded_) {
    hmac_ = mac_fetch(nullptr, "HMAC", nullptr);
    loaded_ = hmac_ != nullptr;
  }
  if (!loaded_) library_.Unload();
  return loaded_;
}

}  // namespace unz
