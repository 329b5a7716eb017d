// What decrypts an entry's data as a decoder reads them: the traditional cipher or AES.
#pragma once
#include <cstddef>
#include <cstdint>

namespace unz {

class DataCipher {
 public:
  virtual ~DataCipher() = default;
  // Decrypts the next `count` bytes of the data in place.
  virtual void Decrypt(std::uint8_t* data, std::size_t count) = 0;
  // Back to the data's first byte, for a decoder that reads the data again from there.
  virtual void Rewind() = 0;

 protected:
  DataCipher() = default;
  DataCipher(const DataCipher&) = default;
  DataCipher& operator=(const DataCipher&) = default;
};

}  // namespace unz
