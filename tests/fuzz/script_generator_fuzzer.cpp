// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The template generator: the input up to its first NUL byte is the
// template; what follows the NUL, when there is one, is the settings file
// the tokens are read from, else a complete one with both symbol lists.
// The templates themselves are the seeds, so they reach the generator as
// they stand.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/retrieval/script_generator.h"
#include "fuzz_support.h"

namespace {

constexpr std::string_view kSettings =
    "[DailyAccess]\nType=1\nPhone=555-1212\nID=12345,678\nPassword=SECRET\n"
    "Capture=DAILY.CAP\n"
    "[HistoryAccess]\nType=1\nPhone=555-1313\nID=12345,678\nPassword=SECRET\n"
    "Capture=HISTORY.CAP\n"
    "[Modem]\nInit=ATZ\nDial=ATDT\nConnect=CONNECT\nNoCarrier=NO CARRIER\nOk=OK\n"
    "[HistoryParams]\nFrequency=1\nRange=D 921201 930315\n"
    "[Daily Symbols]\nSymbol1=AAA,Aaa,AAA.CSV\nSymbol2=BBB,Bbb,BBB.CSV\nSymbol3=CCC\n"
    "Symbol4=DDD\nSymbol5=EEE\nSymbol6=FFF\nSymbol7=GGG\nSymbol8=HHH\nSymbol9=III\n"
    "Symbol10=JJJ\nSymbol11=KKK\nSymbol12=LLL\n"
    "[History Symbols]\nSymbol1=XYZ,Xyz Corp,XYZ.CSV\nSymbol2=QQQ\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view template_text = input.substr(0, nul);
  const std::string_view settings_text =
      nul == std::string_view::npos ? kSettings : input.substr(nul + 1);

  const SettingsFile settings(fuzz::Scratch().Write("pellanor.INI", settings_text));
  const AllAccessSettings access = LoadAccessSettings(settings);
  std::string script;
  const std::optional<TitledMessage> error =
      GenerateScriptText(template_text, access, settings, script);
  if (error) {
    PELLANOR_FUZZ_CHECK(!error->text.empty() && !error->title.empty(), "an error says what");
  }
  (void)TemplatePathFor(std::string(template_text.substr(0, 200)));
  return 0;
}
