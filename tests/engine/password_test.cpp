// Encrypted entries: the given password, the remembered one, and the falling repeat count of the
// password requests (3, 2, 1 = give up), skipping and cancel-all.
#include <gtest/gtest.h>

#include "engine/unz/messages.h"
#include "tests/engine/engine_harness.h"

namespace engine_test {
namespace {

using test_support::ZipEntrySpec;

// Runs the engine on small archives of encrypted entries and checks the extracted count, the
// output files and the password requests made. Replies are queued in the harness before the run: 1
// with a password answers a request, 0 skips the entry, and a third value of true cancels all
// further requests. Entries are deflated unless method 0 stores them, and an empty password makes
// a plain entry, which needs no request.
ZipEntrySpec Secret(std::string name, std::string data, std::string password,
                    std::uint16_t method = 8, bool descriptor = false) {
  ZipEntrySpec e;
  e.name = std::move(name);
  e.data = std::move(data);
  e.method = method;
  e.password = std::move(password);
  e.data_descriptor = descriptor;
  return e;
}

TEST(EnginePassword, GivenPasswordOpensEveryKindOfEntry) {
  const std::string big(200000, 'k');
  EngineHarness h;
  h.password = "open sesame";
  EXPECT_EQ(
      h.Run(test_support::ZipBytes({Secret("a.txt", "deflated secret", "open sesame"),
                                    Secret("b.txt", "stored secret", "open sesame", 0),
                                    Secret("c.txt", "descriptor secret", "open sesame", 8, true),
                                    Secret("d.txt", big, "open sesame")})),
      4);
  EXPECT_EQ(h.Out("a.txt"), "deflated secret");
  EXPECT_EQ(h.Out("b.txt"), "stored secret");
  EXPECT_EQ(h.Out("c.txt"), "descriptor secret");
  EXPECT_EQ(h.Out("d.txt"), big);
  // The password set before the run is tried first, so nothing is asked.
  EXPECT_TRUE(h.Of(kUnzActionPassword).empty());
  EXPECT_TRUE(h.Messages(true).empty());
}

TEST(EnginePassword, WrongWrongThenGiveUpCountsThreeTwoOne) {
  EngineHarness h;
  h.replies = {{1, "wrong1"}, {1, "wrong2"}, {0, ""}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("s.txt", "secret", "right")})), 0);
  // The count falls by one after each wrong answer. The request at 1 is the last, and the entry is
  // then reported both as an error and as skipped.
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3, 2, 1}));
  EXPECT_EQ(h.Of(kUnzActionPassword)[0].text, "s.txt");
  EXPECT_FALSE(h.OutExists("s.txt"));
  EXPECT_TRUE(h.HasMessage(unz::kErrPassword, "s.txt"));
  ASSERT_EQ(h.Of(kUnzActionSkipped).size(), 1u);
  EXPECT_EQ(h.Of(kUnzActionSkipped)[0].code, unz::kErrPassword);
}

TEST(EnginePassword, RightPasswordOnTheSecondTryIsRememberedForTheNextEntry) {
  EngineHarness h;
  h.replies = {{1, "wrong"}, {1, "right"}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("one.txt", "first secret", "right"),
                                          Secret("two.txt", "second secret", "right", 0)})),
            2);
  // Both requests belong to one.txt. The second entry opens with the remembered password;
  // otherwise a further 3 would stand here.
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3, 2}));
  EXPECT_EQ(h.Out("one.txt"), "first secret");
  EXPECT_EQ(h.Out("two.txt"), "second secret");
}

TEST(EnginePassword, SkipAnswerSkipsOnlyThatEntry) {
  EngineHarness h;
  h.replies = {{0, ""}, {1, "b"}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("a.txt", "A", "a"), Secret("b.txt", "B", "b")})),
            1);
  // Each entry starts its own count at 3, so skipping a.txt does not shorten the tries for b.txt.
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3, 3}));
  EXPECT_FALSE(h.OutExists("a.txt"));
  EXPECT_EQ(h.Out("b.txt"), "B");
}

TEST(EnginePassword, CancelAllStopsEveryFurtherRequest) {
  EngineHarness h;
  // The second reply would open b.txt, but it must stay unused: after the cancel, b.txt fails
  // without a request, while the unencrypted entry is still extracted.
  h.replies = {{0, "", true}, {1, "b"}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("a.txt", "A", "a"), Secret("b.txt", "B", "b"),
                                          Secret("plain.txt", "P", "")})),
            1);
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3}));
  EXPECT_TRUE(h.HasMessage(unz::kErrPassword, "a.txt"));
  EXPECT_TRUE(h.HasMessage(unz::kErrPassword, "b.txt"));
  EXPECT_EQ(h.Out("plain.txt"), "P");
}

TEST(EnginePassword, ZeroRequestCountNeverAsks) {
  EngineHarness h;
  h.password_req_count = 0;
  // This is the right password, so the entry can fail only because the engine never asks for it.
  h.replies = {{1, "a"}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("a.txt", "A", "a")})), 0);
  EXPECT_TRUE(h.Of(kUnzActionPassword).empty());
  EXPECT_TRUE(h.HasMessage(unz::kErrPassword, "a.txt"));
}

TEST(EnginePassword, WrongGivenPasswordFallsBackToAsking) {
  EngineHarness h;
  h.password = "nope";
  h.replies = {{1, "yes"}};
  EXPECT_EQ(h.Run(test_support::ZipBytes({Secret("a.txt", "A", "yes")})), 1);
  // The failed attempt with the given password uses up no request: the first one still carries 3.
  EXPECT_EQ(RequestCounts(h), (std::vector<std::uint32_t>{3}));
  EXPECT_EQ(h.Out("a.txt"), "A");
}

}  // namespace
}  // namespace engine_test
