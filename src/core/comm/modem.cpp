#include "core/comm/modem.h"

#include "core/util/text.h"

namespace pellanor {
namespace {

void SendModemString(SerialPort& port, const std::string& text, int pause_seconds) {
  port.SendText(ExpandCarets(text));
  port.WriteByte('\r');
  Delay(port.clock(), pause_seconds);
}

}  // namespace

bool CheckModemPresent(SerialDevice& device, const SettingsFile& settings,
                       MessageService& messages) {
  if (LeadingInteger(settings.ReadSetting(settings::kOverride)) != 0) return true;
  while (device.ModemStatus() == 0) {
    if (messages.Show({MessageIcon::kError, MessageButtons::kRetryCancel}, kNoModemText,
                      kMessageTitle) != MessageAnswer::kRetry) {
      return false;
    }
  }
  return true;
}

void SendModemInit(SerialPort& port, const SettingsFile& settings) {
  const settings::Key& key = settings::kModemInit;
  SendModemString(port,
                  settings.ReadSetting(key.section, key.key, key.default_value,
                                       settings::kModemInitLongestForConnect),
                  1);
}

void SendModemDisconnect(SerialPort& port, const SettingsFile& settings) {
  const settings::Key& key = settings::kModemDisconnect;
  SendModemString(port,
                  settings.ReadSetting(key.section, key.key, key.default_value,
                                       settings::kModemDisconnectLongestForHangUp),
                  2);
}

void ModemHangUp(SerialPort& port, const SettingsFile& settings) {
  SendModemString(port, settings.ReadSetting(settings::kModemHangUp), 1);
}

}  // namespace pellanor
