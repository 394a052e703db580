// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Every section and key of the settings file, with the default that reads for
// a missing key and the longest value its main reader takes. Readers that
// take less (the script generator takes 127 characters, the modem hang-up
// reader 95) pass their own limit.
#pragma once

#include <cstddef>
#include <string_view>

namespace pellanor::settings {

struct Key {
  std::string_view section;
  std::string_view key;
  std::string_view default_value;
  std::size_t longest;
};

// Sections.
inline constexpr std::string_view kDailySymbols = "Daily Symbols";
inline constexpr std::string_view kHistorySymbols = "History Symbols";
inline constexpr std::string_view kDailyAccess = "DailyAccess";
inline constexpr std::string_view kHistoryAccess = "HistoryAccess";
inline constexpr std::string_view kHistoryParams = "HistoryParams";
inline constexpr std::string_view kCommunications = "Communications";
inline constexpr std::string_view kModem = "Modem";
inline constexpr std::string_view kMisc = "Misc";
inline constexpr std::string_view kPorts = "Ports";

// The longest value a settings line holds: what the main readers take and
// the most a dialog stores. The file itself has no limit, so a longer value
// made by hand is still read as its reader reads it (paths whole).
inline constexpr std::size_t kValueLongest = 255;

// Symbol lists: "Symbol1", "Symbol2", ... without gaps; the first absent or
// empty key ends the list.
inline constexpr std::string_view kSymbolKeyPrefix = "Symbol";
inline constexpr std::size_t kSymbolEntryLongest = kValueLongest;
inline constexpr std::size_t kSymbolEntryLongestForTemplates = 127;

// The serial defaults as text: COM1, 2400 baud, 7 data bits, even parity,
// 1 stop bit, XON/XOFF.
inline constexpr std::string_view kSerialDefaults = "1,0,0,0,1,7,4,2,0,-236";

// Keys of an access section ("DailyAccess" or "HistoryAccess").
struct AccessKeys {
  Key type, phone, id, password, capture, confirm, keep_files, script, communications;
};

constexpr AccessKeys MakeAccessKeys(std::string_view section) {
  return {
      {section, "Type", "0", 255},
      {section, "Phone", "", 63},
      {section, "ID", "", 15},
      {section, "Password", "", 63},
      {section, "Capture", "", kValueLongest},
      {section, "Confirm", "1", 255},
      {section, "KeepFiles", "1", 255},
      {section, "Script", "", kValueLongest},
      {section, "Communications", "", 255},  // empty: the serial defaults
  };
}

inline constexpr AccessKeys kDaily = MakeAccessKeys(kDailyAccess);
inline constexpr AccessKeys kHistory = MakeAccessKeys(kHistoryAccess);

// A web source of quotes, in the access section of its kind beside the
// service's keys. The column keys hold the header name of the column that
// carries each field; an empty one means the source has no such column.
// The provider's own names for symbols, where they differ, are a section
// of their own (a symbol as the key, the provider's name as the value), one
// for each kind, since the two kinds may ask two providers.
inline constexpr std::string_view kDailyWebNames = "DailyWebNames";
inline constexpr std::string_view kHistoryWebNames = "HistoryWebNames";

struct WebKeys {
  Key url, api_key, date, open, high, low, close, volume, open_interest, adj_close, date_layout,
      adjusted, cut_off;
  std::string_view names;
};

constexpr WebKeys MakeWebKeys(std::string_view section, std::string_view names) {
  return {
      {section, "WebURL", "", kValueLongest},
      {section, "WebKey", "", kValueLongest},
      {section, "WebDate", "", kValueLongest},
      {section, "WebOpen", "", kValueLongest},
      {section, "WebHigh", "", kValueLongest},
      {section, "WebLow", "", kValueLongest},
      {section, "WebClose", "", kValueLongest},
      {section, "WebVolume", "", kValueLongest},
      {section, "WebOpenInterest", "", kValueLongest},
      {section, "WebAdjClose", "", kValueLongest},
      {section, "WebDateLayout", "YYYY-MM-DD", kValueLongest},
      {section, "WebAdjusted", "0", 9},
      {section, "WebCutOff", "18:00", 9},
      names,
  };
}

inline constexpr WebKeys kDailyWeb = MakeWebKeys(kDailyAccess, kDailyWebNames);
inline constexpr WebKeys kHistoryWeb = MakeWebKeys(kHistoryAccess, kHistoryWebNames);

inline constexpr Key kHistoryFrequency{kHistoryParams, "Frequency", "", 255};
inline constexpr Key kHistoryRange{kHistoryParams, "Range", "", 255};
inline constexpr std::size_t kHistoryParamLongestForTemplates = 127;

inline constexpr Key kTerminalSerial{kCommunications, "Standard", "", 255};
inline constexpr Key kTerminalWindow{kCommunications, "Window", "0,0,575,300", 127};
inline constexpr Key kTerminalFont{kCommunications, "Font", "", 255};
inline constexpr Key kTerminalFontColor{kCommunications, "FontColor", "0", 255};
inline constexpr Key kOverride{kCommunications, "Override", "0", 9};
// The longest an automatic retrieval run may take, in minutes (0: no limit).
inline constexpr Key kRunLimit{kCommunications, "RunLimit", "15", 9};
// The largest a capture file may grow, in bytes, or with K, M or G after the
// number (0: no limit).
inline constexpr Key kCaptureLimit{kCommunications, "CaptureLimit", "64M", 15};

inline constexpr Key kModemInit{kModem, "Init", "", 255};
inline constexpr Key kModemDial{kModem, "Dial", "", 255};
inline constexpr Key kModemConnect{kModem, "Connect", "", 255};
inline constexpr Key kModemDisconnect{kModem, "Disconnect", "", 255};
inline constexpr Key kModemOk{kModem, "OK", "", 255};
inline constexpr Key kModemError{kModem, "Error", "", 255};
inline constexpr Key kModemNoCarrier{kModem, "NoCarrier", "", 255};
inline constexpr Key kModemBusy{kModem, "Busy", "", 255};
inline constexpr Key kModemNoDialTone{kModem, "NoDialTone", "", 255};
inline constexpr Key kModemHangUp{kModem, "HangUp", "+++~~ATH", 95};
inline constexpr std::size_t kModemInitLongestForConnect = 127;
inline constexpr std::size_t kModemDisconnectLongestForHangUp = 95;
inline constexpr std::size_t kModemLongestForTemplates = 127;

inline constexpr Key kDataDir{kMisc, "DataDir", "", 127};
inline constexpr Key kScriptEditor{kMisc, "ScriptEditor", "", 127};
inline constexpr Key kScriptDir{kMisc, "ScriptDir", "", 127};
// Whether the file-maintenance window shows its chart: "1" or "0".
inline constexpr Key kShowChart{kMisc, "ShowChart", "0", 9};

// Every key above, for documentation and for tests that walk them all.
inline constexpr Key kAllKeys[] = {
    kDaily.type,
    kDaily.phone,
    kDaily.id,
    kDaily.password,
    kDaily.capture,
    kDaily.confirm,
    kDaily.keep_files,
    kDaily.script,
    kDaily.communications,
    kHistory.type,
    kHistory.phone,
    kHistory.id,
    kHistory.password,
    kHistory.capture,
    kHistory.confirm,
    kHistory.keep_files,
    kHistory.script,
    kHistory.communications,
    kHistoryFrequency,
    kHistoryRange,
    kTerminalSerial,
    kTerminalWindow,
    kTerminalFont,
    kTerminalFontColor,
    kOverride,
    kModemInit,
    kModemDial,
    kModemConnect,
    kModemDisconnect,
    kModemOk,
    kModemError,
    kModemNoCarrier,
    kModemBusy,
    kModemNoDialTone,
    kModemHangUp,
    kDataDir,
    kScriptEditor,
    kScriptDir,
    kShowChart,
    kDailyWeb.url,
    kDailyWeb.api_key,
    kDailyWeb.date,
    kDailyWeb.open,
    kDailyWeb.high,
    kDailyWeb.low,
    kDailyWeb.close,
    kDailyWeb.volume,
    kDailyWeb.open_interest,
    kDailyWeb.adj_close,
    kDailyWeb.date_layout,
    kDailyWeb.adjusted,
    kDailyWeb.cut_off,
    kHistoryWeb.url,
    kHistoryWeb.api_key,
    kHistoryWeb.date,
    kHistoryWeb.open,
    kHistoryWeb.high,
    kHistoryWeb.low,
    kHistoryWeb.close,
    kHistoryWeb.volume,
    kHistoryWeb.open_interest,
    kHistoryWeb.adj_close,
    kHistoryWeb.date_layout,
    kHistoryWeb.adjusted,
    kHistoryWeb.cut_off,
};

}  // namespace pellanor::settings
