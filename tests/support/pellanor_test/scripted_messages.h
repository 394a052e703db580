// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A message service for tests: it records every message it is asked to show
// and answers with the next scripted answer (OK when the script has run out),
// so no test ever waits on a modal box.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/messages.h"

namespace pellanor::test {

struct ShownMessage {
  pellanor::BoxType box;
  std::string text;
  std::string title;
};

class ScriptedMessages : public pellanor::MessageService {
 public:
  void Answer(pellanor::MessageAnswer answer) { answers_.push_back(answer); }

  // Runs at each message as it is shown, for a test that looks at the
  // window behind it at that moment.
  std::function<void()> while_shown;

  pellanor::MessageAnswer Show(pellanor::BoxType box, std::string_view text,
                               std::string_view title) override {
    shown_.push_back({box, std::string(text), std::string(title)});
    if (while_shown) while_shown();
    if (answers_.empty()) return pellanor::MessageAnswer::kOk;
    const pellanor::MessageAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }

  const std::vector<ShownMessage>& shown() const { return shown_; }

 private:
  std::deque<pellanor::MessageAnswer> answers_;
  std::vector<ShownMessage> shown_;
};

}  // namespace pellanor::test
