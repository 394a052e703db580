// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "demo/demo_home.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <utility>

#include "core/config/settings_file.h"
#include "core/util/file_system.h"

namespace demo {
namespace {

namespace fs = std::filesystem;

// The line settings of the simulator's pseudo-terminal: COM1, 9600 baud,
// 8 data bits, no parity, 1 stop bit, no flow control (a pseudo-terminal
// takes no 7E1).
constexpr char kLineSettings[] = "1,0,0,0,1,8,0,0,0,-234";
constexpr char kDemoPhone[] = "5551234";

// Formats a price with exactly three decimals, so 12.5 becomes "12.500"; the 32-byte buffer holds
// any ordinary price, and snprintf cuts a longer text short rather than overrun it.
std::string Price(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// A YYMMDD date in the price-file date format `code` (0 mm/dd/yy,
// 2 yy/mm/dd, 3 yymmdd; the demo files use no others).
std::string DateIn(char code, const std::string& yymmdd) {
  // `yymmdd` must have six characters; for "930315" code '2' gives "93/03/15", code '3' gives it
  // unchanged, and any other code gives "03/15/93".
  const std::string yy = yymmdd.substr(0, 2), mm = yymmdd.substr(2, 2), dd = yymmdd.substr(4, 2);
  switch (code) {
    case '2':
      return yy + "/" + mm + "/" + dd;
    case '3':
      return yymmdd;
    default:
      return mm + "/" + dd + "/" + yy;
  }
}

// Turns a YYMMDD date into a number that orders correctly across the century: years below 69 go to
// the 2000s, so "921130" gives 19921130 and "051130" gives 20051130.
long DateKey(const std::string& yymmdd) {
  const int yy = std::stoi(yymmdd.substr(0, 2));
  return (yy < 69 ? 2000 + yy : 1900 + yy) * 10000L + std::stol(yymmdd.substr(2, 4));
}

// Twelve letters and digits from the system's random source.
std::string RandomPassword() {
  // The alphabet holds no I, O, l, o, 0 or 1.
  static constexpr char kAlphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnpqrstuvwxyz23456789";
  std::random_device source;
  // sizeof counts the terminating NUL, so the last letter sits at index sizeof minus 2.
  std::uniform_int_distribution<std::size_t> pick(0, sizeof kAlphabet - 2);
  std::string password;
  for (int i = 0; i < 12; ++i) password += kAlphabet[pick(source)];
  return password;
}

// Entries are numbered from 1, one line each, such as "Symbol1=ALDR,Alder
// Mills,<dir>/prices/ALDR.CSV"; a comma in a name would split the entry.
std::string SymbolSection(const std::string& directory, const std::vector<DemoSymbol>& symbols) {
  std::string text;
  for (std::size_t i = 0; i < symbols.size(); ++i) {
    text += "Symbol" + std::to_string(i + 1) + "=" + symbols[i].symbol + "," + symbols[i].name +
            "," + PriceFilePath(directory, symbols[i].symbol) + "\n";
  }
  return text;
}

std::string AccessSection(const std::string& name, const std::string& password,
                          const std::string& capture) {
  const sim::Config defaults;
  // The ID is the user a default sim::Config carries.
  return "[" + name + "]\nType=1\nPhone=" + kDemoPhone + "\nID=" + defaults.user +
         "\nPassword=" + password + "\nCapture=" + capture +
         "\nConfirm=1\nKeepFiles=1\nCommunications=" + kLineSettings + "\n";
}

std::string SettingsText(const std::string& dir, const std::string& password) {
  // Sections come in a fixed order: both symbol lists, both access methods with their capture
  // files in the home, the history range, the line settings, the modem strings, and COM1 mapped to
  // the pseudo-terminal link.
  return "; The demo home of Pellanor: COM1 is pellanor-sim, started by pellanor --demo.\n"
         "[Daily Symbols]\n" +
         SymbolSection(dir, DailySymbols()) + "[History Symbols]\n" +
         SymbolSection(dir, HistorySymbols()) +
         AccessSection("DailyAccess", password, dir + "/" + kDailyCaptureName) +
         AccessSection("HistoryAccess", password, dir + "/" + kHistoryCaptureName) +
         "[HistoryParams]\nFrequency=0\nRange=" + kHistoryRange +
         "\n[Communications]\nStandard=" + kLineSettings +
         "\nOverride=1\n"
         "[Modem]\nInit=ATZ\nDial=ATDT\nConnect=CONNECT\nDisconnect=ATH0\nOK=OK\nError=ERROR\n"
         "NoCarrier=NO CARRIER\nBusy=BUSY\nNoDialTone=NO DIALTONE\n"
         "[Ports]\nCOM1=" +
         dir + "/" + kModemLinkName + "\n";
}

bool WriteHttpPort(const std::string& directory, int port, std::string& error) {
  const pellanor::Status written =
      pellanor::ReplaceFile(directory + "/" + kHttpPortName, std::to_string(port) + "\n");
  // On failure `error` takes the status text and the caller stops.
  if (written.ok()) return true;
  error = written.ToString();
  return false;
}

// A kind's web source is the user's once any of its settings is: only a
// kind that reads as no source at all gets the demo's.
bool AddMissingWebProfiles(const std::string& directory, int port, std::string& error) {
  pellanor::SettingsFile settings(directory + "/" + kSettingsName);
  pellanor::Status status = settings.Load();
  for (const pellanor::AccessKind kind :
       {pellanor::AccessKind::kDaily, pellanor::AccessKind::kHistory}) {
    // A failed load, or the first failed save, stops the loop, so that status is the one reported.
    if (!status.ok()) break;
    // Only a profile equal to a default-constructed WebProfile counts as no source; one set field
    // keeps the user's.
    if (pellanor::LoadWebProfile(settings, kind) == pellanor::WebProfile{}) {
      status = pellanor::SaveWebProfile(settings, kind, DemoWebProfile(port));
    }
  }
  if (status.ok()) return true;
  error = status.ToString();
  return false;
}

bool CopyFile(const fs::path& from, const fs::path& to, std::string& error) {
  std::error_code code;
  // With skip_existing a file already at `to` is kept and no error is set, so calling this again
  // on a finished home changes nothing.
  fs::copy_file(from, to, fs::copy_options::skip_existing, code);
  if (code) {
    error = "cannot copy " + from.string() + " to " + to.string() + ": " + code.message();
    return false;
  }
  return true;
}

}  // namespace

const std::vector<DemoSymbol>& DailySymbols() {
  // Built once on the first call; the returned reference stays valid for the whole run.
  static const std::vector<DemoSymbol> symbols = {
      {"ALDR", "Alder Mills", "D0VHLC"},    {"BRKN", "Bracken Foods", "D0VHLC"},
      {"CRSW", "Cresswell Rail", "D3VHLC"}, {"DNMR", "Dunmore Steel", "D0VHLC"},
      {"ELMW", "Elmwood Power", "D2VHLC"},
  };
  return symbols;
}

const std::vector<DemoSymbol>& HistorySymbols() {
  static const std::vector<DemoSymbol> symbols = {
      {"FARN", "Farnley Mining", "D0VHLC"},   {"GLEN", "Glenrock Chemicals", "D0VHLC"},
      {"HLTN", "Halton Water", "D3VHLC"},     {"IVRY", "Ivybridge Textiles", "D0VHLC"},
      {"JUNO", "Juniper Holdings", "D0VHLC"},
  };
  return symbols;
}

std::string PriceFilePath(const std::string& directory, const std::string& symbol) {
  // For "/h" and "ALDR" this gives "/h/prices/ALDR.CSV".
  return directory + "/" + kPricesFolder + "/" + symbol + ".CSV";
}

std::string DemoRecord(std::string_view sequence, const sim::Quote& quote) {
  std::string record;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    std::string field;
    switch (sequence[i]) {
      case 'D':
        // The character after D is its format code, and '0' is used when D ends the sequence;
        // "D0VHLC" for a quote dated 930315 begins "03/15/93".
        field = DateIn(i + 1 < sequence.size() ? sequence[i + 1] : '0', quote.date);
        break;
      case 'V':
        field = std::to_string(quote.volume);
        break;
      case 'H':
        field = Price(quote.high);
        break;
      case 'L':
        field = Price(quote.low);
        break;
      case 'C':
        field = Price(quote.close);
        break;
      default:
        // Digits and other letters yield no field, so no comma is added for them.
        continue;
    }
    if (!record.empty()) record += ',';
    record += field;
  }
  return record;
}

std::string PriceFileText(const std::string& sequence,
                          const std::vector<sim::Quote>& oldest_first) {
  std::string text = sequence;
  // Each record is preceded by CR LF, so the text starts with the sequence line and has no line
  // break after the last record.
  for (const sim::Quote& quote : oldest_first) text += "\r\n" + DemoRecord(sequence, quote);
  return text;
}

std::vector<sim::Quote> DailyFileQuotes(const sim::Config& quotes, const std::string& symbol) {
  // The generator's quote 0 is the daily date itself: the files stop a day short.
  std::vector<sim::Quote> newest_first = sim::QuotesFor(quotes, symbol, kDailyFileQuotes + 1);
  // Of the 127 quotes, newest first, the reverse range stops one short of the front, dropping
  // quote 0 and leaving 126 oldest first.
  return {newest_first.rbegin(), newest_first.rend() - 1};
}

std::vector<sim::Quote> HistoryFileQuotes(const sim::Config& quotes, const std::string& symbol) {
  std::vector<sim::Quote> picked;
  // The quotes arrive newest first: the loop breaks at the first date before kHistoryFileFrom and
  // keeps only those not after kHistoryFileTo.
  for (const sim::Quote& quote : sim::QuotesFor(quotes, symbol, sim::kMostHistoryQuotes)) {
    if (DateKey(quote.date) < DateKey(kHistoryFileFrom)) break;
    if (DateKey(quote.date) <= DateKey(kHistoryFileTo)) picked.push_back(quote);
  }
  return {picked.rbegin(), picked.rend()};
}

bool CopyMissingTemplates(const DemoHomeOptions& options, std::string& error) {
  // Stops at the first template that cannot be copied.
  for (const char* name : {"DAILY.TPL", "HISTORY.TPL"}) {
    if (!CopyFile(fs::path(options.templates_directory) / name, fs::path(options.directory) / name,
                  error)) {
      return false;
    }
  }
  return true;
}

pellanor::WebProfile DemoWebProfile(int port) {
  pellanor::WebProfile profile;
  profile.url = "http://127.0.0.1:" + std::to_string(port) +
                "/q/d/l/?s={symbol}&d1={from:%Y%m%d}&d2={to:%Y%m%d}&i=d";
  using pellanor::CsvField;
  pellanor::NameColumnsAsFields(profile, {CsvField::kDate, CsvField::kOpen, CsvField::kHigh,
                                          CsvField::kLow, CsvField::kClose, CsvField::kVolume});
  return profile;
}

int ReadHttpPort(const std::string& directory) {
  std::ifstream in(directory + "/" + kHttpPortName);
  if (!in) return -1;
  std::string text;
  std::getline(in, text);
  // At most five digits, so stoi cannot overflow; "70000" passes this test and is rejected below,
  // and an empty first line counts as no port.
  if (text.empty() || text.size() > 5 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    return 0;
  }
  const int port = std::stoi(text);
  return port <= 65535 ? port : 0;
}

bool CompleteDemoHome(const DemoHomeOptions& options, std::string& error) {
  if (!CopyMissingTemplates(options, error)) return false;
  // -1 means no port file, so the options' port is written; 0 means the file holds something else,
  // and the home is left as it is.
  int port = ReadHttpPort(options.directory);
  if (port == 0) {
    error = options.directory + "/" + kHttpPortName + " holds no port number";
    return false;
  }
  if (port < 0) {
    port = options.http_port;
    if (!WriteHttpPort(options.directory, port, error)) return false;
  }
  // Uses the port now on disk, so the web source's URL and the simulator agree.
  return AddMissingWebProfiles(options.directory, port, error);
}

bool BuildDemoHome(const DemoHomeOptions& options, std::string& error) {
  const std::string& dir = options.directory;
  // A relative path would make the price paths and the COM1 mapping in the settings depend on the
  // working directory.
  if (dir.empty() || dir.front() != '/') {
    error = "the demo home must be an absolute path";
    return false;
  }
  // The settings file marks a finished home, so its presence alone refuses the build.
  if (fs::exists(fs::path(dir) / kSettingsName)) {
    error = dir + " already holds a settings file";
    return false;
  }
  std::error_code code;
  // Creates the home and its prices folder together.
  fs::create_directories(fs::path(dir) / kPricesFolder, code);
  if (code) {
    error = "cannot create " + dir + ": " + code.message();
    return false;
  }
  ::chmod(dir.c_str(), 0700);  // the settings and captures inside hold the password
  // An empty password option means a fresh random one.
  const std::string password = options.password.empty() ? RandomPassword() : options.password;

  // The mode applies to a file this call creates; `error` is filled through the captured
  // reference.
  auto write = [&](const std::string& path, const std::string& text, mode_t mode) {
    const pellanor::Status written = pellanor::ReplaceFile(path, text, {.new_file_mode = mode});
    if (written.ok()) return true;
    error = written.ToString();
    return false;
  };
  for (const DemoSymbol& s : DailySymbols()) {
    if (!write(PriceFilePath(dir, s.symbol),
               PriceFileText(s.sequence, DailyFileQuotes(options.quotes, s.symbol)), 0644)) {
      return false;
    }
  }
  for (const DemoSymbol& s : HistorySymbols()) {
    if (!write(PriceFilePath(dir, s.symbol),
               PriceFileText(s.sequence, HistoryFileQuotes(options.quotes, s.symbol)), 0644)) {
      return false;
    }
  }
  // The password file is owner-only, like the settings that repeat the password.
  if (!write(dir + "/" + kPasswordName, password + "\n", 0600)) return false;
  if (!CopyMissingTemplates(options, error)) return false;
  if (!WriteHttpPort(dir, options.http_port, error)) return false;
  // The settings file last: its presence marks a finished home. A web
  // source that cannot be stored after it is stored by the next run.
  return write(dir + "/" + kSettingsName, SettingsText(dir, password), 0600) &&
         AddMissingWebProfiles(dir, options.http_port, error);
}

}  // namespace demo
