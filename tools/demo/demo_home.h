// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The demo home: a program folder of its own in which a newcomer can try
// every command at once. It holds a settings file with a daily and a
// historical list of five symbols, their price files with months of history
// taken from the same quote generator pellanor-sim serves, both access
// methods on the quote service, the modem strings, COM1 mapped to the
// simulator's pseudo-terminal, a web source (for daily and for historical
// retrieval) on the simulator's HTTP port, and the two templates. The tests
// build the same folder to run the retrievals end to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/retrieval/web_profile.h"
#include "sim/quote_service.h"

namespace demo {

struct DemoSymbol {
  std::string symbol;
  std::string name;      // no commas: it is the description of a symbol entry
  std::string sequence;  // the price file's data sequence
};

const std::vector<DemoSymbol>& DailySymbols();
const std::vector<DemoSymbol>& HistorySymbols();

// The stretch of history each file starts with. Daily files end on the
// trading day before the simulator's daily date, so a daily update adds the
// next record; historical files end where the saved history range begins,
// so a historical retrieval fills in the months since.
inline constexpr int kDailyFileQuotes = 126;  // about six months of trading days
inline constexpr char kHistoryFileFrom[] = "920601";
inline constexpr char kHistoryFileTo[] = "921130";
inline constexpr char kHistoryRange[] = "0,921201,930315";

// Every file name the home holds, relative to it.
inline constexpr char kSettingsName[] = "pellanor.INI";
inline constexpr char kPasswordName[] = "sim-password";  // the simulator reads its password here
inline constexpr char kModemLinkName[] = "modem";        // the simulator's pseudo-terminal
inline constexpr char kPricesFolder[] = "prices";
inline constexpr char kDailyCaptureName[] = "DAILY.CAP";
inline constexpr char kHistoryCaptureName[] = "HISTORY.CAP";
// The simulator's HTTP port, which the web source's URL names; fixed when
// the home is made, so that the settings and the simulator agree.
inline constexpr char kHttpPortName[] = "sim-http-port";

// The port a new home asks for when it is free.
inline constexpr int kDefaultHttpPort = 8765;

struct DemoHomeOptions {
  std::string directory;             // absolute; created when missing
  std::string templates_directory;   // where DAILY.TPL and HISTORY.TPL are copied from
  std::string password;              // empty: a fresh random one
  sim::Config quotes;                // the date and seed the simulator will serve
  int http_port = kDefaultHttpPort;  // where the simulator answers as a web source
};

// Fills a new demo home. Refuses (false, with `error`) when the folder
// already holds a settings file: a demo home is never overwritten.
bool BuildDemoHome(const DemoHomeOptions& options, std::string& error);

// Copies a template into the home unless it is there already.
bool CopyMissingTemplates(const DemoHomeOptions& options, std::string& error);

// Brings a home made by an earlier version up to date, changing nothing
// that is there: copies a missing template, writes the HTTP port (the
// options') when the home has none, and stores the web source of each kind
// whose settings name no web source at all.
bool CompleteDemoHome(const DemoHomeOptions& options, std::string& error);

// The port a home's simulator answers on as a web source; -1 when the home
// has no port written, 0 when what is written is no port.
int ReadHttpPort(const std::string& directory);

// The web source of the demo: the simulator's range form on 127.0.0.1 at
// `port`, without a key.
pellanor::WebProfile DemoWebProfile(int port);

// The price file of a symbol in the home, and the record a quote makes in a
// file of data sequence `sequence` (date, volume, high, low, close as the
// sequence names them; the date in the format after its letter).
std::string PriceFilePath(const std::string& directory, const std::string& symbol);
std::string DemoRecord(std::string_view sequence, const sim::Quote& quote);

// The first line of a price file and its records, CR LF between lines and
// none after the last, as a file built by appends looks.
std::string PriceFileText(const std::string& sequence, const std::vector<sim::Quote>& oldest_first);

// The quotes a file starts with, oldest first.
std::vector<sim::Quote> DailyFileQuotes(const sim::Config& quotes, const std::string& symbol);
std::vector<sim::Quote> HistoryFileQuotes(const sim::Config& quotes, const std::string& symbol);

}  // namespace demo
