// The XML scanner: the parts it reports for small inputs, attributes, encodings, and inputs cut
// off at every byte.
#include "convert/xml_parser.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/temp_folder.h"

namespace {

using convert::TXmlParser;
using convert::XmlPart;

// One part as "code[name]{text}"; a zero byte is shown as "\0" so that cases stay readable.
std::string RenderPart(const TXmlParser& p) {
  std::string out = std::to_string(static_cast<int>(p.CurPartType()));
  out += '[';
  out += p.CurName();
  out += "]{";
  for (char c : p.CurContent()) {
    if (c == '\0')
      out += "\\0";
    else
      out += c;
  }
  out += '}';
  return out;
}

// Every part of a scan, concatenated. The step count is bounded so a scanner that stops moving
// fails instead of hanging.
std::string Trace(TXmlParser& p, std::size_t input_size) {
  std::string out;
  p.StartScan();
  p.SetNormalize(false);
  std::size_t steps = 0;
  while (p.Scan()) {
    out += RenderPart(p);
    if (++steps > input_size + 1) {
      out += "<<no progress>>";
      break;
    }
  }
  return out;
}

std::string TraceOf(std::string_view input) {
  TXmlParser p;
  p.SetLostBytesMarked(true);  // changes nothing for input without the marker
  p.LoadFromBuffer(input);
  return Trace(p, input.size());
}

struct ScanCase {
  std::string_view input;
  std::string_view parts;
};

const ScanCase kScanCases[] = {
    // Kinds, and the current name kept across text parts.
    {"", ""},
    {"<a>hi</a>", "5[a]{}8[a]{hi}7[a]{hi}"},
    {"<a/>", "6[a]{}"},
    {"<a />", "6[a]{}"},
    {"<w:t>x</w:t>tail", "5[w:t]{}8[w:t]{x}7[w:t]{x}8[w:t]{tail}"},
    {"<a><b/>t</a>", "5[a]{}6[b]{}8[b]{t}7[a]{t}"},
    {"<a\tx='1'>", "5[a]{}"},
    {"<a\r\n>", "5[a]{}"},
    {"<a>\r\n  <b>", "5[a]{}8[a]{\r\n  }5[b]{\r\n  }"},
    {"plain text", "8[]{plain text}"},
    // Declaration and doctype clear name and text; comments change neither.
    {"<?xml version=\"1.0\"?><a>", "1[]{}5[a]{}"},
    {"<a>t<?xml version=\"1.0\"?>", "5[a]{}8[a]{t}1[]{}"},
    {"<a>t<!DOCTYPE a [<!ELEMENT a ANY>]><b>", "5[a]{}8[a]{t}4[]{}5[b]{}"},
    {"<a>t<!-- c > d --><b>", "5[a]{}8[a]{t}2[a]{t}5[b]{t}"},
    {"<a>t<!----><b>", "5[a]{}8[a]{t}2[a]{t}5[b]{t}"},
    {"<!x>", "4[]{}"},
    // Processing instructions give target and content.
    {"<?pi some data?>", "3[pi]{some data}"},
    {"<?pi?>", "3[pi]{}"},
    {"<?pi a > b ?>t", "3[pi]{a > b }8[pi]{t}"},
    {"<?xml-stylesheet href=\"s\"?>", "3[xml-stylesheet]{href=\"s\"}"},
    // CDATA is raw.
    {"<a><![CDATA[<b>&amp;]]></a>", "5[a]{}9[a]{<b>&amp;}7[a]{<b>&amp;}"},
    {"<a><![CDATA[]]>", "5[a]{}9[a]{}"},
    {"<a><![CDATA[x]y]]>", "5[a]{}9[a]{x]y}"},
    // References in text.
    {"&lt;&gt;&amp;&apos;&quot;", "8[]{<>&'\"}"},
    {"&#65;&#x42;&#x263A;", "8[]{AB\xE2\x98\xBA}"},
    {"&#233;&#x1F600;", "8[]{\xC3\xA9\xF0\x9F\x98\x80}"},
    {"&#0065;&#x0000041;", "8[]{AA}"},
    {"&nbsp;&unknown;", "8[]{&nbsp;&unknown;}"},
    {"&amp &#; &#x; &#xG1; &#12a; &#X41;", "8[]{&amp &#; &#x; &#xG1; &#12a; &#X41;}"},
    {"&#0;&#xD800;&#x110000;&#99999999999;", "8[]{&#0;&#xD800;&#x110000;&#99999999999;}"},
    {"a&", "8[]{a&}"},
    {"&amp;amp;", "8[]{&amp;}"},
    {"\t a\r\nb \n", "8[]{\t a\r\nb \n}"},
    // Malformed UTF-8 passes unchanged; a leading byte-order mark is not text.
    {"\xFF\xC3(", "8[]{\xFF\xC3(}"},
    {"\xEF\xBB\xBF<a>", "5[a]{}"},
    // A zero byte ends the data.
    {"<a>x", "5[a]{}8[a]{x}"},
    {std::string_view("<a>x\0<b>y", 9), "5[a]{}8[a]{x}"},
    {std::string_view("\0<a>", 4), ""},
    // Malformed markup, reported as far as it goes.
    {"<a", "5[a]{}"},
    {"<a b=\"1", "5[a]{}"},
    {"</a", "7[a]{}"},
    {"<", "5[]{}"},
    {"< a>", "5[]{}"},
    {"<a x=\"1><b>t", "5[a]{}5[b]{}8[b]{t}"},
    {"<a <b>", "5[a]{}5[b]{}"},
    {"</a <b>", "7[a]{}5[b]{}"},
    {"</a/>", "7[a]{}"},
    {"<a/ >", "5[a]{}"},
    {"<a b=1/>", "6[a]{}"},
    {"<?pi", "3[pi]{}"},
    {"<?pi data", "3[pi]{data}"},
    {"<?>", "3[]{>}"},
    {"<!-- open", "2[]{}"},
    {"<![CDATA[open", "9[]{open}"},
    {"<![CDA", "9[]{}"},
    {"<!DOCTYPE a [", "4[]{}"},
    {"<a>x<!-", "5[a]{}8[a]{x}2[a]{x}"},
    {"a>b", "8[]{a>b}"},
    {"]]>", "8[]{]]>}"},
    // The marker of lost bytes: what follows it up to a '>' is a lost tag's tail, not text.
    {"<a>x\xEF\xBF\xBDy=\"1\">z", "5[a]{}8[a]{x\xEF\xBF\xBDz}"},
    {"<a>x\xEF\xBF\xBDq>r\xEF\xBF\xBDs", "5[a]{}8[a]{x\xEF\xBF\xBDr\xEF\xBF\xBDs}"},
    {"<a>x\xEF\xBF\xBD&amp;>", "5[a]{}8[a]{x\xEF\xBF\xBD}"},
    // Attributes between markers are the inside of a tag whose start and end were lost; text
    // between markers stays, whatever tag tail follows.
    {"<a>x\xEF\xBF\xBDy=\"1\" w\xEF\xBF\xBDv", "5[a]{}8[a]{x\xEF\xBF\xBD\xEF\xBF\xBDv}"},
    {"<a>x\xEF\xBF\xBDin words\xEF\xBF\xBDt>v", "5[a]{}8[a]{x\xEF\xBF\xBDin words\xEF\xBF\xBDv}"},
    {"<a>x\xEF\xBF\xBDPicture 5\" desc\xEF\xBF\xBDv", "5[a]{}8[a]{x\xEF\xBF\xBD\xEF\xBF\xBDv}"},
};

TEST(XmlParserScan, PartsOfEachCase) {
  for (const ScanCase& c : kScanCases) EXPECT_EQ(TraceOf(c.input), c.parts) << "input: " << c.input;
}

// Which tags hold the marker of lost bytes: the text on either side of them is not to be joined.
TEST(XmlParserScan, TagsHoldingLostBytesAreTold) {
  const struct {
    std::string_view input;
    std::string_view flags;  // one per part
  } cases[] = {
      {"<a><b\xEF\xBF\xBD/>x</a>", "0100"},
      {"<a x=\"\xEF\xBF\xBD\">\xEF\xBF\xBD</a\xEF\xBF\xBD>", "101"},
      {"<a x=\"\xEF\xBF\">", "0"},  // a byte of the marker alone is no marker
  };
  for (const auto& c : cases) {
    for (const bool marked : {true, false}) {
      TXmlParser p;
      p.SetLostBytesMarked(marked);
      p.LoadFromBuffer(c.input);
      p.SetNormalize(false);
      std::string flags;
      while (p.Scan()) flags += p.CurTagLostBytes() ? '1' : '0';
      // Outside a part recovered past damage the marker is a character like any other.
      EXPECT_EQ(flags, marked ? std::string(c.flags) : std::string(c.flags.size(), '0')) << c.input;
    }
  }
}

// Attributes as "name=value" in the order the list gives them.
std::string RenderAttributes(const TXmlParser& p) {
  std::string out;
  for (const convert::TNameValuePair& pair : p.CurAttr()) {
    if (!out.empty()) out += ',';
    out.append(pair.Name).append("=").append(pair.Value);
  }
  return out;
}

struct AttributeCase {
  std::string_view tag;
  std::string_view attributes;  // in name order
};

const AttributeCase kAttributeCases[] = {
    {"<a>", ""},
    {"<a/>", ""},
    {"<a x=\"1\"/>", "x=1"},
    {"<a z='3' y=\"2\" x=\"1\">", "x=1,y=2,z=3"},
    {"<w:jc w:val=\"center\" a:b=\"q\"/>", "a:b=q,w:val=center"},
    {"<a  x = \"1\"\ty\r\n=\n'2'>", "x=1,y=2"},
    {"<a x=\"&lt;&#65;&amp;&bogus;\">", "x=<A&&bogus;"},
    {"<a x=\"t\tc\rl\nz\">", "x=t c l z"},
    {"<a x=\"&#9;&#10;\">", "x=\t\n"},
    {"<a x='\"' y=\"'\">", "x=\",y='"},
    {"<a x=\"1>2\">", "x=1>2"},
    {"<a x=unquoted y=2>", "x=unquoted,y=2"},
    {"<a x=1/>", "x=1"},
    {"<a flag x=\"1\">", "flag=,x=1"},
    {"<a b=\"2\" b=\"1\">", "b=2,b=1"},
    {"<a B=\"1\" a=\"2\">", "B=1,a=2"},
    {"<a x=\"cut", "x=cut"},
    {"<a x=\"1\" y=", "x=1,y="},
    {"<a x=\"1\" =\"2\">", "\"2\"=,x=1"},
    {"<a x=\"1<b>", "x=1"},
    {"<a x=\"\xC3\xA9\">", "x=\xC3\xA9"},
};

TEST(XmlParserAttributes, NameOrderAndValues) {
  for (const AttributeCase& c : kAttributeCases) {
    TXmlParser p;
    p.LoadFromBuffer(c.tag);
    p.StartScan();
    p.SetNormalize(false);
    ASSERT_TRUE(p.Scan()) << c.tag;
    EXPECT_EQ(RenderAttributes(p), c.attributes) << "tag: " << c.tag;
  }
}

TEST(XmlParserAttributes, LookupByExactName) {
  TXmlParser p;
  p.LoadFromBuffer("<w:jc w:val=\"center\" W:VAL=\"x\" val=\"y\" d=\"1\" d=\"2\"/>t");
  p.StartScan();
  p.SetNormalize(false);
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.AttrValue("w:val"), "center");
  EXPECT_EQ(p.AttrValue("W:VAL"), "x");
  EXPECT_EQ(p.AttrValue("val"), "y");
  EXPECT_EQ(p.AttrValue("d"), "1");  // the first of two equal names
  EXPECT_EQ(p.AttrValue("w:va"), "");
  EXPECT_EQ(p.AttrValue("missing"), "");
  // Reading the list sorts it; lookups give the same answers afterwards.
  EXPECT_EQ(p.CurAttr().size(), 5u);
  EXPECT_EQ(p.AttrValue("w:val"), "center");
  EXPECT_EQ(p.AttrValue("d"), "1");
  // A text part carries no attributes.
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.CurPartType(), XmlPart::kText);
  EXPECT_TRUE(p.CurAttr().empty());
  EXPECT_EQ(p.AttrValue("w:val"), "");
}

TEST(XmlParserAttributes, RewrittenValuesSurviveManyAttributes) {
  // Enough rewritten values to make the scratch buffer grow while the tag is read.
  std::string tag = "<a";
  std::string expected;
  for (int i = 0; i < 200; ++i) {
    std::string name =
        std::string("n").append(3 - std::to_string(i).size(), '0').append(std::to_string(i));
    tag.append(" ").append(name).append("=\"v&amp;").append(std::to_string(i)).append("\"");
    if (!expected.empty()) expected += ',';
    expected.append(name).append("=v&").append(std::to_string(i));
  }
  tag += ">";
  TXmlParser p;
  p.LoadFromBuffer(tag);
  p.StartScan();
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.AttrValue("n150"), "v&150");
  EXPECT_EQ(RenderAttributes(p), expected);
}

struct EncodingCase {
  std::string_view input;
  std::string_view parts;
};

// Text arrives as UTF-8 whatever the declaration names.
const EncodingCase kEncodingCases[] = {
    {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><t>\xC3\xA9</t>",
     "1[]{}5[t]{}8[t]{\xC3\xA9}7[t]{\xC3\xA9}"},
    {"<?xml version=\"1.0\"?><t>\xE2\x82\xAC</t>",
     "1[]{}5[t]{}8[t]{\xE2\x82\xAC}7[t]{\xE2\x82\xAC}"},
    {"<t>\xE9</t>", "5[t]{}8[t]{\xE9}7[t]{\xE9}"},
    {"<?xml version='1.0' encoding='ISO-8859-1'?><t>\xE9\x80</t>",
     "1[]{}5[t]{}8[t]{\xC3\xA9\xC2\x80}7[t]{\xC3\xA9\xC2\x80}"},
    {"<?xml version=\"1.0\" encoding=\"windows-1252\"?><t>\x80\x81\xE9&#233;</t>",
     "1[]{}5[t]{}8[t]{\xE2\x82\xAC\xC2\x81\xC3\xA9\xC3\xA9}7[t]{"
     "\xE2\x82\xAC\xC2\x81\xC3\xA9\xC3\xA9}"},
    {"<?xml version=\"1.0\" encoding=\"cp1252\"?><![CDATA[\x93q\x94]]>",
     "1[]{}9[]{\xE2\x80\x9Cq\xE2\x80\x9D}"},
    {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><t>\x82\xA0</t>",
     "1[]{}5[t]{}8[t]{\x82\xA0}7[t]{\x82\xA0}"},
};

TEST(XmlParserEncoding, DeliveredAsUtf8) {
  for (const EncodingCase& c : kEncodingCases) EXPECT_EQ(TraceOf(c.input), c.parts) << c.input;
}

TEST(XmlParserEncoding, Latin1AttributeValues) {
  TXmlParser p;
  p.LoadFromBuffer("<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><a v=\"\xE9\"/>");
  p.StartScan();
  ASSERT_TRUE(p.Scan());
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.AttrValue("v"), "\xC3\xA9");
}

TEST(XmlParserEncoding, RestartForgetsTheDeclaredEncoding) {
  TXmlParser p;
  p.LoadFromBuffer("<t>\xE9</t><?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><t>\xE9</t>");
  EXPECT_EQ(Trace(p, 100), "5[t]{}8[t]{\xE9}7[t]{\xE9}1[]{}5[t]{}8[t]{\xC3\xA9}7[t]{\xC3\xA9}");
  EXPECT_EQ(Trace(p, 100), "5[t]{}8[t]{\xE9}7[t]{\xE9}1[]{}5[t]{}8[t]{\xC3\xA9}7[t]{\xC3\xA9}");
}

TEST(XmlParserNormalize, OnByDefaultOffOnRequest) {
  const std::string_view doc = "<a>\r\n  <b> x </b>\r\n</a>";
  TXmlParser p;
  p.LoadFromBuffer(doc);
  p.StartScan();
  std::string normalized;
  while (p.Scan()) normalized += RenderPart(p);
  EXPECT_EQ(normalized, "5[a]{}5[b]{}8[b]{x}7[b]{x}7[a]{x}");
  EXPECT_EQ(Trace(p, doc.size()),
            "5[a]{}8[a]{\r\n  }5[b]{\r\n  }8[b]{ x }7[b]{ x }8[b]{\r\n}7[a]{\r\n}");
  // A new load turns normalisation back on.
  p.LoadFromBuffer(doc);
  p.StartScan();
  ASSERT_TRUE(p.Scan());
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.CurName(), "b");
}

TEST(XmlParserState, RestartAndLoadResetThePart) {
  TXmlParser p;
  EXPECT_EQ(p.CurPartType(), XmlPart::kNone);
  EXPECT_FALSE(p.Scan());  // a new scanner holds an empty document
  p.LoadFromBuffer("<a x=\"1\">text");
  p.StartScan();
  p.SetNormalize(false);
  ASSERT_TRUE(p.Scan());
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.CurContent(), "text");
  EXPECT_FALSE(p.Scan());
  EXPECT_FALSE(p.Scan());  // stays at the end
  p.StartScan();
  EXPECT_EQ(p.CurPartType(), XmlPart::kNone);
  EXPECT_EQ(p.CurName(), "");
  EXPECT_EQ(p.CurContent(), "");
  EXPECT_TRUE(p.CurAttr().empty());
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.AttrValue("x"), "1");
  p.LoadFromBuffer("<b/>");
  EXPECT_EQ(p.CurPartType(), XmlPart::kNone);
  EXPECT_TRUE(p.CurAttr().empty());
  p.StartScan();
  ASSERT_TRUE(p.Scan());
  EXPECT_EQ(p.CurName(), "b");
}

TEST(XmlParserLoad, FileWholeOrEmptyDocument) {
  test_support::TempFolder folder;
  const std::string path = folder.Sub("part.xml");
  {
    std::ofstream out(path, std::ios::binary);
    out << "<a>x&amp;y</a>";
  }
  TXmlParser p;
  EXPECT_TRUE(p.LoadFromFile(path));
  EXPECT_EQ(Trace(p, 100), "5[a]{}8[a]{x&y}7[a]{x&y}");
  // A failed load discards the previous document.
  EXPECT_FALSE(p.LoadFromFile(folder.Sub("missing.xml")));
  EXPECT_EQ(Trace(p, 100), "");
  EXPECT_TRUE(p.LoadFromFile(path));
  EXPECT_FALSE(p.LoadFromFile(folder.str()));  // a folder is not a readable file
  EXPECT_EQ(Trace(p, 100), "");
  { std::ofstream out(path, std::ios::binary | std::ios::trunc); }
  EXPECT_TRUE(p.LoadFromFile(path));
  EXPECT_EQ(Trace(p, 100), "");
}

// Every part before the last must be the part of the whole document; the last is the part the
// cut fell into, with the same kind and a name read only so far. The kinds may differ only when
// the cut leaves an opener too short to tell ("<", "<?", "<!") or cuts an empty-element tag
// before its "/>".
TEST(XmlParserCutOff, EveryPrefixOfADocument) {
  const std::string doc =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<!DOCTYPE d [<!ENTITY e \"x\">]>"
      "<w:document xmlns:w=\"urn:w\"><!-- note --><w:p w:rsidR=\"00A1\"><w:jc w:val=\"center\"/>"
      "<w:t xml:space='preserve'>A &amp; B&#x263A;</w:t><?pi data?><![CDATA[raw<>]]>"
      "</w:p>\n<w:p/></w:document>";
  TXmlParser whole;
  whole.LoadFromBuffer(doc);
  whole.StartScan();
  whole.SetNormalize(false);
  std::vector<std::pair<XmlPart, std::string>> full;  // kind and name of each part
  std::vector<std::string> full_render;
  while (whole.Scan()) {
    full.emplace_back(whole.CurPartType(), std::string(whole.CurName()));
    full_render.push_back(RenderPart(whole));
  }
  ASSERT_EQ(full.size(), 16u);

  for (std::size_t cut = 0; cut <= doc.size(); ++cut) {
    TXmlParser p;
    p.LoadFromBuffer(std::string_view(doc).substr(0, cut));
    p.StartScan();
    p.SetNormalize(false);
    std::vector<std::string> parts;
    XmlPart last_kind = XmlPart::kNone;
    std::string last_name;
    while (p.Scan()) {
      ASSERT_LE(parts.size(), full.size()) << "cut " << cut;
      parts.push_back(RenderPart(p));
      last_kind = p.CurPartType();
      last_name = std::string(p.CurName());
      (void)p.CurAttr();
    }
    if (cut == 0) {
      EXPECT_TRUE(parts.empty());
      continue;
    }
    ASSERT_FALSE(parts.empty()) << "cut " << cut;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
      EXPECT_EQ(parts[i], full_render[i]) << "cut " << cut << " part " << i;
    const std::size_t last = parts.size() - 1;
    const auto& [kind, name] = full[last];
    const bool short_opener =
        (last_kind == XmlPart::kStartTag && last_name.empty()) ||
        (last_kind == XmlPart::kProcessingInstruction &&
         std::string_view("xml").starts_with(last_name)) ||
        (last_kind == XmlPart::kComment && kind != XmlPart::kComment) ||
        // An empty-element tag cut before its "/>" is a start tag.
        (last_kind == XmlPart::kStartTag && kind == XmlPart::kEmptyElementTag &&
         std::string_view(name).starts_with(last_name));
    if (!short_opener) {
      EXPECT_EQ(last_kind, kind) << "cut " << cut;
      if (kind == XmlPart::kStartTag || kind == XmlPart::kEndTag ||
          kind == XmlPart::kEmptyElementTag) {
        EXPECT_TRUE(std::string_view(name).starts_with(last_name)) << "cut " << cut;
      }
    }
    if (cut == doc.size()) {
      EXPECT_EQ(parts, full_render);
    }
  }
}

// The data are checked for a zero byte a stretch at a time. Whatever the stretch, every
// document gives the parts it gives when checked whole, including parts far longer than a
// stretch and a zero byte beyond the first one.
TEST(XmlParserCheckedStretch, AnyStretchGivesThePartsOfTheWholeDocument) {
  const std::string long_text(3000, 'a');
  std::vector<std::string> docs = {
      "<?xml version=\"1.0\" encoding=\"windows-1252\"?><!DOCTYPE d [<!ENTITY e \"x\">]>"
      "<w:document xmlns:w=\"urn:w\"><!-- note --><w:p w:rsidR=\"00A1\"><w:jc w:val=\"center\"/>"
      "<w:t xml:space='preserve'>A &amp; B&#x263A;\xE9</w:t><?pi data?><![CDATA[raw<>]]>"
      "</w:p>\n<w:p/></w:document>",
      "<t>" + long_text + "</t><!--" + long_text + "--><![CDATA[" + long_text + "]]><e a='" +
          long_text + "'/>",
      "<x>" + long_text + std::string(1, '\0') + "<y/>",
      "\xEF\xBB\xBF<a>b</a><!-",
      "<![CDA",
      "<a b='c",
  };
  std::string units;
  for (int i = 0; i < 200; ++i)
    units += "<p n=\"" + std::to_string(i) + "\">" +
             std::string(static_cast<std::size_t>(i % 70), 't') + "</p><!--" +
             std::string(static_cast<std::size_t>(i % 9), 'c') + "--><?pi x?><e/>";
  docs.push_back(units);
  // Documents read from a file through a window of a few stretches, which moves and grows as the
  // scan goes; a restart in the middle reads the document again from its start.
  test_support::TempFolder folder;
  const std::string path = folder.Sub("doc.xml");
  for (const std::string& doc : docs) {
    TXmlParser whole(SIZE_MAX / 8);
    whole.LoadFromBuffer(doc);
    const std::string expected = Trace(whole, doc.size());
    {
      std::ofstream out(path, std::ios::binary | std::ios::trunc);
      out << doc;
    }
    for (std::size_t stretch : {1, 2, 3, 5, 8, 13, 64, 65, 100, 333, 1000, 4096}) {
      TXmlParser held(stretch);
      held.LoadFromBuffer(doc);
      ASSERT_TRUE(Trace(held, doc.size()) == expected)
          << "held, stretch " << stretch << ": " << doc.substr(0, 30);
      TXmlParser read(stretch);
      ASSERT_TRUE(read.LoadFromFile(path));
      ASSERT_TRUE(Trace(read, doc.size()) == expected)
          << "read, stretch " << stretch << ": " << doc.substr(0, 30);
      read.StartScan();
      for (int step = 0; step < 7 && read.Scan(); ++step) {
      }
      ASSERT_TRUE(Trace(read, doc.size()) == expected) << "restarted, stretch " << stretch;
    }
  }
}

}  // namespace
