// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A web source's description in the settings file, and the reading of its
// answers: good tables in any column order and case are written exactly;
// anything else is refused, naming the symbol, and never shows the key.
#include "core/retrieval/web_profile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "pellanor_test/fixtures.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

// The key every refusal and check below searches its text for; the web page and JSON bodies carry
// it, so a message that quoted such a body unmasked would fail the find-is-npos checks.
constexpr char kKey[] = "Zq7SeCrEtKey";

// The profile most cases start from: a URL with {symbol} and {key} placeholders, kKey as its key,
// and columns for Date, Open, High, Low, Close and Volume, matching the header the bodies use.
WebProfile PlainProfile() {
  WebProfile profile;
  profile.url = "https://quotes.example/daily?s={symbol}&k={key}";
  profile.api_key = kKey;
  NameColumnsAsFields(profile, {CsvField::kDate, CsvField::kOpen, CsvField::kHigh, CsvField::kLow,
                                CsvField::kClose, CsvField::kVolume});
  return profile;
}

// Friday 8 March 2024 at noon, local.
constexpr LocalMoment kNoon{2024, 3, 8, 12 * 60};

// The request side of a read: symbol IBM, the content type the answer came with, the moment taken
// as now, and the price file's sequence "D3VOHLC". Under that sequence "2024-03-04" with Open
// 185.49, High 187.18, Low 185.17, Close 185.81 and Volume 3913245 becomes
// "240304,3913245,185.49,187.18,185.17,185.81".
WebBodyRead ReadOf(LocalMoment now = kNoon, std::string_view content_type = "text/csv") {
  return {"IBM", content_type, now, "D3VOHLC"};
}

// The records the three March 2024 days read to under D3VOHLC: the date as YYMMDD, then volume,
// open, high, low and close, each value as the source wrote it.
const std::vector<std::string> kThreeDays = {
    "240304,3913245,185.49,187.18,185.17,185.81",
    "240305,3604782,185.01,186.56,183.98,185.11",
    "240306,3358512,185.7,186.02,183.52,184.36",
};

// Every good body must give the same records oldest first, whatever the column order, case, line
// ends or row order.
TEST(ReadWebBodyTest, TakesGoodTablesOldestFirstWithEveryValueAsGiven) {
  struct Case {
    const char* what;
    std::string body;
    std::vector<std::string> records;
  };
  // The header-only case is a success with no records and no rows, not a refusal.
  const Case cases[] = {
      {"as described",
       "Date,Open,High,Low,Close,Volume\n"
       "2024-03-04,185.49,187.18,185.17,185.81,3913245\n"
       "2024-03-05,185.01,186.56,183.98,185.11,3604782\n"
       "2024-03-06,185.7,186.02,183.52,184.36,3358512\n",
       kThreeDays},
      {"another order, another case, CR LF, a column not described",
       "VOLUME,close,Split,low,HIGH,open,DATE\r\n"
       "3913245,185.81,1,185.17,187.18,185.49,2024-03-04\r\n"
       "3604782,185.11,1,183.98,186.56,185.01,2024-03-05\r\n"
       "3358512,184.36,1,183.52,186.02,185.7,2024-03-06\r\n",
       kThreeDays},
      {"newest first",
       "Date,Open,High,Low,Close,Volume\n"
       "2024-03-06,185.7,186.02,183.52,184.36,3358512\n"
       "2024-03-05,185.01,186.56,183.98,185.11,3604782\n"
       "2024-03-04,185.49,187.18,185.17,185.81,3913245\n",
       kThreeDays},
      {"trailing zeros and blanks kept as given",
       "Date,Open,High,Low,Close,Volume\n"
       "2024-03-04, 185.4900 ,187.1800,185.1700,185.8100,3913245\n",
       {"240304,3913245,185.4900,187.1800,185.1700,185.8100"}},
      {"a byte-order mark before the header",
       "\xEF\xBB\xBF"
       "Date,Open,High,Low,Close,Volume\n"
       "2024-03-04,185.49,187.18,185.17,185.81,3913245\n",
       {kThreeDays.front()}},
      {"a header and no days yet", "Date,Open,High,Low,Close,Volume\n", {}},
  };
  for (const Case& c : cases) {
    // A fresh profile each time, so nothing one case changes carries into the next.
    const Result<WebQuotes> quotes = ReadWebBody(c.body, PlainProfile(), ReadOf());
    ASSERT_TRUE(quotes.ok()) << c.what << ": " << quotes.status().text();
    EXPECT_EQ(quotes->records, c.records) << c.what;
    // The read hands back the sequence it was given, unchanged.
    EXPECT_EQ(quotes->sequence, "D3VOHLC") << c.what;
    ASSERT_EQ(quotes->rows.size(), c.records.size()) << c.what;
    // Guarded because the header-only case has no first row; otherwise the first row is 2024-03-04
    // even for the newest-first body.
    if (!c.records.empty()) {
      EXPECT_EQ(quotes->rows.front().day, "2024-03-04") << c.what;
    }
  }
}

// Each answer that is not the described table is refused whole, starting
// with the symbol and saying why; the key quoted back by a source is hidden.
TEST(ReadWebBodyTest, RefusesAnAnswerThatIsNotTheDescribedTable) {
  const std::string header = "Date,Open,High,Low,Close,Volume\n";
  struct Case {
    const char* what;
    std::string body;
    std::string content_type;
    const char* says;
  };
  // Each says text is matched as a substring, so it names only the part that must appear. The
  // first case is refused from its body although labelled text/csv; the second from its content
  // type, read regardless of case, although its body is good CSV.
  const Case cases[] = {
      {"a web page", "\r\n  <!DOCTYPE html><html>Sign in, key Zq7SeCrEtKey</html>\n", "text/csv",
       "sent a web page (HTML)"},
      {"a CSV body named as a web page", header + "2024-03-04,1,2,1,2,100\n",
       "Text/HTML; charset=utf-8", "sent a web page (text/html)"},
      {"nothing", "", "text/csv", "empty answer"},
      {"blank lines only", " \r\n\n", "text/csv", "empty answer"},
      {"a JSON message echoing the key",
       "{\"Information\": \"apikey Zq7SeCrEtKey has reached its daily limit\"}\n", "",
       "sent a JSON message, not quotes: {\"Information\": \"apikey ********"},
      {"no close column", "Date,Open,High,Low,Last,Volume\n2024-03-04,1,2,1,2,100\n", "",
       "line 1 of the answer: the header has no column 'Close' (Close)"},
      {"a word and no table", "No data", "", "sent no table, only: No data"},
      {"the last line cut", header + "2024-03-04,185.49,187.18,185.17,185.81,39132", "",
       "stops in the middle of line 2: it was cut short"},
      {"a row short of fields", header + "2024-03-04,185.49,187.18\n", "",
       "line 2 of the answer: it has 3 fields where the header has 6: the answer was cut short"},
      {"a row with a field too many", header + "2024-03-04,1,2,1,2,100,7\n", "",
       "line 2 of the answer: it has 7 fields where the header has 6."},
      {"a value longer than a field holds",
       header + "2024-03-04,1,2,1,2,100\n2024-03-05,1,2,1,185.1234567891,100\n", "",
       "line 3: Close '185.1234567891' is longer than the 11 characters a field holds"},
      {"a value that is no number", header + "2024-03-04,1,2,1,n/a,100\n", "",
       "line 2: Close 'n/a' is not a number"},
      {"a date in another layout", header + "2024-03-04,1,2,1,2,100\n03/05/2024,1,2,1,2,100\n", "",
       "line 3 of the answer: Date '03/05/2024' is not a day written YYYY-MM-DD"},
      {"a day that is no day", header + "2024-02-30,1,2,1,2,100\n", "",
       "Date '2024-02-30' is not a day"},
      {"a day twice", header + "2024-03-04,1,2,1,2,100\n2024-03-04,1,2,1,3,100\n", "",
       "line 3 of the answer: the day 2024-03-04 is also on line 2"},
      {"days out of order",
       header + "2024-03-04,1,2,1,2,100\n2024-03-06,1,2,1,2,100\n2024-03-05,1,2,1,2,100\n", "",
       "line 4 of the answer: the day 2024-03-05 comes after 2024-03-06, out of the answer's "
       "oldest-first order"},
      {"a day after today", header + "2024-03-11,1,2,1,2,100\n", "",
       "the day 2024-03-11 is after today (2024-03-08)"},
      {"a quote left open", header + "2024-03-04,\"1,2,1,2,100\n", "", "is not CSV"},
  };
  for (const Case& c : cases) {
    const Result<WebQuotes> quotes =
        ReadWebBody(c.body, PlainProfile(), ReadOf(kNoon, c.content_type));
    // A refusal is never partial: no quotes come back for any of these.
    ASSERT_FALSE(quotes.ok()) << c.what;
    const std::string text = quotes.status().text();
    // Every refusal starts with the symbol and a colon, and none of them holds the key.
    EXPECT_TRUE(text.starts_with("IBM: ")) << c.what << ": " << text;
    EXPECT_NE(text.find(c.says), std::string::npos) << c.what << ": " << text;
    EXPECT_EQ(text.find(kKey), std::string::npos) << c.what << ": " << text;
  }
}

// A source that echoes the request echoes the key as the URL carried it.
TEST(ReadWebBodyTest, HidesTheKeyAsTheRequestCarriedItToo) {
  WebProfile profile = PlainProfile();
  // A key with +, / and =, which percent-encoding in a URL turns into %2B, %2F and %3D, so the
  // body echoes it in two forms.
  profile.api_key = "a+b/c=";
  const Result<WebQuotes> quotes = ReadWebBody(
      "{\"Error\": \"no such key: apikey=a%2Bb%2Fc%3D or a+b/c=\"}\n", profile, ReadOf());
  ASSERT_FALSE(quotes.ok());
  // Both forms are masked with the same eight asterisks.
  EXPECT_NE(quotes.status().text().find("apikey=******** or ********"), std::string::npos)
      << quotes.status().text();
}

// The day's own row is not a close until the cut-off: before it the row is
// held back and counted, from it on it is written.
TEST(ReadWebBodyTest, HoldsTodaysRowBackUntilTheCutOff) {
  // One day before now's date and one on it, 2024-03-08, the day ReadOf's moment falls on.
  const std::string body =
      "Date,Open,High,Low,Close,Volume\n"
      "2024-03-07,1,2,1,2,100\n"
      "2024-03-08,1,2,1,1.5,100\n";
  struct Case {
    int minute;
    std::string cut_off;
    std::size_t written;
  };
  // Worked: at minute 1079, 17:59, with cut-off 18:00 the 03-08 row is held back, so one record is
  // written and held_back is 1; at minute 1080 it is written, so reaching the cut-off minute is
  // enough. A cut-off of 0:00 writes the day's row at any time.
  const Case cases[] = {
      {17 * 60 + 59, "18:00", 1}, {18 * 60, "18:00", 2},      {23 * 60, "18:00", 2}, {0, "0:00", 2},
      {15 * 60, "16:30", 1},      {16 * 60 + 30, "16:30", 2},
  };
  for (const Case& c : cases) {
    WebProfile profile = PlainProfile();
    profile.cut_off = c.cut_off;
    const Result<WebQuotes> quotes = ReadWebBody(body, profile, ReadOf({2024, 3, 8, c.minute}));
    ASSERT_TRUE(quotes.ok()) << quotes.status().text();
    EXPECT_EQ(quotes->records.size(), c.written) << c.cut_off << " at " << c.minute;
    EXPECT_EQ(quotes->held_back, 2 - c.written) << c.cut_off << " at " << c.minute;
    // The first record is always 03-07; under D3VOHLC its volume 100 comes before open 1, high 2,
    // low 1 and close 2.
    EXPECT_EQ(quotes->records.front(), "240307,100,1,2,1,2");
  }
}

TEST(ReadWebBodyTest, ReadsDatesInTheLayoutTheProfileGives) {
  struct Case {
    const char* layout;
    const char* date;
  };
  // Each date is 4 March 2024 in its layout, so every case must give the record 240304, while the
  // row's Date value keeps the text as the source wrote it.
  const Case cases[] = {
      {"YYYY-MM-DD", "2024-03-04"}, {"YYYYMMDD", "20240304"},     {"MM/DD/YYYY", "03/04/2024"},
      {"M/D/YYYY", "3/4/2024"},     {"DD.MM.YYYY", "04.03.2024"},
  };
  for (const Case& c : cases) {
    WebProfile profile = PlainProfile();
    profile.date_layout = c.layout;
    const std::string body =
        "Date,Open,High,Low,Close,Volume\n" + std::string(c.date) + ",1,2,1,2,100\n";
    const Result<WebQuotes> quotes = ReadWebBody(body, profile, ReadOf());
    ASSERT_TRUE(quotes.ok()) << c.layout << ": " << quotes.status().text();
    EXPECT_EQ(quotes->records, std::vector<std::string>{"240304,100,1,2,1,2"}) << c.layout;
    EXPECT_EQ(quotes->rows.front().Value(CsvField::kDate), c.date) << c.layout;
  }
}

TEST(ReadWebBodyTest, AdjustsOnlyWhenTheProfileSaysSo) {
  // Close 11 against Adj Close 5.5 is a ratio of 0.5.
  const std::string body =
      "Date,Open,High,Low,Close,Adj Close,Volume\n2024-03-04,10,12,8,11,5.5,100\n";
  WebProfile profile = PlainProfile();
  // The column is named adj_close while the header says "Adj Close", and both reads below still
  // succeed.
  profile.Column(CsvField::kAdjClose) = "adj_close";
  const Result<WebQuotes> plain = ReadWebBody(body, profile, ReadOf());
  ASSERT_TRUE(plain.ok()) << plain.status().text();
  // Not adjusted, the Adj Close column is read but left out of the record.
  EXPECT_EQ(plain->records, std::vector<std::string>{"240304,100,10,12,8,11"});
  profile.adjusted = true;
  const Result<WebQuotes> adjusted = ReadWebBody(body, profile, ReadOf());
  ASSERT_TRUE(adjusted.ok()) << adjusted.status().text();
  // Adjusted, open 10, high 12 and low 8 scale by 0.5 to 5, 6 and 4, the close becomes 5.5, and
  // the volume 100 stays.
  EXPECT_EQ(adjusted->records, std::vector<std::string>{"240304,100,5,6,4,5.5"});
}

// A file whose sequence holds a field the source does not give cannot take
// its quotes; a row without a value the file needs is left out and counted.
TEST(ReadWebBodyTest, FitsTheQuotesToTheFilesSequence) {
  // The second day has an empty Open.
  const std::string body =
      "Date,Open,High,Low,Close,Volume\n2024-03-04,1,2,1,2,100\n2024-03-05,,2,1,2,100\n";
  WebBodyRead read = ReadOf();
  read.sequence = "D0VOHLCI";
  const Result<WebQuotes> with_interest = ReadWebBody(body, PlainProfile(), read);
  ASSERT_FALSE(with_interest.ok());
  EXPECT_NE(with_interest.status().text().find("Open Interest"), std::string::npos)
      << with_interest.status().text();
  read.sequence = "D0VOHLC";
  const Result<WebQuotes> quotes = ReadWebBody(body, PlainProfile(), read);
  ASSERT_TRUE(quotes.ok()) << quotes.status().text();
  // D0 writes the date as MM/DD/YY; the day without an Open is left out and counted in skipped.
  EXPECT_EQ(quotes->records, std::vector<std::string>{"03/04/24,100,1,2,1,2"});
  EXPECT_EQ(quotes->skipped, 1u);
  // This sequence needs no Open, so the day with an empty Open is written too.
  read.sequence = "D3HLC";
  const Result<WebQuotes> fewer = ReadWebBody(body, PlainProfile(), read);
  ASSERT_TRUE(fewer.ok()) << fewer.status().text();
  EXPECT_EQ(fewer->records, (std::vector<std::string>{"240304,2,1,2", "240305,2,1,2"}));
}

// ---- the profile in the settings file ----------------------------------------

TEST(WebProfileSettingsTest, ReadsDefaultsAndStoresEveryValueWhole) {
  test::TempDir dir;
  SettingsFile settings(dir.File("p.INI"));
  // A settings file with nothing in it gives a default-constructed profile, whose layout and
  // cut-off are checked below.
  const WebProfile defaults = LoadWebProfile(settings, AccessKind::kDaily);
  EXPECT_EQ(defaults, WebProfile());
  EXPECT_EQ(defaults.date_layout, "YYYY-MM-DD");
  EXPECT_EQ(defaults.cut_off, "18:00");

  WebProfile daily = PlainProfile();
  // Makes the URL 200 characters longer, to show a value is stored and read back whole.
  daily.url += std::string(200, 'u');  // longer than the 127 some readers take
  daily.names = {{"BRK.B", "BRK-B"}, {"IBM", "ibm.us"}};
  WebProfile history = PlainProfile();
  history.api_key = "another";
  history.adjusted = true;
  history.Column(CsvField::kAdjClose) = "adjClose";
  history.date_layout = "MM/DD/YYYY";
  history.cut_off = "20:15";
  // Daily and history are saved apart and each loads back equal to what was saved, key, names and
  // columns included.
  ASSERT_TRUE(SaveWebProfile(settings, AccessKind::kDaily, daily).ok());
  ASSERT_TRUE(SaveWebProfile(settings, AccessKind::kHistory, history).ok());
  EXPECT_EQ(LoadWebProfile(settings, AccessKind::kDaily), daily);
  EXPECT_EQ(LoadWebProfile(settings, AccessKind::kHistory), history);

  // The key sits in the settings file, which only its owner may read.
  struct stat status {};
  ASSERT_EQ(stat(settings.path().c_str(), &status), 0);
  // Only the owner's read and write bits may be set on the settings file.
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  daily.names.clear();
  ASSERT_TRUE(SaveWebProfile(settings, AccessKind::kDaily, daily).ok());
  // Saving a profile with no names removes the DailyWebNames entry rather than leaving it empty.
  EXPECT_EQ(test::ReadBytes(settings.path()).find("DailyWebNames"), std::string::npos);
  EXPECT_EQ(LoadWebProfile(settings, AccessKind::kDaily), daily);
}

TEST(WebProfileSettingsTest, NamesTheProvidersTickerWhereItDiffers) {
  WebProfile profile = PlainProfile();
  profile.names = {{"BRK.B", "BRK-B"}, {"IBM", ""}};
  // The lookup ignores the symbol's case; an empty provider name and a symbol not listed both fall
  // back to the symbol itself.
  EXPECT_EQ(profile.ProviderNameOf("BRK.B"), "BRK-B");
  EXPECT_EQ(profile.ProviderNameOf("brk.b"), "BRK-B");
  EXPECT_EQ(profile.ProviderNameOf("IBM"), "IBM");
  EXPECT_EQ(profile.ProviderNameOf("MSFT"), "MSFT");
}

TEST(WebProfileSettingsTest, CheckRefusesAProfileThatCannotBeUsedOrStored) {
  struct Case {
    const char* what;
    void (*change)(WebProfile&);
    const char* says;  // nullptr: usable
  };
  // Each case changes one thing in PlainProfile. Worked: the long key is 20 + 12 + 240 = 272
  // characters, over the 255 a setting holds; the URL at 256 is one over.
  const Case cases[] = {
      {"as it is", [](WebProfile&) {}, nullptr},
      {"no URL", [](WebProfile& p) { p.url = " "; }, "The web source has no URL"},
      {"no date column", [](WebProfile& p) { p.Column(CsvField::kDate).clear(); },
       "names no column for Date;"},
      {"no date nor close column",
       [](WebProfile& p) {
         p.Column(CsvField::kDate).clear();
         p.Column(CsvField::kClose).clear();
       },
       "names no column for Date and Close"},
      {"adjusted without its column", [](WebProfile& p) { p.adjusted = true; },
       "names no column for Adj Close"},
      {"a URL too long", [](WebProfile& p) { p.url = std::string(256, 'u'); },
       "The URL is 256 characters long; a setting holds at most 255."},
      {"a key too long",
       [](WebProfile& p) { p.api_key = std::string(20, 'k') + kKey + std::string(240, 'k'); },
       "The API key is 272 characters long"},
      {"a key over two lines", [](WebProfile& p) { p.api_key = std::string(kKey) + "\nX"; },
       "The API key holds a line end"},
      {"a layout without a day", [](WebProfile& p) { p.date_layout = "YYYY-MM"; },
       "The date layout 'YYYY-MM' does not read"},
      {"a layout with a time", [](WebProfile& p) { p.date_layout = "YYYY-MM-DD hh:mm"; },
       "does not read"},
      {"a cut-off past midnight", [](WebProfile& p) { p.cut_off = "24:00"; },
       "The cut-off time '24:00' is not a time written HH:MM"},
      {"a cut-off without minutes", [](WebProfile& p) { p.cut_off = "18"; }, "is not a time"},
      {"a symbol a settings key cannot be",
       [](WebProfile& p) {
         // A symbol becomes part of a settings key, and one holding '=' is refused.
         p.names = {{"A=B", "ab"}};
       },
       "The symbol 'A=B' cannot stand"},
  };
  for (const Case& c : cases) {
    WebProfile profile = PlainProfile();
    c.change(profile);
    const Status checked = CheckWebProfile(profile);
    if (c.says == nullptr) {
      EXPECT_TRUE(checked.ok()) << c.what << ": " << checked.text();
      continue;
    }
    ASSERT_FALSE(checked.ok()) << c.what;
    EXPECT_NE(checked.text().find(c.says), std::string::npos) << c.what << ": " << checked.text();
    // A check's message never quotes the key, even when the key is what it refuses.
    EXPECT_EQ(checked.text().find(kKey), std::string::npos) << c.what << ": " << checked.text();
  }
}

// ---- the documented example profiles against recorded samples ------------------

TEST(WebProfileExamplesTest, EachExampleReadsItsRecordedSample) {
  struct Case {
    const char* profile;
    AccessKind kind;
    const char* sample;
    const char* provider_name;  // what it calls IBM
    std::vector<std::string> records;
  };
  // stooq calls IBM "ibm.us"; alphavantage's values keep their four decimals; tiingo's prices are
  // half the other samples' with the same volumes.
  const Case cases[] = {
      {"web/stooq.INI", AccessKind::kDaily, "web/stooq-ibm.csv", "ibm.us", kThreeDays},
      {"web/alphavantage.INI",
       AccessKind::kDaily,
       "web/alphavantage-ibm.csv",
       "IBM",
       {"240304,3913245,185.4900,187.1800,185.1700,185.8100",
        "240305,3604782,185.0100,186.5600,183.9800,185.1100",
        "240306,3358512,185.7000,186.0200,183.5200,184.3600"}},
      {"web/tiingo.INI",
       AccessKind::kHistory,
       "web/tiingo-ibm.csv",
       "IBM",
       {"240304,3913245,92.745,93.59,92.585,92.905", "240305,3604782,92.505,93.28,91.99,92.555",
        "240306,3358512,92.85,93.01,91.76,92.18"}},
  };
  for (const Case& c : cases) {
    const SettingsFile settings(test::FixturePath(c.profile));
    const WebProfile profile = LoadWebProfile(settings, c.kind);
    // Each example profile must pass the check before its sample is read, so a bad example fails
    // here with the check's own text.
    ASSERT_TRUE(CheckWebProfile(profile).ok())
        << c.profile << ": " << CheckWebProfile(profile).text();
    EXPECT_EQ(profile.ProviderNameOf("IBM"), c.provider_name) << c.profile;
    const Result<WebQuotes> quotes =
        ReadWebBody(test::ReadBytes(test::FixturePath(c.sample)), profile, ReadOf());
    ASSERT_TRUE(quotes.ok()) << c.sample << ": " << quotes.status().text();
    EXPECT_EQ(quotes->records, c.records) << c.sample;
  }
}

}  // namespace
}  // namespace pellanor
