// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The settings file: the input is the file's text. Every key of the
// settings table, the symbol lists and the access settings are read from it;
// then one write that the input's last bytes choose (a key, a section
// replaced or removed), with values cut from the input itself, must read
// back as written.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/config/symbol_list.h"
#include "core/util/text.h"
#include "fuzz_support.h"

namespace pellanor {
namespace {

constexpr std::string_view kSections[] = {
    settings::kDailySymbols,
    settings::kHistorySymbols,
    settings::kDailyAccess,
    settings::kHistoryAccess,
    settings::kHistoryParams,
    settings::kCommunications,
    settings::kModem,
    settings::kMisc,
    settings::kPorts,
    "modem",
    "New Section",
};
constexpr std::string_view kKeys[] = {"Init",     "Symbol1", "Symbol2",         "Type", "COM1",
                                      "Override", "dial",    "Key With Blanks", "X"};

// What reading a value gives back: line ends were stored as spaces.
std::string AsStored(std::string_view value) {
  std::string stored(value);
  for (char& c : stored) {
    if (c == '\r' || c == '\n') c = ' ';
  }
  // Blanks at either end are part of the value and read back with it.
  return stored;
}

// A piece of the input to use as a value.
std::string Slice(FuzzedDataProvider& provider, std::string_view text) {
  const std::size_t from = provider.ConsumeIntegralInRange<std::size_t>(0, text.size());
  const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(0, 300);
  return std::string(text.substr(from, length));
}

void ReadEverything(const SettingsFile& file) {
  for (const settings::Key& key : settings::kAllKeys) {
    const std::string value = file.ReadSetting(key);
    PELLANOR_FUZZ_CHECK(value.size() <= key.longest, "a value is cut to its longest");
  }
  for (const std::string_view section : kSections) (void)file.ReadSection(section);
  for (const std::string_view list : {settings::kDailySymbols, settings::kHistorySymbols}) {
    for (const SymbolEntry& entry : ReadSymbolList(file, list)) {
      (void)JoinSymbolEntry(entry);
    }
  }
  (void)LoadAccessSettings(file);
}

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  FuzzedDataProvider provider(data, size);
  const int operation = provider.ConsumeIntegralInRange<int>(0, 3);
  const std::string_view section = provider.PickValueInArray(kSections);
  const std::string_view key = provider.PickValueInArray(kKeys);
  const std::size_t consumed = size - provider.remaining_bytes();
  const std::string_view text(reinterpret_cast<const char*>(data), size - consumed);
  // The rest of the choices come from the same end, so they may overlap the
  // text they cut values from; that costs nothing.
  SettingsFile file(fuzz::Scratch().Write("pellanor.INI", text));
  ReadEverything(file);

  switch (operation) {
    case 0: {
      const std::string value = Slice(provider, text);
      if (fuzz::Succeeded(file.WriteSetting(section, key, value))) {
        PELLANOR_FUZZ_CHECK(
            file.ReadSetting(section, key, "\x01", std::string::npos) == AsStored(value),
            "a written key reads back");
      }
      break;
    }
    case 1: {
      if (fuzz::Succeeded(file.RemoveSection(section))) {
        PELLANOR_FUZZ_CHECK(file.ReadSection(section).empty(), "a removed section has no keys");
        PELLANOR_FUZZ_CHECK(file.ReadSetting(section, key, "\x01", std::string::npos) == "\x01",
                            "a removed key reads as its default");
      }
      break;
    }
    default: {
      std::vector<std::pair<std::string, std::string>> entries;
      const std::size_t count = provider.ConsumeIntegralInRange<std::size_t>(0, 4);
      for (std::size_t i = 0; i < count; ++i) {
        entries.emplace_back(SymbolKey(i + 1), Slice(provider, text));
      }
      if (fuzz::Succeeded(file.ReplaceSection(section, entries))) {
        const auto read = file.ReadSection(section);
        PELLANOR_FUZZ_CHECK(read.size() == entries.size(), "every entry is read back");
        for (std::size_t i = 0; i < read.size(); ++i) {
          PELLANOR_FUZZ_CHECK(read[i].first == entries[i].first, "entry keys in order");
          PELLANOR_FUZZ_CHECK(read[i].second == AsStored(entries[i].second), "entry values");
        }
      }
      break;
    }
  }
  ReadEverything(file);
  return 0;
}
