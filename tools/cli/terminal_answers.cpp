// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/terminal_answers.h"

#include <cctype>

#include "core/pricedata/dates.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/script_generator.h"
#include "core/util/text.h"

namespace pellanor::cli {
namespace {

// The dialog's own error text for a date it refuses.
constexpr char kBadOperativeDate[] = "Operative date is not a valid date!";

bool IsQuestion(BoxType box) { return box.buttons != MessageButtons::kOk; }

// Whether a message is worth a look: an error, a warning or a notice (a
// split in the data asks for a note), or an error or the failure of a
// session that the window shows in a plain box. What is left says what
// was done.
bool IsTrouble(BoxType box, std::string_view text, std::string_view title) {
  if (box.icon == MessageIcon::kError || box.icon == MessageIcon::kWarning ||
      box.icon == MessageIcon::kInformation) {
    return true;
  }
  for (std::string_view error : {kScriptErrorTitle, kFileErrorTitle, kHistoryDateErrorTitle}) {
    if (title == error) return true;
  }
  // A session's failure may be followed by the reason the terminal gave.
  for (std::string_view failed : {kDailyFailedText, kHistoryFailedText, kScriptFailedText}) {
    if (text.starts_with(failed)) return true;
  }
  return false;
}

MessageAnswer Affirmative(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
    case MessageButtons::kOkCancel:
      return MessageAnswer::kOk;
    case MessageButtons::kYesNo:
    case MessageButtons::kYesNoCancel:
      return MessageAnswer::kYes;
    case MessageButtons::kRetryCancel:
      // Retrying unattended could go on for ever.
      return MessageAnswer::kCancel;
  }
  return MessageAnswer::kCancel;
}

MessageAnswer Negative(MessageButtons buttons) {
  switch (buttons) {
    case MessageButtons::kOk:
      return MessageAnswer::kOk;
    case MessageButtons::kYesNo:
      return MessageAnswer::kNo;
    default:
      return MessageAnswer::kCancel;
  }
}

std::string Lower(std::string_view text) {
  std::string lower(TrimmedView(text));
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower;
}

}  // namespace

std::string OneLine(std::string_view text) {
  std::string line;
  bool blank = false;
  for (char c : text) {
    if (c == '\n' || c == '\r') {
      blank = true;
      continue;
    }
    if (blank && !line.empty()) line += ' ';
    blank = false;
    line += c;
  }
  return line;
}

namespace {

void WriteLine(std::FILE* to, std::FILE* other, std::string_view text) {
  // The two streams may be one file: what went before comes first.
  std::fflush(other);
  std::fprintf(to, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(to);
}

}  // namespace

void TerminalMessages::Note(std::string_view text) { WriteLine(out_, report_, text); }

void TerminalMessages::Report(std::string_view text) { WriteLine(report_, out_, text); }

std::optional<std::string> TerminalMessages::ReadLine() {
  std::string line;
  int c;
  while ((c = std::fgetc(in_)) != EOF && c != '\n') line += static_cast<char>(c);
  if (c == EOF && line.empty()) return std::nullopt;
  return line;
}

MessageAnswer TerminalMessages::Show(BoxType box, std::string_view text, std::string_view title) {
  const std::string heading = title.empty() ? std::string() : std::string(title) + ": ";
  if (!IsQuestion(box)) {
    if (IsTrouble(box, text, title)) {
      Note(heading + OneLine(text));
    } else {
      Report(heading + OneLine(text));
    }
    return MessageAnswer::kOk;
  }
  if (assume_yes_) {
    const MessageAnswer answer = Affirmative(box.buttons);
    // A question --yes answers yes is part of the work asked for; one it
    // must cancel is worth a look.
    const std::string line = heading + OneLine(text);
    if (answer == MessageAnswer::kCancel) {
      Note(line + " [cancel: --yes]");
    } else {
      Report(line + " [yes: --yes]");
    }
    return answer;
  }
  if (!interactive_) {
    Note(heading + OneLine(text) + " [no: no terminal to ask, use --yes]");
    return Negative(box.buttons);
  }
  const bool yes_no =
      box.buttons == MessageButtons::kYesNo || box.buttons == MessageButtons::kYesNoCancel;
  const char* choices =
      yes_no ? (box.buttons == MessageButtons::kYesNoCancel ? " [y/n/c] " : " [y/n] ")
      : box.buttons == MessageButtons::kRetryCancel ? " [r/c] "
                                                    : " [o/c] ";
  for (;;) {
    std::fprintf(out_, "%s%.*s%s", heading.c_str(), static_cast<int>(text.size()), text.data(),
                 choices);
    std::fflush(out_);
    const std::optional<std::string> line = ReadLine();
    if (!line) {
      Note("");
      return Negative(box.buttons);
    }
    const std::string answer = Lower(*line);
    if (yes_no && (answer == "y" || answer == "yes")) return MessageAnswer::kYes;
    if (yes_no && (answer == "n" || answer == "no")) return MessageAnswer::kNo;
    if (!yes_no && (answer == "o" || answer == "ok")) return MessageAnswer::kOk;
    if (!yes_no && (answer == "r" || answer == "retry")) return MessageAnswer::kRetry;
    if (answer == "c" || answer == "cancel") return MessageAnswer::kCancel;
  }
}

std::optional<std::string> CheckOperativeDate(std::string_view text) {
  const std::string trimmed(TrimmedView(text.substr(0, 11)));
  if (trimmed.empty()) return std::nullopt;
  DateRecord date;
  ParseDate(trimmed, '3', date);
  if (!IsValidDate(date)) return std::nullopt;
  return trimmed;
}

std::optional<std::string> TerminalDatePrompt::AskOperativeDate(const std::string& default_date) {
  if (given_) return given_;
  // The dialog offers the capture's date in a six-character field.
  const std::string offered = default_date.substr(0, 6);
  if (messages_.assume_yes()) {
    if (auto date = CheckOperativeDate(offered)) {
      messages_.Report("Operative date " + *date + " [from the capture: --yes]");
      return date;
    }
    ShowTitled(messages_, {kErrorBox, kBadOperativeDate, kDailyTitle});
    return std::nullopt;
  }
  if (!messages_.interactive()) {
    messages_.Note(std::string(kDailyTitle) +
                   ": no --date and no terminal to ask for the operative date; cancelled");
    return std::nullopt;
  }
  for (;;) {
    std::fprintf(stderr, "Operative date (YYMMDD) [%s]: ", offered.c_str());
    std::fflush(stderr);
    const std::optional<std::string> line = messages_.ReadLine();
    if (!line) return std::nullopt;
    const std::string typed = TrimmedView(*line).empty() ? offered : *line;
    if (auto date = CheckOperativeDate(typed)) return date;
    ShowTitled(messages_, {kErrorBox, kBadOperativeDate, kDailyTitle});
  }
}

}  // namespace pellanor::cli
