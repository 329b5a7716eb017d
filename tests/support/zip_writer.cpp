// Builds zip archives byte by byte, following the layout of local headers, central headers and
// the end record; every field can be overridden to make damaged fixtures.
#include "tests/support/zip_writer.h"

#include <nettle/aes.h>
#include <nettle/hmac.h>
#include <nettle/pbkdf2.h>
#include <zlib.h>

#include <array>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace test_support {
namespace {

// Assembles zip archives in memory, with helpers to patch them and to move bytes to and from
// files. BuildZip makes two passes over the entries: the first compresses, encrypts and writes
// each local header with its payload, and the second writes the central directory from the values
// the first one kept. The end records follow. Along the way it notes where each structure starts,
// and the patching code relies on these file offsets. Numbers are appended low byte first,
// whatever the machine's own byte order.
void Append16(std::string& out, std::uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
// Low byte first: 0x04034B50 comes out as 50 4B 03 04, which begins with "PK".
void Append32(std::string& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// Each entry is the CRC of one byte value, worked out bit by bit with the reflected polynomial, so
// the cipher can later advance a whole byte with one lookup.
std::array<std::uint32_t, 256> MakeCrcTable() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// The traditional zip cipher's three keys.
class TraditionalCipher {
 public:
  // Feeding the password through Update brings the fixed starting keys to the state from which the
  // first header byte is encrypted.
  explicit TraditionalCipher(std::string_view password) {
    for (char c : password) Update(static_cast<std::uint8_t>(c));
  }
  // The mask byte comes from the keys before this byte changes them. The keys then advance with
  // the plain byte, not the encrypted one, so a reader must decrypt a byte before it can go on to
  // the next.
  std::uint8_t Encrypt(std::uint8_t plain) {
    std::uint32_t t = (keys_[2] | 2) & 0xFFFF;
    std::uint8_t out = plain ^ static_cast<std::uint8_t>(((t * (t ^ 1)) >> 8) & 0xFF);
    Update(plain);
    return out;
  }

 private:
  // One raw CRC step, without the inversion before and after that zlib's crc32 applies; the cipher
  // needs the bare register.
  std::uint32_t Crc(std::uint32_t crc, std::uint8_t b) {
    static const auto table = MakeCrcTable();
    return table[(crc ^ b) & 0xFF] ^ (crc >> 8);
  }
  // The order matters: each key takes in the new value of the one before it, the second the low
  // byte of the first, the third the high byte of the second.
  void Update(std::uint8_t c) {
    keys_[0] = Crc(keys_[0], c);
    keys_[1] = (keys_[1] + (keys_[0] & 0xFF)) * 134775813u + 1;
    keys_[2] = Crc(keys_[2], static_cast<std::uint8_t>(keys_[1] >> 24));
  }
  std::array<std::uint32_t, 3> keys_{0x12345678u, 0x23456789u, 0x34567890u};
};

// An AES-encrypted payload: salt, password verifier, the data in counter mode with a
// little-endian counter from 1, and the first 10 bytes of HMAC-SHA1 over the encrypted data.
std::string AesEncrypt(std::string_view password, std::uint8_t strength, std::string_view data) {
  // Strength 1, 2 or 3 gives a key of 16, 24 or 32 bytes and a salt of half that length.
  const std::size_t key_size = 8 + 8 * std::size_t{strength};
  std::string salt(4 + 4 * std::size_t{strength}, '\0');
  // A fixed pattern instead of random bytes, so the same entry always gives the same archive.
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<char>(i * 37 + 11);
  // Holds the encryption key, the authentication key and the 2-byte verifier, in that order: at
  // most 32 + 32 + 2 = 66 bytes.
  std::uint8_t derived[66];
  pbkdf2_hmac_sha1(password.size(), reinterpret_cast<const std::uint8_t*>(password.data()), 1000,
                   salt.size(), reinterpret_cast<const std::uint8_t*>(salt.data()),
                   2 * key_size + 2, derived);
  aes128_ctx aes128;
  aes192_ctx aes192;
  aes256_ctx aes256;
  if (strength == 1) aes128_set_encrypt_key(&aes128, derived);
  if (strength == 2) aes192_set_encrypt_key(&aes192, derived);
  if (strength == 3) aes256_set_encrypt_key(&aes256, derived);
  std::string encrypted(data);
  for (std::size_t at = 0; at < encrypted.size(); at += 16) {
    std::uint8_t counter[16] = {}, stream[16];
    // The block number counts from 1: bytes 0 to 15 use counter 1, bytes 16 to 31 counter 2.
    // Nettle's own CTR helper counts big-endian, so the counter is built by hand here.
    std::uint64_t n = at / 16 + 1;
    for (int b = 0; b < 8; ++b, n >>= 8) counter[b] = static_cast<std::uint8_t>(n);
    if (strength == 1) aes128_encrypt(&aes128, 16, stream, counter);
    if (strength == 2) aes192_encrypt(&aes192, 16, stream, counter);
    if (strength == 3) aes256_encrypt(&aes256, 16, stream, counter);
    // A last block shorter than 16 bytes uses just part of the key stream, so the data keeps its
    // length and needs no padding.
    for (std::size_t i = 0; i < 16 && at + i < encrypted.size(); ++i)
      encrypted[at + i] = static_cast<char>(encrypted[at + i] ^ stream[i]);
  }
  hmac_sha1_ctx mac;
  // The second derived key authenticates the encrypted bytes, so the MAC has to come after the
  // loop above.
  hmac_sha1_set_key(&mac, key_size, derived + key_size);
  hmac_sha1_update(&mac, encrypted.size(), reinterpret_cast<const std::uint8_t*>(encrypted.data()));
  std::uint8_t code[10];
  hmac_sha1_digest(&mac, sizeof code, code);
  return salt + std::string(reinterpret_cast<const char*>(derived + 2 * key_size), 2) + encrypted +
         std::string(reinterpret_cast<const char*>(code), sizeof code);
}

std::string AesExtraField(std::uint16_t version, std::uint8_t strength, std::uint16_t method) {
  std::string field;
  Append16(field, 0x9901);
  // The size of what follows: version 2, "AE" 2, strength 1 and method 2 make 7 bytes.
  Append16(field, 7);
  Append16(field, version);
  field += "AE";
  field.push_back(static_cast<char>(strength));
  Append16(field, method);
  return field;
}

}  // namespace

std::uint32_t Crc32(std::string_view data) {
  return static_cast<std::uint32_t>(
      crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string DeflateRaw(std::string_view data) {
  z_stream zs{};
  // Negative window bits ask zlib for a bare deflate stream without its header and checksum, which
  // is the form zip entries hold.
  if (deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // With room for the worst case, a single deflate call can finish; any result but Z_STREAM_END is
  // treated as an error.
  std::string out(deflateBound(&zs, static_cast<uLong>(data.size())) + 16, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = reinterpret_cast<Bytef*>(out.data());
  zs.avail_out = static_cast<uInt>(out.size());
  int rc = deflate(&zs, Z_FINISH);
  deflateEnd(&zs);
  if (rc != Z_STREAM_END) throw std::runtime_error("deflate");
  out.resize(zs.total_out);
  return out;
}

// Overwrites in place and never grows the string, so both bytes must already exist.
void PutLe16(std::string& bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<char>(value & 0xFF);
  bytes[offset + 1] = static_cast<char>(value >> 8);
}
void PutLe32(std::string& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Works on a finished archive that has no 64-bit record yet, because the directory's size is taken
// as all bytes from its start to the end record. The offsets in `built` describe the input; in the
// returned bytes the end record lies 76 bytes later.
std::string WithZip64EndRecord(const BuiltZip& built, std::size_t prefix, bool saturated) {
  std::string out = built.bytes.substr(0, built.end_record_offset);
  const std::uint64_t record_offset = out.size();
  const std::uint64_t entries = built.local_header_offsets.size();
  auto put = [&out](std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  put(0x06064B50, 4);
  // The fields after this one take 2 + 2 + 4 + 4 + 4 × 8 = 44 bytes.
  put(44, 8);  // the size of the rest of the record
  put(45, 2);
  put(45, 2);
  put(0, 4);
  put(0, 4);
  put(entries, 8);
  put(entries, 8);
  put(built.end_record_offset - built.central_directory_offset, 8);
  // File offsets include the prefix while recorded ones leave it out, so it is subtracted here and
  // in the locator.
  put(built.central_directory_offset - prefix, 8);
  put(0x07064B50, 4);
  put(0, 4);
  put(record_offset - prefix, 8);
  put(1, 4);
  std::string end = built.bytes.substr(built.end_record_offset);
  if (saturated) {
    // Offset 10 is the total entry count, 12 the directory's size and 16 its offset. Filled with
    // ones, they send a reader to the 64-bit record.
    PutLe16(end, 10, 0xFFFF);
    PutLe32(end, 12, 0xFFFFFFFFu);
    PutLe32(end, 16, 0xFFFFFFFFu);
  }
  return out + end;
}

BuiltZip BuildZip(const std::vector<ZipEntrySpec>& entries, const ZipBuildOptions& options) {
  BuiltZip built;
  std::string& out = built.bytes;
  out = options.prefix;
  // Subtracted from each recorded offset. With a 100-byte prefix, the first local header at file
  // offset 100 is recorded as 0, or as 100 when offsets include the prefix.
  const std::uint32_t offset_base =
      options.offsets_include_prefix ? 0 : static_cast<std::uint32_t>(options.prefix.size());

  struct Written {
    std::uint16_t flags, method;
    std::uint32_t crc, compressed, uncompressed, offset;
    std::string extra;
  };
  std::vector<Written> written;
  for (const ZipEntrySpec& e : entries) {
    Written w{};
    // CRC and size describe the plain data, so both are taken before compression and encryption.
    w.crc = e.stored_crc.value_or(Crc32(e.data));
    w.uncompressed = e.stored_uncompressed_size.value_or(static_cast<std::uint32_t>(e.data.size()));
    std::string payload = e.method == 8 ? DeflateRaw(e.data) : e.data;
    w.flags = e.extra_flags;
    if (e.data_descriptor) w.flags |= 0x0008;
    if (e.utf8_name) w.flags |= 0x0800;
    // An override changes just the label; the payload above was already made according to
    // `method`.
    w.method = e.stored_method.value_or(e.method);
    w.extra = e.extra;
    if (!e.password.empty() && e.aes_strength != 0) {
      w.flags |= 0x0001;
      payload = AesEncrypt(e.password, e.aes_strength, payload);
      // The extra field must record the method before 99, the marker for AES, takes its place in
      // the headers.
      w.extra += AesExtraField(e.aes_version, e.aes_strength, w.method);
      w.method = 99;
      // Version 2 leaves integrity to the authentication code and writes a zero CRC, unless the
      // test asked for a certain value.
      if (e.aes_version == 2 && !e.stored_crc) w.crc = 0;
    } else if (!e.password.empty()) {
      w.flags |= 0x0001;
      TraditionalCipher cipher(e.password);
      std::string encrypted;
      // The last byte of the encryption header lets a reader reject a wrong password early. It is
      // the CRC's high byte, or, when the CRC comes only after the data, the high byte of the DOS
      // time: 0x60 for 0x5A8C6000.
      std::uint8_t check = e.data_descriptor
                               ? static_cast<std::uint8_t>((e.dos_date_time >> 8) & 0xFF)
                               : static_cast<std::uint8_t>(w.crc >> 24);
      // Eleven fixed bytes and the check byte form the 12-byte header. It passes through the same
      // cipher state as the data, so it has to be encrypted first.
      for (int i = 0; i < 11; ++i)
        encrypted.push_back(
            static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(0x5A + i * 7))));
      encrypted.push_back(static_cast<char>(cipher.Encrypt(check)));
      for (char c : payload)
        encrypted.push_back(static_cast<char>(cipher.Encrypt(static_cast<std::uint8_t>(c))));
      payload = std::move(encrypted);
    }
    // Counts the encryption overhead too: 12 bytes more for the traditional cipher, and for
    // 256-bit AES 16 + 2 + 10 = 28.
    w.compressed = static_cast<std::uint32_t>(payload.size());
    w.offset = static_cast<std::uint32_t>(out.size()) - offset_base;
    built.local_header_offsets.push_back(out.size());

    Append32(out, 0x04034B50);
    Append16(out, 20);
    Append16(out, w.flags);
    Append16(out, w.method);
    Append32(out, e.dos_date_time);
    // With a descriptor the local header holds zeros; the real values follow the payload and stand
    // in the central header as well.
    Append32(out, e.data_descriptor ? 0 : w.crc);
    Append32(out, e.data_descriptor ? 0 : w.compressed);
    Append32(out, e.data_descriptor ? 0 : w.uncompressed);
    Append16(out, static_cast<std::uint16_t>(e.name.size()));
    Append16(out, static_cast<std::uint16_t>(w.extra.size()));
    out += e.name;
    out += w.extra;
    out += payload;
    if (e.data_descriptor) {
      Append32(out, 0x08074B50);
      Append32(out, w.crc);
      Append32(out, w.compressed);
      Append32(out, w.uncompressed);
    }
    written.push_back(w);
  }

  built.central_directory_offset = out.size();
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ZipEntrySpec& e = entries[i];
    const Written& w = written[i];
    built.central_header_offsets.push_back(out.size());
    Append32(out, 0x02014B50);
    // Two halves of one field: the format version in the low byte, the host system in the high
    // byte.
    out.push_back(static_cast<char>(e.made_by_version));
    out.push_back(static_cast<char>(e.host_system));
    Append16(out, 20);
    Append16(out, w.flags);
    Append16(out, w.method);
    Append32(out, e.dos_date_time);
    Append32(out, w.crc);
    Append32(out, w.compressed);
    Append32(out, w.uncompressed);
    Append16(out, static_cast<std::uint16_t>(e.name.size()));
    Append16(out, static_cast<std::uint16_t>(w.extra.size()));
    Append16(out, static_cast<std::uint16_t>(e.comment.size()));
    // The starting disk, at offset 34 of the header, and the internal attributes. The disk number
    // is what a split set has to patch later.
    Append16(out, 0);
    Append16(out, 0);
    Append32(out, e.external_attributes);
    Append32(out, w.offset);
    out += e.name;
    out += w.extra;
    out += e.comment;
  }
  // Measured before the 64-bit records are added, which do not belong to the directory.
  const std::uint32_t directory_size =
      static_cast<std::uint32_t>(out.size() - built.central_directory_offset);
  if (options.zip64_end_record) {
    const std::uint64_t record_at = out.size() - offset_base;
    auto append64 = [&out](std::uint64_t v) {
      Append32(out, static_cast<std::uint32_t>(v));
      Append32(out, static_cast<std::uint32_t>(v >> 32));
    };
    Append32(out, 0x06064B50);
    append64(44);
    Append16(out, 45);
    Append16(out, 45);
    Append32(out, 0);
    Append32(out, 0);
    append64(entries.size());
    append64(entries.size());
    append64(directory_size);
    append64(built.central_directory_offset - offset_base);
    Append32(out, 0x07064B50);
    Append32(out, 0);
    append64(record_at);
    Append32(out, 1);
  }
  // Only the counts are saturated in this form; the directory's size and offset below keep their
  // real values.
  const std::uint16_t count16 =
      options.zip64_end_record ? 0xFFFF : static_cast<std::uint16_t>(entries.size());
  // Set after the optional 64-bit records, so a slice from here holds the classic end record, the
  // comment and the trailing bytes.
  built.end_record_offset = out.size();
  Append32(out, 0x06054B50);
  Append16(out, options.disk_number);
  Append16(out, options.disk_number);
  Append16(out, count16);
  Append16(out, count16);
  Append32(out, directory_size);
  Append32(out, static_cast<std::uint32_t>(built.central_directory_offset) - offset_base);
  Append16(out, static_cast<std::uint16_t>(options.archive_comment.size()));
  out += options.archive_comment;
  out += options.trailing;
  return built;
}

std::string ZipBytes(const std::vector<ZipEntrySpec>& entries, const ZipBuildOptions& options) {
  return BuildZip(entries, options).bytes;
}

void WriteFileBytes(const std::string& path, std::string_view bytes) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) throw std::runtime_error("cannot write " + path);
  f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Binary mode keeps the bytes as they are. A file that cannot be opened throws, so it is not
// mistaken for an empty one.
std::string ReadFileBytes(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) throw std::runtime_error("cannot read " + path);
  std::ostringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace test_support
