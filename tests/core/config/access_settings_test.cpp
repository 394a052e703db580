// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The access values a script can use as they are, and the paths a settings
// line can hold.
#include "core/config/access_settings.h"

#include <gtest/gtest.h>

#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

TEST(PasswordSendProblemTest, RefusesWhatTheLineCannotCarryAndSaysWhy) {
  struct Case {
    const char* password;
    const char* why;  // nullptr: it can be sent
  };
  const Case cases[] = {
      {"SECRET", nullptr},
      {"", nullptr},
      {"a b;c=d*", nullptr},
      {"Ab~cd12", "'~' as a pause"},
      {"~", "'~' as a pause"},
      {"Ab^cd12", "'^' and the character after it"},
      {"end^", "'^' and the character after it"},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> problem = PasswordSendProblem(c.password);
    if (c.why == nullptr) {
      EXPECT_FALSE(problem) << c.password << ": " << *problem;
    } else {
      ASSERT_TRUE(problem) << c.password;
      EXPECT_TRUE(problem->starts_with("The password cannot be sent to the service as typed"))
          << *problem;
      EXPECT_NE(problem->find(c.why), std::string::npos) << *problem;
    }
  }
}

// A path is refused, never cut, once it is longer than its settings line;
// the message names the field, its length and the limit.
TEST(AccessPathFitsTest, RefusesAPathLongerThanItsLine) {
  struct Case {
    Status (*check)(std::string_view);
    std::size_t length;
    const char* refusal;  // nullptr: it fits
  };
  const Case cases[] = {
      {CheckCapturePathFits, 0, nullptr},
      {CheckCapturePathFits, 200, nullptr},
      {CheckCapturePathFits, 255, nullptr},
      {CheckCapturePathFits, 256,
       "The capture file name is 256 characters long; a setting holds at most 255. Choose a "
       "shorter path."},
      {CheckCapturePathFits, 312,
       "The capture file name is 312 characters long; a setting holds at most 255. Choose a "
       "shorter path."},
      {CheckScriptPathFits, 255, nullptr},
      {CheckScriptPathFits, 256,
       "The script file name is 256 characters long; a setting holds at most 255. Choose a "
       "shorter path."},
  };
  for (const Case& c : cases) {
    // A blank at the end counts: the value is stored and read back with it.
    std::string path(c.length, 'p');
    if (!path.empty()) path.back() = ' ';
    const Status fits = c.check(path);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(fits.ok()) << c.length << ": " << fits.ToString();
    } else {
      EXPECT_EQ(fits.ToString(), c.refusal) << c.length;
    }
  }
}

// One made longer by hand is still read whole: the script must capture to
// the very file the update then reads.
TEST(LoadAccessSettingsTest, ReadsHandMadeLongPathsWhole) {
  test::TempDir dir;
  SettingsFile settings(dir.File("p.INI"));
  const std::string capture = "/" + std::string(299, 'c');
  const std::string script = "/" + std::string(399, 's') + " ";
  ASSERT_TRUE(settings.WriteSetting("HistoryAccess", "Capture", capture).ok());
  ASSERT_TRUE(settings.WriteSetting("HistoryAccess", "Script", script).ok());
  const std::string password(70, 'w');
  ASSERT_TRUE(settings.WriteSetting("HistoryAccess", "Password", password).ok());
  const AccessSettings loaded = LoadAccessSettings(settings, AccessKind::kHistory);
  EXPECT_EQ(loaded.capture, capture);
  EXPECT_EQ(loaded.script, script);
  // A log-in value too long is read whole too, to be refused rather than
  // sent cut short.
  EXPECT_EQ(loaded.password, password);
  EXPECT_EQ(CheckLogInFits(loaded, settings::kHistory).ToString(),
            "The password is 70 characters long; it may be at most 63.");
}

// The log-in values are refused past what their keys hold, the first that
// does not fit named, and never shown.
TEST(AccessPathFitsTest, RefusesALogInValueLongerThanItsKeyHolds) {
  struct Case {
    std::size_t phone, user_id, password;
    const char* refusal;  // nullptr: it fits
  };
  const Case cases[] = {
      {63, 15, 63, nullptr},
      {64, 15, 63, "The phone number is 64 characters long; it may be at most 63."},
      {63, 16, 99, "The user ID is 16 characters long; it may be at most 15."},
      {0, 0, 64, "The password is 64 characters long; it may be at most 63."},
  };
  for (const Case& c : cases) {
    AccessSettings access;
    access.phone.assign(c.phone, '5');
    access.user_id.assign(c.user_id, '7');
    access.password.assign(c.password, 's');
    const Status fits = CheckLogInFits(access, settings::kDaily);
    if (c.refusal == nullptr) {
      EXPECT_TRUE(fits.ok()) << fits.ToString();
    } else {
      EXPECT_EQ(fits.ToString(), c.refusal);
      EXPECT_EQ(fits.ToString().find("sss"), std::string::npos);
    }
  }
}

}  // namespace
}  // namespace pellanor
