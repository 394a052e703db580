// The access values a script can use as they are.
#include "core/config/access_settings.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pellanor
