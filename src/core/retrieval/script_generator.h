// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Writing the dial-up script for a retrieval from its template: text lines
// are copied with their &TOKEN& names replaced by the access values, modem
// strings, history parameters and symbols; &BLOCKDAILY / &BLOCKHISTORY ...
// &ENDBLOCK repeat their lines until the symbol list is used up.
#pragma once

#include <optional>
#include <string>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/util/messages.h"
#include "core/util/status.h"

namespace pellanor {

inline constexpr std::size_t kLongestExpandedLine = 257;
inline constexpr int kMostSymbolsPerToken = 20;

inline constexpr char kFileErrorTitle[] = "File Error";
inline constexpr char kScriptErrorTitle[] = "Script Error";
inline constexpr char kNullTokenText[] =
    "NULL Token Data - configuration of the product has not been completed!\n\nVerify that all "
    "of your Daily Symbols, Data Access, and Modem information is entered and complete.";

// A message with a title of its own (not from the string table).
struct TitledMessage {
  BoxType box;
  std::string text;
  std::string title;
  friend bool operator==(const TitledMessage&, const TitledMessage&) = default;
};

MessageAnswer ShowTitled(MessageService& service, const TitledMessage& message);

// A failure as a titled message: the text and its reason, under "Pellanor".
TitledMessage StatusMessage(const Status& status);

// The settings file could not be read: the failure under "File Error" with
// the system's reason, the way a script that cannot be written is told.
// Nothing when it can be read (or is missing, which reads as empty).
std::optional<TitledMessage> SettingsReadFailure(const SettingsFile& settings);

// The template of a script: everything after the last '.' becomes "TPL".
std::string TemplatePathFor(const std::string& script_path);

// Generates `script_path` from `template_path`. Nothing on success; otherwise
// the message to show. The script written up to the failure stays on disk.
// The script holds the password, so it is readable by its owner only.
std::optional<TitledMessage> GenerateScript(const std::string& template_path,
                                            const std::string& script_path,
                                            const AllAccessSettings& access,
                                            const SettingsFile& settings);

// The same, on texts: the template's text in, the script's text out.
std::optional<TitledMessage> GenerateScriptText(std::string_view template_text,
                                                const AllAccessSettings& access,
                                                const SettingsFile& settings, std::string& script);

}  // namespace pellanor
