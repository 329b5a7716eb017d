// The decoder that goes on past damage in a deflate stream: exact on sound streams, never a byte
// that the content does not hold on damaged ones (each known stretch between markers is a piece
// of the original, in order), most of what follows the damage brought back, and bounded work on
// any input.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "engine/unz/content_check.h"
#include "engine/unz/markup_fill.h"
#include "engine/unz/messages.h"
#include "engine/unz/resync_inflate.h"
#include "platform/text.h"
#include "tests/engine/engine_harness.h"
#include "tests/engine/hand_deflate.h"
#include "tests/support/zip_writer.h"

namespace {

const std::string kMarker(platform::kUnknownBytesMarker);

std::string Deflate(std::string_view data, int level, int strategy = Z_DEFAULT_STRATEGY) {
  return engine_test::RawDeflate(data, level, strategy);
}

// How many bytes zlib hands out of the first `prefix` bytes of a stream.
std::size_t DecodedFrom(std::string_view stream, std::size_t prefix) {
  z_stream z{};
  EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
  std::string buffer(1 << 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(stream.data()));
  z.avail_in = static_cast<uInt>(prefix);
  std::size_t total = 0;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buffer.data());
    z.avail_out = static_cast<uInt>(buffer.size());
    const int rc = inflate(&z, Z_NO_FLUSH);
    total += buffer.size() - z.avail_out;
    if (rc != Z_OK || z.avail_out != 0) break;
  }
  inflateEnd(&z);
  return total;
}

std::string Words(std::mt19937& rng, int count) {
  static const char* const kSyllables[] = {"ka", "lo",  "mi", "ne",  "ter", "sal", "vo",
                                           "ri", "den", "ma", "pro", "con", "ti",  "on",
                                           "al", "re",  "ex", "per", "ul",  "at",  "gra"};
  std::string text;
  for (int w = 0; w < count; ++w) {
    if (w > 0) text += ' ';
    const int syllables = 1 + static_cast<int>(rng() % 3);
    for (int s = 0; s < syllables; ++s) text += kSyllables[rng() % std::size(kSyllables)];
  }
  return text;
}

// Markup as a word processor writes it: paragraphs of runs with properties and ids.
std::string WordMarkup(std::size_t paragraphs, unsigned seed) {
  std::mt19937 rng(seed);
  std::string xml =
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n<w:document "
      "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><w:body>";
  char id[16];
  for (std::size_t p = 0; p < paragraphs; ++p) {
    std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(rng()));
    xml += std::string("<w:p w:rsidR=\"") + id +
           "\"><w:pPr><w:spacing w:after=\"120\" w:line=\"276\"/></w:pPr>";
    const int runs = 1 + static_cast<int>(rng() % 4);
    for (int r = 0; r < runs; ++r) {
      std::snprintf(id, sizeof id, "%08X", static_cast<unsigned>(rng()));
      xml += std::string("<w:r w:rsidRPr=\"") + id + "\"><w:rPr><w:sz w:val=\"" +
             std::to_string(20 + 2 * (rng() % 3)) + "\"/></w:rPr><w:t xml:space=\"preserve\">" +
             Words(rng, 3 + static_cast<int>(rng() % 12)) + ". </w:t></w:r>";
    }
    xml += "</w:p>";
  }
  return xml + "</w:body></w:document>";
}

std::string PlainText(std::size_t lines, unsigned seed) {
  std::mt19937 rng(seed);
  std::string text;
  for (std::size_t i = 0; i < lines; ++i)
    text += Words(rng, 4 + static_cast<int>(rng() % 10)) + ".\n";
  return text;
}

std::vector<std::string> Fragments(const std::string& recovered) {
  std::vector<std::string> pieces;
  std::size_t from = 0;
  for (;;) {
    const std::size_t marker = recovered.find(kMarker, from);
    pieces.push_back(recovered.substr(from, marker - from));
    if (marker == std::string::npos) return pieces;
    from = marker + kMarker.size();
  }
}

// Each known stretch is a piece of the original, after the piece before it.
::testing::AssertionResult Faithful(const std::string& recovered, const std::string& original) {
  std::size_t at = 0;
  for (const std::string& piece : Fragments(recovered)) {
    if (piece.empty()) continue;
    const std::size_t found = original.find(piece, at);
    if (found == std::string::npos)
      return ::testing::AssertionFailure()
             << "made-up bytes: \"" << piece.substr(0, 200) << "\" (" << piece.size() << " bytes)";
    at = found + piece.size();
  }
  return ::testing::AssertionSuccess();
}

std::size_t KnownBytes(const std::string& recovered) {
  std::size_t known = 0;
  for (const std::string& piece : Fragments(recovered)) known += piece.size();
  return known;
}

unz::ResyncResult Resync(std::string_view stream, std::uint64_t limit, bool markup = true,
                         const std::optional<unz::ToldContent>& told = std::nullopt) {
  unz::ResyncResult result;
  EXPECT_EQ(
      unz::ResyncInflate({reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()},
                         limit, result, told),
      markup);
  return result;
}

// What an entry's records tell of `content`, the local header repeating the directory.
unz::ToldContent ToldOf(std::string_view content) {
  return {content.size(),
          static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                           static_cast<uInt>(content.size()))),
          true};
}

std::string Text(const unz::ResyncResult& r) { return std::string(r.bytes.begin(), r.bytes.end()); }

struct Shape {
  const char* what;
  int level;
  int strategy;
};
const Shape kShapes[] = {{"stored", 0, Z_DEFAULT_STRATEGY},  {"level 1", 1, Z_DEFAULT_STRATEGY},
                         {"level 6", 6, Z_DEFAULT_STRATEGY}, {"level 9", 9, Z_DEFAULT_STRATEGY},
                         {"fixed codes", 6, Z_FIXED},        {"no matches", 6, Z_HUFFMAN_ONLY}};

TEST(ResyncInflate, SoundStreamsDecodeExactlyWithoutGaps) {
  const std::string contents[] = {WordMarkup(400, 1), "<a>" + std::string(70000, 'a') + "</a>"};
  for (const Shape& shape : kShapes) {
    for (const std::string& content : contents) {
      SCOPED_TRACE(shape.what);
      const unz::ResyncResult r =
          Resync(Deflate(content, shape.level, shape.strategy), content.size());
      EXPECT_TRUE(Text(r) == content);
      EXPECT_EQ(r.gaps, 0u);
      EXPECT_TRUE(r.ended);
    }
  }
}

// Encoders that cut copies short, and flushes that end a block inside a copy: the stream is
// sound, and decodes whole.
TEST(ResyncInflate, CopiesCutShortBySoundStreamsAreNoDamage) {
  const std::string content = WordMarkup(60, 3);
  z_stream z{};
  ASSERT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string flushed(content.size() * 2 + 1024, '\0');
  z.next_out = reinterpret_cast<Bytef*>(flushed.data());
  z.avail_out = static_cast<uInt>(flushed.size());
  for (std::size_t at = 0; at < content.size(); at += 1000) {
    const std::size_t n = std::min<std::size_t>(1000, content.size() - at);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.data() + at));
    z.avail_in = static_cast<uInt>(n);
    ASSERT_NE(deflate(&z, at + n < content.size() ? Z_SYNC_FLUSH : Z_FINISH), Z_STREAM_ERROR);
  }
  flushed.resize(z.total_out);
  deflateEnd(&z);
  // One copy cut short far into the stream reads as stray decoding would, unless the told size
  // and CRC vouch for the rest of the stream.
  const std::size_t late = content.find("<w:rPr>", content.size() / 2);
  ASSERT_NE(late, std::string::npos);
  const std::size_t earlier = content.rfind("<w:rPr>", late - 1);
  const std::string cut_late = engine_test::HandDeflate(
      content, 258, engine_test::ForcedCopy{late, 3, static_cast<std::uint32_t>(late - earlier)});
  const struct {
    const char* what;
    std::string stream;
    bool untold_too;
  } cases[] = {{"copies of at most 8 bytes", engine_test::HandDeflate(content, 8), true},
               {"a flush every 1000 bytes", flushed, true},
               {"one copy cut short late", cut_late, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool told : {false, true}) {
      if (!told && !c.untold_too) continue;
      const unz::ResyncResult r =
          Resync(c.stream, content.size(), true,
                 told ? std::optional<unz::ToldContent>(ToldOf(content)) : std::nullopt);
      EXPECT_TRUE(Text(r) == content);
      EXPECT_EQ(r.gaps, 0u);
      EXPECT_TRUE(r.ended);
    }
  }
}

// Stray decoding copies earlier bytes from wherever its bits point, which can read as content
// for long: here "number 50" in place of "number 51", where nothing else tells. An encoder would
// have taken the copy on, since the bytes after it match too; one that did not is stray.
TEST(ResyncInflate, ACopyThatCouldHaveGoneOnIsWhereDecodingWentAstray) {
  std::mt19937 rng(7);
  std::string content;
  for (int k = 10; k < 100; ++k)
    content += "<a:p><a:r><a:t>Paragraph number " + std::to_string(k) +
               " holds words: " + Words(rng, 8) + "</a:t></a:r></a:p>\n";
  const std::size_t source = content.find("number 50");
  const std::size_t at = content.find("number 51");
  std::string read = content;
  read.replace(at, 9, "number 50");
  const std::string stream = engine_test::HandDeflate(
      read, 258, engine_test::ForcedCopy{at, 9, static_cast<std::uint32_t>(at - source)});
  ASSERT_EQ(engine_test::RawInflate(stream), read);  // the stream reads the stray copy soundly
  for (const bool told : {false, true}) {
    SCOPED_TRACE(told ? "size told" : "size not told");
    const unz::ResyncResult r =
        Resync(stream, content.size(), true,
               told ? std::optional<unz::ToldContent>(ToldOf(content)) : std::nullopt);
    const std::string got = Text(r);
    EXPECT_TRUE(Faithful(got, content));
    EXPECT_TRUE(r.gaps > 0 || r.stray_dropped);
    EXPECT_NE(got.find("Paragraph number 10 holds"), std::string::npos);
    if (told) {
      EXPECT_NE(got.find("Paragraph number 99 holds"), std::string::npos) << got;
    }
  }
}

// Plain text and binary content have no structure that stray decoding breaks: a restart could
// not be told from a false one, so they are left to the first pass.
TEST(ResyncInflate, ContentThatIsNotMarkupIsLeftAlone) {
  for (const std::string& content : {PlainText(2000, 2), std::string(5000, '\x01')}) {
    std::string damaged = Deflate(content, 6);
    damaged[damaged.size() / 2] ^= 0x55;
    Resync(damaged, content.size(), false);
  }
}

// Each damage is decoded twice: as an entry whose records tell its size and CRC (the usual case)
// and as one whose records do not.
TEST(ResyncInflate, DamagedStreamsGoOnPastTheDamageAndMakeNothingUp) {
  struct Damage {
    const char* what;
    std::size_t length;
    int fill;  // -1: random bytes
  };
  const Damage damages[] = {
      {"16 random bytes", 16, -1}, {"64 bytes of ones", 64, 0xFF}, {"a zeroed sector", 512, 0}};
  const std::string content = WordMarkup(800, 3);
  for (const bool told : {false, true}) {
    std::mt19937 rng(5);
    double share = 0;
    int cases = 0;
    for (const Shape& shape : kShapes) {
      const std::string stream = Deflate(content, shape.level, shape.strategy);
      for (const Damage& damage : damages) {
        for (const double where : {0.25, 0.5, 0.75}) {
          SCOPED_TRACE(std::string(shape.what) + ", " + damage.what + " at " +
                       std::to_string(where) + (told ? ", size told" : ""));
          const std::size_t at =
              static_cast<std::size_t>(static_cast<double>(stream.size()) * where);
          std::string damaged = stream;
          for (std::size_t i = at; i < at + damage.length && i < damaged.size(); ++i)
            damaged[i] = static_cast<char>(damage.fill < 0 ? rng() & 0xFF : damage.fill);
          const unz::ResyncResult r =
              Resync(damaged, content.size(), true,
                     told ? std::optional<unz::ToldContent>(ToldOf(content)) : std::nullopt);
          const std::string recovered = Text(r);
          // Stored blocks hold damaged bytes as they are, with nothing to tell them from content.
          if (shape.level != 0) {
            ASSERT_TRUE(Faithful(recovered, content));
          }
          EXPECT_LE(recovered.size(), content.size());
          const std::size_t before = DecodedFrom(stream, at);
          const std::size_t known = KnownBytes(recovered);
          const double after = known > before ? static_cast<double>(known - before) /
                                                    static_cast<double>(content.size() - before)
                                              : 0.0;
          share += after;
          ++cases;
          // A stored stream loses nothing but the damage.
          if (shape.level == 0) {
            EXPECT_GT(after, 0.9);
          }
        }
      }
    }
    // Over the table, most of what lies after the damage comes back.
    std::printf("%s: %.3f of the bytes after the damage\n", told ? "told" : "untold",
                share / cases);
    EXPECT_GT(share / cases, 0.6);
  }
}

// A run of zeros (or of ones) is where the damage begins: every tag that decoded before it is
// kept, however soon after it decoding was seen to go astray.
TEST(ResyncInflate, ARunOfZerosKeepsTheTagsThatDecodedBeforeIt) {
  const std::string content = WordMarkup(300, 4);
  for (const Shape& shape : kShapes) {
    if (shape.level == 0) continue;  // stored bytes stand where they are anyway
    const std::string stream = Deflate(content, shape.level, shape.strategy);
    for (const char fill : {'\x00', '\xFF'}) {
      for (const double where : {0.3, 0.5, 0.7}) {
        SCOPED_TRACE(std::string(shape.what) + (fill == 0 ? ", zeros" : ", ones") + " at " +
                     std::to_string(where));
        const std::size_t at = static_cast<std::size_t>(static_cast<double>(stream.size()) * where);
        std::string damaged = stream;
        for (std::size_t i = at; i < at + 64; ++i) damaged[i] = fill;
        const std::string recovered = Text(Resync(damaged, content.size()));
        ASSERT_TRUE(Faithful(recovered, content));
        // Whole symbols lie in the bytes before the run; the cut ends at a tag's end.
        const std::size_t sound = DecodedFrom(stream, at - 8);
        const std::size_t tag_end = content.rfind('>', sound - 1) + 1;
        EXPECT_GE(Fragments(recovered).front().size(), tag_end);
      }
    }
  }
}

// A small part often opens with one long root tag that declares its namespaces; damage inside
// it must not cost the kilobytes of it that decoded soundly, which later copies read from.
TEST(ResyncInflate, DamageInsideALongTagKeepsWhatDecodedBeforeIt) {
  std::mt19937 rng(11);
  std::string root = "<w:document";
  for (int n = 0; root.size() < 4000; ++n)
    root += " xmlns:p" + std::to_string(n) + "=\"http://example.org/" + Words(rng, 3) + "\"";
  const std::string body = WordMarkup(30, 12);
  const std::string content = root + body.substr(body.find("><w:body>"));
  const std::string stream = Deflate(content, 6);
  const std::size_t at = stream.size() / 4;
  const std::size_t before = DecodedFrom(stream, at);
  ASSERT_LT(before, root.size());  // the damage lies inside the root tag
  std::string damaged = stream;
  for (std::size_t i = at; i < at + 16; ++i) damaged[i] = static_cast<char>(rng() & 0xFF);
  const std::string recovered = Text(Resync(damaged, content.size()));
  ASSERT_TRUE(Faithful(recovered, content));
  // Only the doubted stretch before the point where decoding went astray is given up.
  EXPECT_GE(KnownBytes(recovered) + 1024, before);
}

// Inside a long attribute value stray decoding breaks no rule until a quote or a bracket comes,
// and can read on past the doubted bytes: none of the value's known part may be kept after a cut
// that falls in it.
TEST(ResyncInflate, DamageInsideALongAttributeValueKeepsNoStrayBytes) {
  int cases = 0;
  for (unsigned seed = 1; seed <= 40; ++seed) {
    std::mt19937 rng(seed);
    std::string content =
        "<?xml version=\"1.0\"?><w:document w:note=\"" + Words(rng, 500) + "\"><w:body>";
    for (int p = 0; p < 40; ++p)
      content += "<w:p><w:r><w:t>" + Words(rng, 8) + "</w:t></w:r></w:p>";
    content += "</w:body></w:document>";
    for (const int level : {1, 6, 9}) {
      const std::string stream = Deflate(content, level);
      for (const double where : {0.1, 0.2, 0.3}) {
        SCOPED_TRACE("seed " + std::to_string(seed) + ", level " + std::to_string(level) + " at " +
                     std::to_string(where));
        std::string damaged = stream;
        const std::size_t at = static_cast<std::size_t>(static_cast<double>(stream.size()) * where);
        for (std::size_t i = at; i < at + 16; ++i) damaged[i] = static_cast<char>(rng() & 0xFF);
        ASSERT_TRUE(Faithful(Text(Resync(damaged, content.size())), content));
        ++cases;
      }
    }
  }
  EXPECT_EQ(cases, 360);
}

// A part of a few kilobytes as a word processor writes it: the root tag declares a few dozen
// namespaces, which the body never repeats.
std::string SmallPart(unsigned seed) {
  std::mt19937 rng(31);
  std::string root = "<w:document";
  for (int n = 0; root.size() < 2000; ++n)
    root += " xmlns:w" + std::to_string(n) + "=\"http://schemas.example.org/" + Words(rng, 2) +
            "/" + std::to_string(2006 + n) + "/main\"";
  const std::string body = WordMarkup(12, seed);
  return root + body.substr(body.find("><w:body>"));
}

// The known bytes after the first marker, against the bytes after what decodes before `at`.
double ShareAfter(const std::string& recovered, const std::string& content,
                  const std::string& stream, std::size_t at) {
  const std::size_t before = DecodedFrom(stream, at);
  const std::size_t marker = recovered.find(kMarker);
  const std::size_t after = marker == std::string::npos ? 0 : KnownBytes(recovered.substr(marker));
  return static_cast<double>(after) / static_cast<double>(content.size() - before);
}

// In a small part the bytes before the damage are mostly namespace declarations: no sequence
// tells the gap's length, and almost every later copy reaches into the gap. The size that the
// entry's records tell gives the length.
TEST(ResyncInflate, ASmallPartComesBackPastItsDamageWhenItsSizeIsTold) {
  // A run of zeros is the damage itself: decoding past it is in step as soon as paths meet, so
  // nothing after it is doubted. Random bytes may end anywhere, and a restart near them is.
  const struct {
    const char* what;
    int fill;  // -1: random bytes
    std::size_t length;
    double least;  // the share of the bytes after the damage that must come back
  } damages[] = {{"16 random bytes", -1, 16, 0.3}, {"64 zero bytes", 0, 64, 0.45}};
  for (const auto& damage : damages) {
    std::mt19937 rng(31);
    double share = 0;
    int cases = 0;
    for (const unsigned seed : {1u, 2u, 3u}) {
      const std::string content = SmallPart(seed);
      for (const int level : {1, 6, 9}) {
        const std::string stream = Deflate(content, level);
        for (const double where : {0.5, 0.75}) {
          SCOPED_TRACE(std::string(damage.what) + ", seed " + std::to_string(seed) + ", level " +
                       std::to_string(level) + " at " + std::to_string(where));
          const std::size_t at =
              static_cast<std::size_t>(static_cast<double>(stream.size()) * where);
          std::string damaged = stream;
          for (std::size_t i = at; i < at + damage.length; ++i)
            damaged[i] = static_cast<char>(damage.fill < 0 ? rng() & 0xFF : damage.fill);
          const std::string recovered =
              Text(Resync(damaged, content.size(), true, ToldOf(content)));
          ASSERT_TRUE(Faithful(recovered, content));
          share += ShareAfter(recovered, content, stream, at);
          ++cases;
        }
      }
    }
    std::printf("%s: %.3f of the bytes after the damage\n", damage.what, share / cases);
    EXPECT_GT(share / cases, damage.least) << damage.what;
  }
}

// Damage in the first symbols: a copy reaches before the first byte, and decoding fails with one
// byte out. Its kind is told from it, so the bytes past the damage come back, with no blanks
// standing for the unknown ones.
TEST(ResyncInflate, DamageInTheFirstSymbolsStillTellsMarkup) {
  const std::string content = WordMarkup(40, 5);
  const std::string stream =
      engine_test::HandDeflate(content, 258, engine_test::ForcedCopy{1, 4, 900});
  const unz::ResyncResult r = Resync(stream, content.size(), true, ToldOf(content));
  const std::string recovered = Text(r);
  EXPECT_GE(r.gaps, 1u);
  ASSERT_TRUE(Faithful(recovered, content));
  EXPECT_GT(KnownBytes(recovered), content.size() / 2);
}

// Bytes after a last block's end may be damage that made the end up, or just bytes: told the
// content's size and CRC, as an entry's records tell them, the decoder lets a matching end stand.
TEST(ResyncInflate, AnEndThatMatchesTheToldContentStandsWhateverFollowsIt) {
  const std::string content = WordMarkup(40, 21);
  const unz::ToldContent told = ToldOf(content);
  for (const std::string& after :
       {std::string(600, '\x5A'), std::string(600, '\xFF'), Deflate(WordMarkup(20, 22), 6)}) {
    const std::string stream = Deflate(content, 6) + after;
    unz::ResyncResult r;
    ASSERT_TRUE(unz::ResyncInflate(
        {reinterpret_cast<const std::uint8_t*>(stream.data()), stream.size()}, 1 << 20, r, told));
    EXPECT_TRUE(Text(r) == content);
    EXPECT_EQ(r.gaps, 0u);
  }
}

// The data end before the content the records tell: at a last block's end, or inside a symbol.
// Where the data are all there and two records tell the size, damage just before their end made
// it up, and the bytes before it are doubted as before any fault; where the data were cut off,
// what decoded stands, with a marker after it unless the end was a block's.
TEST(ResyncInflate, DataEndingShortOfTheToldSizeAreDamageWhenAllOfThemAreThere) {
  const std::string content = WordMarkup(40, 23);
  const std::string whole_stream = Deflate(content, 6);
  const struct {
    const char* what;
    std::string stream;
    bool ends_block;
  } shapes[] = {
      {"a last block's end", Deflate(content.substr(0, content.size() / 2), 6), true},
      {"inside a symbol", whole_stream.substr(0, whole_stream.size() / 2), false},
  };
  for (const auto& shape : shapes) {
    const std::size_t decoded = DecodedFrom(shape.stream, shape.stream.size());
    for (const bool whole : {true, false}) {
      SCOPED_TRACE(std::string(shape.what) + (whole ? ", all the data" : ", data cut off"));
      unz::ToldContent told = ToldOf(content);
      told.data_whole = whole;
      const std::string recovered = Text(Resync(shape.stream, content.size(), true, told));
      ASSERT_TRUE(Faithful(recovered, content));
      if (whole) {
        EXPECT_TRUE(recovered.ends_with(kMarker));
        EXPECT_LE(KnownBytes(recovered) + 256, decoded);
      } else {
        EXPECT_EQ(recovered.ends_with(kMarker), !shape.ends_block);
        EXPECT_GE(KnownBytes(recovered) + 16, decoded);
      }
    }
  }
}

TEST(ResyncInflate, HostileInputEndsAndStaysWithinItsLimit) {
  std::mt19937 rng(7);
  std::string random(50000, '\0');
  for (char& c : random) c = static_cast<char>(rng() & 0xFF);
  // Fixed-code headers over and over: each decodes a few symbols of printable text.
  std::string headers;
  while (headers.size() < 50000) headers += "\x02\x41\x42\x43";
  // Stored headers whose lengths agree, each followed by too few bytes.
  std::string stored;
  while (stored.size() < 50000) stored += std::string("\x00\x10\x00\xEF\xFF", 5) + "abc";
  const std::string markup = Deflate(WordMarkup(200, 8), 6);
  for (const std::string& input : {random, headers, stored, markup + random}) {
    unz::ResyncResult r;
    unz::ResyncInflate({reinterpret_cast<const std::uint8_t*>(input.data()), input.size()}, 100000,
                       r);
    EXPECT_LE(r.bytes.size(), 100000u);
  }
}

TEST(ContentCheck, MarkupRulesAndWhatUnknownBytesLeaveOpen) {
  const struct {
    const char* bytes;
    bool lost_first;  // unknown bytes come before them
    bool office;      // held to the Office formats' rules
    bool good;
  } cases[] = {
      {"<a x=\"1\" y='2'><b/>text &amp; more &#169;<!-- c --><?pi x?><![CDATA[<]]></a>", false,
       false, true},
      {"<a></b>", false, false, false},                       // closes what is not open
      {"<a x=1>", false, false, false},                       // unquoted value
      {"<a>x > y</a>", false, false, false},                  // a bare '>' in text
      {"<a>&amp</a>", false, false, false},                   // entity not closed
      {"<a x=\"1\"y=\"2\">", false, false, false},            // no blank between attributes
      {"<a>\x01</a>", false, false, false},                   // control byte
      {"<a>\xC3\x28</a>", false, false, false},               // broken UTF-8
      {"<a x=\"1\" y=\"2\" x=\"3\">", false, false, false},   // an attribute named twice
      {"<a x=\"1\"><b x=\"2\"/></a>", false, false, true},    // the same name in another tag
      {"<a xmlns:b=\"urn:b c\">", false, true, false},        // a blank in a namespace's address
      {"<a xmlns=\"urn:b\" b=\"c d\">", false, false, true},  // and in another value
      {"<a x=\"R&D\">", false, false, false},                 // a bare '&' in a value
      {"<a x=\"R&amp;D\"/>", false, false, true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone='yes' ?><a/>", false, false, true},
      {"<?xml version=\"1.0\" encoding=\"UTF-8n=\"1.0\"?>", false, false, false},  // stray bytes
      {"<?xml version=\"1.0\"><a/>", false, false, false},        // a declaration ends with "?>"
      {"<?xml-stylesheet href=\"a\"?><a/>", false, false, true},  // another instruction
      {"<a><b/>text</a>", false, true, false},                    // text after an element
      {"<a>text<b/></a>", false, true, false},                    // an element after text
      {"<a>\r\n  <b>x</b>\n</a>", false, true, true},             // blanks between elements
      {"\xEF\xBB\xBF<a>x</a>", false, true, true},                // a byte-order mark first
      {"</a></b><c>x</c>", true, false, true},    // closes elements opened before the gap
      {"=\"3\"/></a>", true, false, true},        // inside a tag
      {"ue\" x=\"1\">t</a>", true, false, true},  // inside a value
      {"x=\"1\" x=\"2\"/>", true, false, true},   // the first name began before the gap
      {"rPr><w:t>x</w:t>", true, false, true},    // inside a closing tag's name
      {"/w:p>", true, false, true},               // right after '<'
      {"mp;x</a>", true, false, true},            // inside an entity
      {"xt</w:t></w:r>", true, true, true},       // text whose start tag was lost
      {"xt<w:r>", true, true, false},             // text, then an element
      {"w:rsidRnul salonex.C/w:rPr><a>", true, false, false},  // no place reads this
      {"<a><b></a>", true, false, false},  // elements opened after the gap must close in order
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    unz::ContentCheck check;
    if (c.office) check.HoldToOfficeRules();
    if (c.lost_first) check.Lose();
    const std::string_view bytes(c.bytes);
    EXPECT_EQ(check.Accept(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              c.good);
  }
}

TEST(ContentCheck, TellsOfficePartsByTheirNamespaces) {
  const struct {
    const char* bytes;
    bool office;
  } cases[] = {
      {"<?xml version=\"1.0\"?><w:document xmlns:w=\"http://schemas.openxmlformats.org/"
       "wordprocessingml/2006/main\">",
       true},
      {"\xEF\xBB\xBF<worksheet xmlns=\"http://purl.oclc.org/ooxml/spreadsheetml/main\">", true},
      {"<w:document "
       "xmlns:wpc=\"http://schemas.microsoft.com/office/word/2010/wordprocessingCanvas\">",
       true},
      {"<html xmlns=\"http://www.w3.org/1999/xhtml\"><p>a <b>b</b></p>", false},
      {"http://schemas.openxmlformats.org/ in plain text", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    const std::string_view bytes(c.bytes);
    EXPECT_EQ(unz::ContentCheck::LooksLikeOfficePart(
                  reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()),
              c.office);
  }
}

TEST(MarkupFill, FillsNamesAndBracketsThatTheirNeighboursSettle) {
  std::string bytes;
  for (int i = 0; i < 5; ++i)
    bytes += std::string("<w:r><w:rPr>") + (i == 4 ? "<w:i/>" : "<w:b/>") +
             "<w:sz w:val=\"22\"/></w:rPr><w:t>word" + std::to_string(i) + "</w:t></w:r>";
  const auto fill = [&](std::size_t at, std::size_t length, std::string* result) {
    std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
    std::vector<std::uint8_t> unknown(data.size(), 0);
    for (std::size_t i = at; i < at + length; ++i) unknown[i] = 1;
    const std::uint64_t filled = unz::FillMarkupFromContext(data, unknown);
    *result = std::string(data.begin() + static_cast<std::ptrdiff_t>(at),
                          data.begin() + static_cast<std::ptrdiff_t>(at + length));
    return filled;
  };
  const std::size_t third = bytes.find("<w:r>", bytes.find("word1"));
  std::string got;
  // A tag's name and brackets, settled by the three other places with the same neighbours.
  const std::size_t name = bytes.find("w:sz", third);
  EXPECT_EQ(fill(name, 4, &got), 4u);
  EXPECT_EQ(got, "w:sz");
  const std::size_t brackets = bytes.find("\"/></w:rPr>", third) + 1;
  EXPECT_EQ(fill(brackets, 9, &got), 9u);
  EXPECT_EQ(got, "/></w:rPr");
  // Never: text, an attribute value, or a name the other places do not agree on.
  EXPECT_EQ(fill(bytes.find("word2") + 1, 3, &got), 0u);
  EXPECT_EQ(fill(bytes.find("22", third), 2, &got), 0u);
  EXPECT_EQ(fill(bytes.find("<w:b/>", third) + 3, 1, &got), 0u);
}

// Numbers differ from place to place (a cell's row, an id), the markup after them does not: a run
// that closes a value or begins a tag is settled by places whose neighbours differ only in their
// digits. A fill never holds a digit itself.
TEST(MarkupFill, NeighboursMatchWhateverTheirNumbers) {
  std::string sheet;
  for (int row = 10; row < 40; ++row) {
    const std::string n = std::to_string(row);
    sheet += "<row r=\"" + n + "\"><c r=\"A" + n + "\" s=\"3\"><v>" + std::to_string(row * 7) +
             "</v></c><c r=\"B" + n + "\"><v>" + std::to_string(row * 13) + "</v></c></row>";
  }
  std::string word;
  for (int i = 0; i < 5; ++i)
    word += "<w:p w:rsidR=\"00A1" + std::to_string(i) + "\"><w:r><w:t>word" + std::to_string(i) +
            "</w:t></w:r></w:p>";
  struct Case {
    const char* what;
    const std::string* bytes;
    std::size_t at;
    std::size_t length;
    const char* fill;                              // nullptr: left unknown
    std::size_t also_unknown = std::string::npos;  // a byte after the run not known either
  };
  const std::size_t b25 = sheet.find("<c r=\"B25\"");
  const Case cases[] = {
      {"the end of a reference and the next tag's bracket", &sheet, b25 + 9, 3, "\"><"},
      {"the same, before a value not known whole", &sheet, b25 + 9, 3, "\"><", b25 + 16},
      {"the same, before a tag not known whole", &sheet, b25 + 9, 3, nullptr, b25 + 13},
      {"a run that begins inside the value it would add to", &sheet, b25 + 8, 4, nullptr},
      {"a run holding a number", &sheet, sheet.find(" s=\"3\"", b25 - 40), 6, nullptr},
      {"a tag's start after another tag", &word, word.find("<w:t>word3"), 3, "<w:"},
      {"text after a tag", &word, word.find("word3") + 1, 3, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> data(c.bytes->begin(), c.bytes->end());
    std::vector<std::uint8_t> unknown(data.size(), 0);
    for (std::size_t i = c.at; i < c.at + c.length; ++i) unknown[i] = 1;
    if (c.also_unknown != std::string::npos) unknown[c.also_unknown] = 1;
    unz::FillMarkupFromContext(data, unknown);
    const bool filled = unknown[c.at] == 0;
    EXPECT_EQ(filled, c.fill != nullptr) << c.what;
    if (filled && c.fill != nullptr) {
      EXPECT_EQ(std::string(data.begin() + static_cast<std::ptrdiff_t>(c.at),
                            data.begin() + static_cast<std::ptrdiff_t>(c.at + c.length)),
                c.fill)
          << c.what;
    }
  }
}

// A slide closes a text body in shapes and in table cells, the one as </p:txBody>, the other as
// </a:txBody>, after the same bytes. The tag that follows tells which: a fill that stopped at the
// bracket took the shapes' name for a cell's.
TEST(MarkupFill, AClosingNameIsToldByTheTagThatFollows) {
  const std::string paragraph = "<a:p><a:endParaRPr lang=\"en-US\"/></a:p>";
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += "<p:sp><p:txBody>" + paragraph + "</p:txBody></p:sp>";
  const std::size_t cell = bytes.size();
  bytes += "<a:tc><a:txBody>" + paragraph + "</a:txBody><a:tcPr/></a:tc>";
  std::vector<std::uint8_t> data(bytes.begin(), bytes.end());
  std::vector<std::uint8_t> unknown(data.size(), 0);
  const std::size_t name = bytes.find("</a:txBody>", cell) + 2;
  unknown[name] = 1;
  EXPECT_EQ(unz::FillMarkupFromContext(data, unknown), 0u);
  EXPECT_EQ(unknown[name], 1);
}

// Through the engine: the part is written again with what the careful decoder brought back, and
// the gap and the CRC that cannot match are both reported; a test run reports the same.
TEST(EngineResync, DamagedPartIsRecoveredPastItsDamageAndTheGapReported) {
  const std::string content = WordMarkup(800, 9);
  const std::string name = "word/document.xml";
  for (const bool test_run : {false, true}) {
    SCOPED_TRACE(test_run ? "test run" : "extraction");
    auto [built, data_start, compressed] = engine_test::OneEntryZip(name, content);
    for (std::size_t i = compressed / 2; i < compressed / 2 + 16; ++i)
      built.bytes[data_start + i] = static_cast<char>(built.bytes[data_start + i] ^ 0xA7);
    engine_test::EngineHarness h;
    h.test = test_run;
    EXPECT_EQ(h.Run(built.bytes), 1);
    const auto faults = h.Messages(true);
    ASSERT_EQ(faults.size(), 2u);
    EXPECT_EQ(faults[0].code, unz::kErrDamaged);
    EXPECT_NE(faults[0].text.find("decoding went on after"), std::string::npos) << faults[0].text;
    EXPECT_EQ(faults[1].code, unz::kErrCrc);
    if (test_run) continue;
    const std::string out = h.Out(name);
    EXPECT_TRUE(Faithful(out, content));
    EXPECT_NE(out.find(kMarker), std::string::npos);
    // Most of the second half is back.
    EXPECT_GT(KnownBytes(out), content.size() * 3 / 4);
  }
}

// The size measures the gap only where a second record repeats it: a directory whose size is
// wrong would move every copy across the gap onto other bytes.
TEST(EngineResync, OnlyASizeThatTwoRecordsTellMeasuresTheGap) {
  const std::string name = "word/document.xml";
  const std::string content = SmallPart(3);
  struct Case {
    const char* what;
    bool data_descriptor;
    std::int64_t directory_size_off;  // added to the size the central header gives
    bool measured;
  };
  const Case cases[] = {{"local header repeats the size", false, 0, true},
                        {"data descriptor repeats the size", true, 0, true},
                        {"directory alone gives a larger size", false, 1000, false},
                        {"directory alone gives a smaller size", false, -300, false},
                        {"directory and data descriptor differ", true, 1000, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto [built, data_start, compressed] =
        engine_test::OneEntryZip(name, content, c.data_descriptor);
    const std::string stream = built.bytes.substr(data_start, compressed);
    const std::size_t at = compressed / 2;
    std::mt19937 rng(7);
    for (std::size_t i = at; i < at + 16; ++i)
      built.bytes[data_start + i] = static_cast<char>(rng() & 0xFF);
    test_support::PutLe32(built.bytes, built.central_header_offsets[0] + 24,
                          static_cast<std::uint32_t>(static_cast<std::int64_t>(content.size()) +
                                                     c.directory_size_off));
    engine_test::EngineHarness h;
    h.Run(built.bytes);
    const std::string out = h.Out(name);
    ASSERT_TRUE(Faithful(out, content));
    const double share = ShareAfter(out, content, stream, at);
    if (c.measured) {
      EXPECT_GT(share, 0.2);
    } else {
      EXPECT_LT(share, 0.2);
    }
  }
}

}  // namespace

// Damage near a part's end leaves no restart: the careful decoder drops what decoding went astray
// on, with the bytes before it that stray decoding can give. The plain decoders' output keeps
// them, and stands only where nothing was dropped.
TEST(EngineResync, WithoutARestartWhatStrayDecodingGaveIsDropped) {
  const std::string name = "xl/worksheets/sheet1.xml";
  std::string content =
      "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>";
  for (int row = 1; row <= 12; ++row) {
    content += "<row r=\"" + std::to_string(row) + "\">";
    for (const char column : {'A', 'B', 'C'})
      content += "<c r=\"" + std::string(1, column) + std::to_string(row) + "\" t=\"s\"><v>" +
                 std::to_string(row * 3 + column - 'A') + "</v></c>";
    content += "</row>";
  }
  content += "</sheetData></worksheet>";
  int dropped = 0;
  for (unsigned seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    auto [built, data_start, compressed] = engine_test::OneEntryZip(name, content);
    // Sixteen bytes within the last quarter, which a restart past them has too little to vouch for.
    std::mt19937 rng(seed);
    const std::size_t at = compressed * 3 / 4 + rng() % (compressed / 8);
    for (std::size_t i = at; i < at + 16 && i + 4 < compressed; ++i)
      built.bytes[data_start + i] = static_cast<char>(rng() & 0xFF);
    engine_test::EngineHarness h;
    h.Run(built.bytes);
    const std::string out = h.Out(name);
    EXPECT_TRUE(Faithful(out, content));
    for (const auto& fault : h.Messages(true))
      if (fault.code == unz::kErrDamaged &&
          fault.text.find("decoding went on") == std::string::npos)
        ++dropped;
  }
  EXPECT_GT(dropped, 0);  // the cases reach what the test is about
}
