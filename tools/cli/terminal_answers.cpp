#include "tools/cli/terminal_answers.h"

#include <cctype>

#include "core/pricedata/dates.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/script_generator.h"
#include "core/util/text.h"

namespace pellanor::cli {
namespace {

// The dialog's own error text for a date it refuses.
constexpr char kBadOperativeDate[] = "Operative date is not a valid date!";

bool IsQuestion(BoxType box) { return box.buttons != MessageButtons::kOk; }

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

void TerminalMessages::Note(std::string_view text) {
  std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(out_);
}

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
    Note(heading + OneLine(text));
    return MessageAnswer::kOk;
  }
  if (assume_yes_) {
    const MessageAnswer answer = Affirmative(box.buttons);
    Note(heading + OneLine(text) +
         (answer == MessageAnswer::kCancel ? " [cancel: --yes]" : " [yes: --yes]"));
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
      messages_.Note("Operative date " + *date + " [from the capture: --yes]");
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
