// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Hides the log-in secrets in what a session shows, before any of it is
// written to a transcript. The service echoes what it receives, and that is
// what a script put on the line, not the text as stored: a secret is looked
// for in both forms. It arrives in chunks, so the end of each chunk that
// could be the start of a secret is held back until the next one tells.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace pellanor {

class SecretMask {
 public:
  static constexpr std::string_view kMask = "********";

  // Empty secrets hide nothing and are left out.
  explicit SecretMask(const std::vector<std::string>& secrets);

  // The shown bytes that can be written now, secrets hidden.
  std::string Take(std::string_view bytes);
  // What was held back, at the end of the session.
  std::string Finish();

 private:
  std::vector<std::string> forms_;
  std::size_t keep_ = 0;  // the longest form less one: a secret's start still in doubt
  std::string held_;
};

}  // namespace pellanor
