// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What the retrieval flows ask of the user besides message boxes: the
// operative date of a daily update and the history parameters. The desktop
// program answers with dialogs, the command-line tool from its options, the
// tests from a script.
#pragma once

#include <optional>
#include <string>

namespace pellanor {

// The last word of a retrieval in which a file could not be read or written.
inline constexpr char kRetrievalFailedText[] =
    "Retrieval and processing finished with errors: not every price file was updated. "
    "The messages before this one name the files and why.";

// What a retrieval, or a user script's run, says when its session failed.
// They are plain boxes in the window; a batch job tells them with its
// warnings, whatever their box.
inline constexpr char kDailyFailedText[] = "Could not perform daily update processing.";
inline constexpr char kHistoryFailedText[] = "Could not perform historical data processing.";
inline constexpr char kScriptFailedText[] = "Could not process script.";

class OperativeDatePrompt {
 public:
  virtual ~OperativeDatePrompt() = default;
  // Asks for the trading date of the quotes, offering `default_date`; the
  // typed date (YYMMDD, already checked), or nothing when the user cancels.
  virtual std::optional<std::string> AskOperativeDate(const std::string& default_date) = 0;
};

}  // namespace pellanor
