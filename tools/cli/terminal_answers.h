// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The program's questions answered on a terminal: a MessageService that
// writes warnings and errors to stderr, what went well (information, and the
// questions --yes answered) to stdout, and asks Yes/No questions on the
// terminal, and
// the operative date of a daily update from --date or the terminal. A batch
// job has no one to ask, so without a terminal and without --yes every
// question is answered the safe way (no, cancel) and the tool says so.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "core/retrieval/retrieval_prompts.h"
#include "core/util/messages.h"

namespace pellanor::cli {

class TerminalMessages : public MessageService {
 public:
  // `assume_yes` answers every question yes (or OK). `interactive` says
  // whether `in` is a terminal someone may answer on.
  // A run that went well writes nothing to `out`, so that cron mails only
  // what needs a look.
  TerminalMessages(bool assume_yes, bool interactive, std::FILE* in = stdin,
                   std::FILE* out = stderr, std::FILE* report = stdout)
      : assume_yes_(assume_yes), interactive_(interactive), in_(in), out_(out), report_(report) {}

  MessageAnswer Show(BoxType box, std::string_view text, std::string_view title) override;

  // Writes a line of text to the message stream, for warnings of the tool's
  // own.
  void Note(std::string_view text);
  // Writes a line of text to the report stream, for what the tool did.
  void Report(std::string_view text);
  bool assume_yes() const { return assume_yes_; }
  bool interactive() const { return interactive_; }
  // Reads one answer line from the terminal; nothing at its end.
  std::optional<std::string> ReadLine();

 private:
  bool assume_yes_;
  bool interactive_;
  std::FILE* in_;
  std::FILE* out_;
  std::FILE* report_;
};

// A message as one line of a log: its line breaks become single blanks.
std::string OneLine(std::string_view text);

// The operative date as the operative date dialog takes it: the first
// eleven characters, trimmed, read as YYMMDD and a real calendar date.
// Nothing when it is not one.
std::optional<std::string> CheckOperativeDate(std::string_view text);

class TerminalDatePrompt : public OperativeDatePrompt {
 public:
  // `given` is the date from --date, already checked.
  TerminalDatePrompt(std::optional<std::string> given, TerminalMessages& messages)
      : given_(std::move(given)), messages_(messages) {}

  std::optional<std::string> AskOperativeDate(const std::string& default_date) override;

 private:
  std::optional<std::string> given_;
  TerminalMessages& messages_;
};

}  // namespace pellanor::cli
