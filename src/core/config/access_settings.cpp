// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/access_settings.h"

#include "core/util/text.h"

namespace pellanor {
namespace {

// Shared by the capture and script checks. It compares the path's length with
// settings::kValueLongest, and a path of exactly that length still passes. When the path is
// longer, it returns a message naming the field, its length and the limit.
Status CheckPathFits(std::string_view field, std::string_view path) {
  if (path.size() <= settings::kValueLongest) return Status::Ok();
  return Status::Failure("The " + std::string(field) + " is " + std::to_string(path.size()) +
                         " characters long; a setting holds at most " +
                         std::to_string(settings::kValueLongest) + ". Choose a shorter path.");
}

// Like CheckPathFits, but the caller gives the limit from the key. The message reports only the
// value's length, so a password that is too long never appears in it.
Status CheckFieldFits(std::string_view field, std::string_view value, std::size_t longest) {
  if (value.size() <= longest) return Status::Ok();
  return Status::Failure("The " + std::string(field) + " is " + std::to_string(value.size()) +
                         " characters long; it may be at most " + std::to_string(longest) + ".");
}

}  // namespace

// The '~' test runs first, so a password holding both '~' and '^' is reported for its '~' alone.
std::optional<std::string> PasswordSendProblem(std::string_view password) {
  constexpr char kNotAsTyped[] = "The password cannot be sent to the service as typed: ";
  if (password.find('~') != std::string_view::npos) {
    return std::string(kNotAsTyped) +
           "a script sends '~' as a pause, not as a character.\n\nChange the password at the "
           "service to one without '~', then enter it here.";
  }
  // A '^' joins the character after it into one control character: "ab^Mc" would reach the service
  // as "ab", a carriage return and "c".
  if (password.find('^') != std::string_view::npos) {
    return std::string(kNotAsTyped) +
           "a script sends '^' and the character after it as one control character ('^M' is a "
           "carriage return).\n\nChange the password at the service to one without '^', then "
           "enter it here.";
  }
  return std::nullopt;
}

Status CheckCapturePathFits(std::string_view path) {
  return CheckPathFits("capture file name", path);
}

Status CheckScriptPathFits(std::string_view path) {
  return CheckPathFits("script file name", path);
}

// The checks run in the order phone, user ID, password, and stop at the first value that is too
// long.
Status CheckLogInFits(const AccessSettings& access, const settings::AccessKeys& keys) {
  PELLANOR_RETURN_IF_ERROR(CheckFieldFits("phone number", access.phone, keys.phone.longest));
  PELLANOR_RETURN_IF_ERROR(CheckFieldFits("user ID", access.user_id, keys.id.longest));
  return CheckFieldFits("password", access.password, keys.password.longest);
}

const settings::AccessKeys& AccessKeysOf(AccessKind kind) {
  // Any kind other than kDaily maps to the history keys.
  return kind == AccessKind::kDaily ? settings::kDaily : settings::kHistory;
}

AccessSettings LoadAccessSettings(const SettingsFile& file, AccessKind kind) {
  const settings::AccessKeys& keys = AccessKeysOf(kind);
  AccessSettings access;
  // The number at the start of the "Type" value becomes the method as it stands, kept as a 16-bit
  // number rather than an AccessMethod.
  access.method = static_cast<std::int16_t>(LeadingInteger(file.ReadSetting(keys.type)));
  // Read whole: a path cut short would name another file (the script must
  // capture to the very file the run then reads), and a log-in value cut
  // short would fail the log-in; CheckLogInFits refuses one too long.
  auto whole = [&](const settings::Key& key) {
    // Passing std::string::npos as the length means the value is never cut; the other ReadSetting
    // calls here pass no length.
    return file.ReadSetting(key.section, key.key, key.default_value, std::string::npos);
  };
  access.phone = whole(keys.phone);
  access.user_id = whole(keys.id);
  access.password = whole(keys.password);
  access.capture = whole(keys.capture);
  access.script = whole(keys.script);
  // A missing key reads as "1"; a present but empty one as 0.
  access.confirm = LeadingInteger(file.ReadSetting(keys.confirm)) != 0;
  // Read like confirm: any value whose leading number is nonzero turns it on.
  access.keep_files = LeadingInteger(file.ReadSetting(keys.keep_files)) != 0;
  // The serial settings come from this kind's "Communications" keys.
  access.serial = LoadSerialSettings(file, keys.communications);
  return access;
}

AllAccessSettings LoadAccessSettings(const SettingsFile& file) {
  // Daily is loaded first, then history, in the order of AllAccessSettings' members.
  return {LoadAccessSettings(file, AccessKind::kDaily),
          LoadAccessSettings(file, AccessKind::kHistory)};
}

Status SaveAccessMethod(SettingsFile& file, AccessKind kind, std::int16_t method) {
  return file.WriteSetting(AccessKeysOf(kind).type, std::to_string(method));
}

Status SaveSharedAccessValues(SettingsFile& file, const AllAccessSettings& all) {
  // The first failure stops the rest: the file could not be written, and
  // the values stay where the user typed them.
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    // Both kinds' serial settings are written before any log-in value, so a failure among the
    // log-ins leaves the serial settings already saved.
    PELLANOR_RETURN_IF_ERROR(
        SaveSerialSettings(file, AccessKeysOf(kind).communications, all.Of(kind).serial));
  }
  for (AccessKind kind : {AccessKind::kDaily, AccessKind::kHistory}) {
    const settings::AccessKeys& keys = AccessKeysOf(kind);
    const AccessSettings& access = all.Of(kind);
    // Method, capture and script are not written here; SaveAccessMethod writes the method.
    PELLANOR_RETURN_IF_ERROR(file.WriteSetting(keys.phone, access.phone));
    PELLANOR_RETURN_IF_ERROR(file.WriteSetting(keys.id, access.user_id));
    PELLANOR_RETURN_IF_ERROR(file.WriteSetting(keys.password, access.password));
  }
  return Status::Ok();
}

}  // namespace pellanor
