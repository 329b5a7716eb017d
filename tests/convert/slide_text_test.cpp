// OutputSlideText: slide order, the exact bytes written for small slide parts, and the report of
// missing slide parts.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "convert/convert_context.h"
#include "convert/part_order.h"
#include "convert/text_output.h"
#include "platform/file_system.h"
#include "platform/path.h"
#include "platform/platform.h"  // fakes.h uses platform::Services without including it
#include "tests/support/fakes.h"
#include "tests/support/temp_folder.h"

namespace {

// Runs OutputSlideText on slide parts written to a temporary folder and compares the console
// output byte for byte. The fixture's Run builds a context from its own members, so the call can
// change the target folder string and the entry list, and tests look at both afterwards. Output
// for a non-empty list is an opening marker, the text of the slides in slide order, a closing
// marker, and then one line for each missing part. The SlideOrder tests check the ordering
// function alone, without files.
const std::string kOpen = "\r\n\r\n<Txt_Content_BEGIN\r\n\r\n";
const std::string kClose = "\r\n\r\n/Txt_Content_END>\r\n";
const std::string kMissing = "Err: Failing to extract text. File not found. filename: ";

std::string Entry(std::string_view file_name) {
  return platform::JoinPath({"ppt", "slides", file_name});
}

// A slide part as the presentation program writes it, one text box holding the paragraphs.
std::string SlidePart(std::string_view paragraphs) {
  // The paragraphs sit between fixed wrapper tags that print nothing themselves, so expected texts
  // depend on the paragraphs alone.
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
         "<p:sld xmlns:a=\"urn:a\" xmlns:p=\"urn:p\"><p:cSld><p:spTree><p:sp><p:txBody>"
         "<a:bodyPr/><a:lstStyle/>" +
         std::string(paragraphs) + "</p:txBody></p:sp></p:spTree></p:cSld></p:sld>";
}

std::string Para(std::string_view text) {
  return "<a:p><a:r><a:rPr lang=\"en-US\"/><a:t>" + std::string(text) + "</a:t></a:r></a:p>";
}

// Holds what one call needs: a folder for the parts, the strings the context works on, the scanner
// and a capturing console. The scanner lives for the whole test, so a setting made on it holds for
// each later Run.
class SlideTextTest : public ::testing::Test {
 protected:
  void WriteSlide(std::string_view file_name, std::string_view bytes) {
    // Does nothing when the folders are there already, so a test can write many slides in turn.
    std::filesystem::create_directories(folder_.path() / "ppt" / "slides");
    // Binary mode keeps CR LF and zero bytes as given, and opening an existing file empties it
    // first, so slide1.xml can be rewritten for case after case.
    std::ofstream out(folder_.path() / "ppt" / "slides" / std::string(file_name), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  std::string Run(std::vector<std::string>& entries) { return Run(folder_.str(), entries); }
  std::string Run(std::string target, std::vector<std::string>& entries) {
    // Set afresh for each run because the call appends a slash to this string.
    target_dir_ = std::move(target);
    // Without this, the returned text would still hold the output of earlier runs.
    console_.Clear();
    convert::ConvertContext context{target_dir_, error_log_, scanner_, console_, files_};
    convert::OutputSlideText(context, entries);
    return console_.text();
  }
  std::string RunOne(std::string_view part) {
    WriteSlide("slide1.xml", part);
    std::vector<std::string> entries = {Entry("slide1.xml")};
    return Run(entries);
  }

  test_support::TempFolder folder_;
  std::string target_dir_;
  std::string error_log_;
  convert::TXmlParser scanner_;
  test_support::CapturingConsole console_;
  platform::NativeFileSystem files_;
};

// One ordering case, with bare file names; the test adds the ppt/slides folder to both lists
// before comparing.
struct OrderCase {
  std::vector<std::string> given;
  std::vector<std::string> sorted;
};

// Names of ten characters, such as slide1.xml, come before all others, which puts slides 1 to 9
// ahead of 10 and up. Within a group the order is that of the text without regard to case, not of
// the numbers: slide100.xml stands between slide10.xml and slide11.xml, since "." sorts before "0"
// and "0" before "1".
TEST(SlideOrder, TenCharacterNamesFirstThenTheRest) {
  const OrderCase cases[] = {
      {{}, {}},
      {{"slide2.xml", "slide10.xml", "slide1.xml"}, {"slide1.xml", "slide2.xml", "slide10.xml"}},
      {{"slide12.xml", "slide3.xml", "slide11.xml", "slide10.xml", "slide9.xml"},
       {"slide3.xml", "slide9.xml", "slide10.xml", "slide11.xml", "slide12.xml"}},
      {{"slide11.xml", "slide100.xml", "slide10.xml", "slide2.xml"},
       {"slide2.xml", "slide10.xml", "slide100.xml", "slide11.xml"}},
      {{"SLIDE2.XML", "slide1.xml", "Slide10.xml", "SLIDE11.XML"},
       {"slide1.xml", "SLIDE2.XML", "Slide10.xml", "SLIDE11.XML"}},
      // A dot before a digit before a letter.
      {{"slideb.xmlx", "slide1.xmlx", "slide.xmlxx"},
       {"slide.xmlxx", "slide1.xmlx", "slideb.xmlx"}},
      // Ten characters, not ten bytes.
      {{"slide12.xml",
        "sl\xC3\xAF"
        "de1.xml"},
       {"sl\xC3\xAF"
        "de1.xml",
        "slide12.xml"}},
  };
  for (const OrderCase& c : cases) {
    std::vector<std::string> given, sorted;
    for (const std::string& name : c.given) given.push_back(Entry(name));
    for (const std::string& name : c.sorted) sorted.push_back(Entry(name));
    convert::OrderPartEntries(given);
    EXPECT_EQ(given, sorted);
  }
}

TEST(SlideOrder, WholeEntryTextDecidesWithinAGroup) {
  // The file-name length picks the group; the whole entry, folder included, the order.
  std::vector<std::string> entries = {platform::JoinPath({"b", "slide1.xml"}),
                                      platform::JoinPath({"A", "slide2.xml"}),
                                      platform::JoinPath({"a", "slide10.xml"})};
  // Both ten-character names come first, with folder A before b although its slide number is
  // higher; slide10.xml goes last although its folder is "a".
  convert::OrderPartEntries(entries);
  EXPECT_EQ(entries, (std::vector<std::string>{platform::JoinPath({"A", "slide2.xml"}),
                                               platform::JoinPath({"b", "slide1.xml"}),
                                               platform::JoinPath({"a", "slide10.xml"})}));
}

TEST_F(SlideTextTest, TwelveSlidesInSlideOrder) {
  for (const bool upper : {false, true}) {
    std::vector<std::string> entries;
    std::string expected;
    // Given out of order, so a list printed as it came would fail.
    for (int n : {12, 1, 10, 2, 11, 3, 4, 5, 6, 7, 8, 9}) {
      std::string name = "slide" + std::to_string(n) + ".xml";
      if (upper) name = "SLIDE" + std::to_string(n) + ".XML";
      WriteSlide(name, SlidePart(Para("Slide " + std::to_string(n))));
      entries.push_back(Entry(name));
    }
    // A slide with one paragraph prints a line break, its text and another line break, so a blank
    // line parts neighbouring slides.
    for (int n = 1; n <= 12; ++n) expected += "\r\nSlide " + std::to_string(n) + "\r\n";
    EXPECT_EQ(Run(entries), kOpen + expected + kClose) << (upper ? "upper case" : "lower case");
    // The list stays reordered.
    EXPECT_EQ(entries.front(), Entry(upper ? "SLIDE1.XML" : "slide1.xml"));
    EXPECT_EQ(entries.back(), Entry(upper ? "SLIDE12.XML" : "slide12.xml"));
  }
  // The call leaves the caller's folder string with a slash at its end.
  EXPECT_EQ(target_dir_, folder_.str() + "/");
}

// One slide body and the exact output expected between the opening and closing markers.
struct SlideCase {
  std::string_view name;
  std::string paragraphs;
  std::string between;
};

// The line breaks follow one rule: each a:p start tag writes the text gathered so far and a CR LF,
// and the end of the slide does the same only if text is still waiting. For paragraphs a and b,
// the first tag gives "\r\n", the second "a\r\n" and the end "b\r\n". That is why an empty last
// paragraph adds nothing while an empty first one adds a line break.
const SlideCase kSlideCases[] = {
    {"no paragraphs", "", ""},
    {"one paragraph", Para("Hello"), "\r\nHello\r\n"},
    {"two paragraphs", Para("a") + Para("b"), "\r\na\r\nb\r\n"},
    {"empty paragraph between", Para("a") + "<a:p/>" + Para("b"), "\r\na\r\n\r\nb\r\n"},
    {"empty last paragraph adds nothing", Para("a") + "<a:p><a:endParaRPr/></a:p>", "\r\na\r\n"},
    {"empty first paragraph", "<a:p/>" + Para("a"), "\r\n\r\na\r\n"},
    {"runs kept apart across a line break, on one line",
     "<a:p><a:r><a:t>one</a:t></a:r><a:br><a:rPr/></a:br><a:r><a:t>two</a:t></a:r></a:p>",
     "\r\none two\r\n"},
    {"no blank added where one stands already",
     "<a:p><a:r><a:t>one </a:t></a:r><a:br/><a:r><a:t/></a:r><a:r><a:t>two</a:t></a:r><a:br/>"
     "</a:p>",
     "\r\none two\r\n"},
    {"field text joined",
     "<a:p><a:r><a:t>Page </a:t></a:r><a:fld type=\"slidenum\"><a:t>3</a:t></a:fld></a:p>",
     "\r\nPage 3\r\n"},
    {"CR LF inside a:t is kept", Para("a\r\nb"), "\r\na\r\nb\r\n"},
    {"text after an a:t end tag counts", "<a:p><a:r><a:t>a</a:t>b<a:x/>c</a:r></a:p>",
     "\r\nab\r\n"},
    {"references and CDATA", "<a:p><a:r><a:t>&lt;&#x263A;<![CDATA[&amp;]]></a:t></a:r></a:p>",
     "\r\n<\xE2\x98\xBA&amp;\r\n"},
    {"other text is not printed", "<a:p>loose<a:r><a:rPr>x</a:rPr></a:r></a:p>", "\r\n"},
    {"a:p end tags do nothing", "<a:p></a:p><a:p></a:p>", "\r\n\r\n"},
    // Parts recovered past damage: the marker stands for lost bytes and keeps runs apart.
    {"a marker between runs keeps them apart",
     "<a:p><a:r><a:t>ab</a:t></a:r>\xEF\xBF\xBD<a:r><a:t>cd</a:t></a:r></a:p>",
     "\r\nab\xEF\xBF\xBD"
     "cd\r\n"},
    {"a tag holding a marker keeps the runs apart",
     "<a:p><a:r><a:t>ab</a:t></a:r><a:x\xEF\xBF\xBD/><a:r><a:t>cd</a:t></a:r></a:p>",
     "\r\nab\xEF\xBF\xBD"
     "cd\r\n"},
};

TEST_F(SlideTextTest, SlideCases) {
  scanner_.SetLostBytesMarked(true);  // changes nothing for parts without the marker
  for (const SlideCase& c : kSlideCases)
    EXPECT_EQ(RunOne(SlidePart(c.paragraphs)), kOpen + c.between + kClose) << c.name;
}

TEST_F(SlideTextTest, PendingTextIsWrittenAtTheEndOfADamagedSlide) {
  const std::string part = SlidePart(Para("first") + Para("second half"));
  // The part stops inside the second a:t, with "second" gathered but not yet written; the end of
  // the slide must still write it.
  EXPECT_EQ(RunOne(part.substr(0, part.find(" half"))), kOpen + "\r\nfirst\r\nsecond\r\n" + kClose);
  std::string zeroed = part;
  // A zero byte ends the scan where it stands, so the output equals that of the part cut at the
  // same place.
  zeroed[zeroed.find(" half")] = '\0';
  EXPECT_EQ(RunOne(zeroed), kOpen + "\r\nfirst\r\nsecond\r\n" + kClose);
  // Tries each length from nothing to the whole part. Only the two markers are checked, as the
  // text between them changes with the cut.
  for (std::size_t cut = 0; cut <= part.size(); ++cut) {
    const std::string out = RunOne(part.substr(0, cut));
    ASSERT_TRUE(out.starts_with(kOpen) && out.ends_with(kClose)) << cut;
  }
}

TEST_F(SlideTextTest, MissingSlidesReportedAfterTheClosingMarker) {
  WriteSlide("slide2.xml", SlidePart(Para("two")));
  std::vector<std::string> entries = {Entry("slide10.xml"), Entry("slide2.xml"),
                                      Entry("slide1.xml")};
  const std::string base = folder_.str() + "/";
  // The report follows slide order, not the order given: slide1.xml has a ten-character name and
  // so comes before slide10.xml.
  EXPECT_EQ(Run(entries), kOpen + "\r\ntwo\r\n" + kClose + kMissing + base + Entry("slide1.xml") +
                              "\r\n" + kMissing + base + Entry("slide10.xml") + "\r\n");
  // The report is one piece, written last.
  EXPECT_EQ(console_.writes().back(), kMissing + base + Entry("slide1.xml") + "\r\n" + kMissing +
                                          base + Entry("slide10.xml") + "\r\n");
}

TEST_F(SlideTextTest, EveryPartMissing) {
  std::vector<std::string> entries = {Entry("slide1.xml")};
  // Both markers are written even when no slide can be read.
  EXPECT_EQ(Run(entries),
            kOpen + kClose + kMissing + folder_.str() + "/" + Entry("slide1.xml") + "\r\n");
}

TEST_F(SlideTextTest, EmptyListWritesNothing) {
  std::vector<std::string> entries;
  EXPECT_EQ(Run(entries), "");
  EXPECT_TRUE(console_.writes().empty());
  // With no entries not even the markers appear, yet the folder string still gets its slash.
  EXPECT_EQ(target_dir_, folder_.str() + "/");
}

TEST_F(SlideTextTest, MissingFolder) {
  std::vector<std::string> entries = {Entry("slide1.xml")};
  EXPECT_EQ(Run(folder_.Sub("nowhere"), entries),
            "Err: Failing to extract text from xml file. Target directory not exist.\r\n");
  // The folder is checked before the list: an empty list, silent in an existing folder, gives the
  // error here.
  std::vector<std::string> none;
  EXPECT_EQ(Run(folder_.Sub("nowhere"), none),
            "Err: Failing to extract text from xml file. Target directory not exist.\r\n");
}

TEST_F(SlideTextTest, EmptyAndUnreadableSlides) {
  WriteSlide("slide1.xml", "");
  WriteSlide("slide2.xml", SlidePart(Para("two")));
  std::vector<std::string> entries = {Entry("slide1.xml"), Entry("slide2.xml")};
  // The empty slide1.xml prints nothing, not even a line break, and is not reported, because the
  // file does exist.
  EXPECT_EQ(Run(entries), kOpen + "\r\ntwo\r\n" + kClose);
  // A folder named like a slide is not a slide part.
  std::filesystem::create_directories(folder_.path() / "ppt" / "slides" / "slide3.xml");
  entries.push_back(Entry("slide3.xml"));
  EXPECT_EQ(Run(entries), kOpen + "\r\ntwo\r\n" + kClose + kMissing + folder_.str() + "/" +
                              Entry("slide3.xml") + "\r\n");
}

TEST_F(SlideTextTest, PendingTextDoesNotCarryIntoTheNextSlide) {
  WriteSlide("slide1.xml", "<a:p><a:r><a:t>cut");
  WriteSlide("slide2.xml", SlidePart(Para("b")));
  std::vector<std::string> entries = {Entry("slide1.xml"), Entry("slide2.xml")};
  // "cut" is written when slide 1 ends; the blank line after it comes from the a:p start tag of
  // slide 2.
  EXPECT_EQ(Run(entries), kOpen + "\r\ncut\r\n\r\nb\r\n" + kClose);
}

TEST_F(SlideTextTest, ALongDeckPrintsAsOneThreadWouldPrintIt) {
  // Long decks are loaded by two threads; slides missing, empty, cut off or unreadable at odd and
  // even places must print, and be reported, exactly in slide order all the same.
  std::vector<std::string> entries;
  std::vector<std::string> names;
  for (int n = 1; n <= 150; ++n) {
    const std::string name = "slide" + std::to_string(n) + ".xml";
    names.push_back(name);
    entries.push_back(Entry(name));
    // Multiples of 7 are odd and even in turn, from 7 to 147. The special numbers 33, 50 and 76
    // are not among them, so each keeps its own case.
    if (n % 7 == 0) continue;  // missing
    if (n == 76) {
      std::filesystem::create_directories(folder_.path() / "ppt" / "slides" / name);
    } else if (n == 33) {
      WriteSlide(name, "");
    } else if (n == 50) {
      WriteSlide(name, "<a:p><a:r><a:t>cut");
    } else {
      WriteSlide(name, SlidePart(Para("Slide " + std::to_string(n)) + Para("more")));
    }
  }
  // Sorted by the function the call itself uses, so the expected text follows the real order:
  // slide9.xml, slide10.xml, slide100.xml, slide101.xml and so on.
  convert::OrderPartEntries(names);
  std::string expected = kOpen;
  std::string missing;
  for (const std::string& name : names) {
    // Skips the five letters of "slide"; stoi then stops at the dot, so "76.xml" gives 76.
    const int n = std::stoi(name.substr(5));
    // A folder named like a slide is reported just as an absent file is.
    if (n % 7 == 0 || n == 76) {
      missing += kMissing + folder_.str() + "/" + Entry(name) + "\r\n";
    } else if (n == 50) {
      expected += "\r\ncut\r\n";
    } else if (n != 33) {
      // Slide 33 has no branch: an empty file adds neither text nor a report line.
      expected += "\r\nSlide " + std::to_string(n) + "\r\nmore\r\n";
    }
  }
  expected += kClose + missing;
  // Repeated because thread timing can differ from run to run, while the output must not.
  for (int round = 0; round < 3; ++round) {
    // The call reorders the list it is given, so each round starts from a fresh copy in the
    // original order.
    std::vector<std::string> given = entries;
    EXPECT_EQ(Run(given), expected) << "round " << round;
  }
}

}  // namespace
