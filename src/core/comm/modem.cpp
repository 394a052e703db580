// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/modem.h"

#include "core/util/text.h"

namespace pellanor {

// The closing pause is the trailing wait in milliseconds, e.g. pause_seconds 1 gives 1025 and 0 or
// less gives none.
ModemString::ModemString(std::string_view text, int pause_seconds)
    : text_(ExpandCarets(text)), closing_pause_(DelayMilliseconds(pause_seconds)), done_(false) {}

// Call repeatedly: each call sends up to the next "~" or the end and returns the wait before
// calling again, with 0 meaning the string is finished; next_ carries the position between calls.
std::int64_t ModemString::SendOn(SerialPort& port) {
  if (done_) return 0;
  while (next_ < text_.size()) {
    const char c = text_[next_++];
    // next_ is already past the "~", so the next call resumes after it.
    if (c == '~') return DelayMilliseconds(1);
    port.WriteByte(static_cast<std::uint8_t>(c));
  }
  if (!return_sent_) {
    return_sent_ = true;
    port.WriteByte('\r');
    // With a closing pause, one more call is needed; it finds nothing left, sets done_ and returns
    // 0.
    if (closing_pause_ > 0) return closing_pause_;
  }
  done_ = true;
  return 0;
}

bool CheckModemPresent(SerialDevice& device, const SettingsFile& settings,
                       MessageService& messages) {
  if (LeadingInteger(settings.ReadSetting(settings::kOverride)) != 0) return true;
  // A nonzero override setting skips this; otherwise any answer but Retry gives up with false.
  while (device.ModemStatus() == 0) {
    if (messages.Show({MessageIcon::kError, MessageButtons::kRetryCancel}, kNoModemText,
                      kMessageTitle) != MessageAnswer::kRetry) {
      return false;
    }
  }
  return true;
}

ModemString ModemInitString(const SettingsFile& settings) {
  const settings::Key& key = settings::kModemInit;
  return ModemString(settings.ReadSetting(key.section, key.key, key.default_value,
                                          settings::kModemInitLongestForConnect),
                     1);
}

// Two delay seconds (2050 ms) follow the disconnect string's return, against one for init and
// hang-up.
ModemString ModemDisconnectString(const SettingsFile& settings) {
  const settings::Key& key = settings::kModemDisconnect;
  return ModemString(settings.ReadSetting(key.section, key.key, key.default_value,
                                          settings::kModemDisconnectLongestForHangUp),
                     2);
}

ModemString ModemHangUpString(const SettingsFile& settings) {
  return ModemString(settings.ReadSetting(settings::kModemHangUp), 1);
}

}  // namespace pellanor
