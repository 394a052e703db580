// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The transcript's secrets, hidden however the session's bytes are cut into
// chunks, in the form the service echoes them.
#include "core/comm/secret_mask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pellanor {
namespace {

// What the mask writes for `shown` cut into chunks at `cuts` (offsets).
std::string Masked(const std::vector<std::string>& secrets, const std::string& shown,
                   const std::vector<std::size_t>& cuts) {
  SecretMask mask(secrets);
  std::string out;
  std::size_t from = 0;
  for (std::size_t cut : cuts) {
    out += mask.Take(std::string_view(shown).substr(from, cut - from));
    from = cut;
  }
  out += mask.Take(std::string_view(shown).substr(from));
  return out + mask.Finish();
}

TEST(SecretMaskTest, HidesEachSecretAsStoredAndAsSentAcrossEveryCut) {
  struct Case {
    const char* name;
    std::vector<std::string> secrets;
    std::string shown, logged;
  };
  const Case cases[] = {
      {"plain", {"SECRET"}, "Password: SECRET\r\n", "Password: ********\r\n"},
      {"pause dropped on the line", {"Ab~cd12"}, "Password: Abcd12\r\n", "Password: ********\r\n"},
      {"caret expanded on the line", {"Ab^cd12"}, "Password: Ab#d12\r\n", "Password: ********\r\n"},
      {"as stored too", {"Ab~cd12"}, "echo Ab~cd12.", "echo ********."},
      {"both kinds' passwords", {"one", "", "two"}, "one, two", "********, ********"},
      {"again and again", {"xy"}, "xyxy-xy", "****************-********"},
      {"nothing to hide", {""}, "Password: \r\n", "Password: \r\n"},
      {"a start that is not one", {"SECRET"}, "SECRE SECRET SECR", "SECRE ******** SECR"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // In one chunk, then cut in two at every place, then byte by byte.
    EXPECT_EQ(Masked(c.secrets, c.shown, {}), c.logged);
    for (std::size_t cut = 1; cut < c.shown.size(); ++cut) {
      EXPECT_EQ(Masked(c.secrets, c.shown, {cut}), c.logged) << "cut at " << cut;
    }
    std::vector<std::size_t> every;
    for (std::size_t at = 1; at < c.shown.size(); ++at) every.push_back(at);
    EXPECT_EQ(Masked(c.secrets, c.shown, every), c.logged);
  }
}

// Nothing shown is held back longer than a secret could need.
TEST(SecretMaskTest, HoldsBackOnlyWhatCouldStillBeASecret) {
  SecretMask mask({"SECRET"});
  EXPECT_EQ(mask.Take("Password: "), "Passw");
  EXPECT_EQ(mask.Take("SEC"), "ord");
  EXPECT_EQ(mask.Take("RET"), ": ***");
  EXPECT_EQ(mask.Finish(), "*****");
}

}  // namespace
}  // namespace pellanor
