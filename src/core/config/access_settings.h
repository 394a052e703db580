// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// How each kind of retrieval reaches its quotes: no method, the on-line
// quote service (with its phone number, log-in and capture file), or the
// user's own script; and the serial settings used while it runs. One set for
// daily and one for historical retrieval, kept in memory for the whole run.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"

namespace pellanor {

// kWeb asks a web source described in the settings (web_profile.h), one
// request per symbol.
enum class AccessMethod : std::int16_t { kNone = 0, kService = 1, kUserScript = 2, kWeb = 3 };

// The kinds of retrieval as the terminal's settings selector names them.
enum class AccessKind { kDaily = 3, kHistory = 2 };

struct AccessSettings {
  std::int16_t method = 0;
  SerialSettings serial;
  std::string phone;     // at most 63 characters
  std::string user_id;   // at most 15
  std::string password;  // at most 63
  bool confirm = true;
  bool keep_files = true;
  std::string script;   // read whole; the dialogs store at most settings::kValueLongest
  std::string capture;  // as the script
  friend bool operator==(const AccessSettings&, const AccessSettings&) = default;
};

struct AllAccessSettings {
  AccessSettings daily;
  AccessSettings history;
  AccessSettings& Of(AccessKind kind) { return kind == AccessKind::kDaily ? daily : history; }
  const AccessSettings& Of(AccessKind kind) const {
    return kind == AccessKind::kDaily ? daily : history;
  }
};

const settings::AccessKeys& AccessKeysOf(AccessKind kind);

AccessSettings LoadAccessSettings(const SettingsFile& file, AccessKind kind);
AllAccessSettings LoadAccessSettings(const SettingsFile& file);

// Why a script cannot send `password` as typed, for the user: in the text a
// script sends, a "~" is a pause and a "^" starts a control character, so
// the service would receive another password (and the transcript could not
// know it for the password). Nothing when it can be sent as it is.
std::optional<std::string> PasswordSendProblem(std::string_view password);

// Whether a capture or script path fits its settings line
// (settings::kValueLongest characters, counted as stored); when not, a
// failure that names the field, its length and the limit. A path is refused
// rather than cut, since a shorter path names another file.
Status CheckCapturePathFits(std::string_view path);
Status CheckScriptPathFits(std::string_view path);
// Whether the phone number, user ID and password fit what their keys hold
// (`keys` of the access they belong to); when not, a failure naming the
// first that does not, its length and the limit, never its text. A value
// is refused rather than cut: a cut password would fail the log-in.
Status CheckLogInFits(const AccessSettings& access, const settings::AccessKeys& keys);

// Writes the method of one kind ("Type").
Status SaveAccessMethod(SettingsFile& file, AccessKind kind, std::int16_t method);

// Writes "Communications", then "Phone", "ID" and "Password" of both kinds
// from memory, as the service access dialog's OK does.
Status SaveSharedAccessValues(SettingsFile& file, const AllAccessSettings& all);

}  // namespace pellanor
