// The demo home: a program folder of its own in which a newcomer can try
// every command at once. It holds a settings file with a daily and a
// historical list of five symbols, their price files with months of history
// taken from the same quote generator pellanor-sim serves, both access
// methods on the quote service, the modem strings, COM1 mapped to the
// simulator's pseudo-terminal, and the two templates. The tests build the
// same folder to run the retrievals end to end.
#pragma once

#include <string>
#include <string_view>
#include <vector>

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

struct DemoHomeOptions {
  std::string directory;            // absolute; created when missing
  std::string templates_directory;  // where DAILY.TPL and HISTORY.TPL are copied from
  std::string password;             // empty: a fresh random one
  sim::Config quotes;               // the date and seed the simulator will serve
};

// Fills a new demo home. Refuses (false, with `error`) when the folder
// already holds a settings file: a demo home is never overwritten.
bool BuildDemoHome(const DemoHomeOptions& options, std::string& error);

// Copies a template into the home unless it is there already.
bool CopyMissingTemplates(const DemoHomeOptions& options, std::string& error);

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
