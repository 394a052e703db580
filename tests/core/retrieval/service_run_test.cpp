// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The daily update and the historical retrieval from the command to the
// summary, with a terminal that only pretends to dial: what each run shows,
// in order, what it hands the terminal, how far it comes, and that a price
// file is written only from a capture the session itself made.
#include "core/retrieval/service_run.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fstream>

#include "core/config/symbol_list.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/fresh_capture.h"
#include "core/retrieval/history_update.h"
#include "pellanor_test/fault_file_system.h"
#include "pellanor_test/fixtures.h"
#include "pellanor_test/scripted_messages.h"
#include "pellanor_test/temp_dir.h"

namespace pellanor {
namespace {

constexpr auto kService = static_cast<std::int16_t>(AccessMethod::kService);
constexpr auto kUserScript = static_cast<std::int16_t>(AccessMethod::kUserScript);
constexpr auto kNone = static_cast<std::int16_t>(AccessMethod::kNone);
constexpr BoxType kPlainBox{MessageIcon::kNone, MessageButtons::kOk};

// A terminal that dials nowhere: it notes each script it is handed, with the
// script's text at that moment, writes the capture when told to, and answers
// as told.
class FakeTerminal : public TerminalRunner {
 public:
  struct Call {
    std::string script;
    SerialSelector selector;
    std::string text;  // the script file as the terminal found it
  };
  bool RunTerminalScript(const std::string& script_path, SerialSelector selector) override {
    calls.push_back({script_path, selector, test::ReadBytes(script_path)});
    if (!capture_path.empty()) {
      std::ofstream(capture_path, std::ios::binary | std::ios::trunc) << capture_text;
    }
    return succeeds;
  }
  std::string FailureReason() const override { return succeeds ? std::string() : reason; }

  bool succeeds = true;
  std::string reason;        // told when the run fails
  std::string capture_path;  // written on every run when set
  std::string capture_text;
  std::vector<Call> calls;
};

class DefaultDate : public OperativeDatePrompt {
 public:
  std::optional<std::string> AskOperativeDate(const std::string& default_date) override {
    return default_date;
  }
};

std::string Fixture(const std::string& name) {
  return test::FixturePath(std::string("captures/") + name);
}

// A message as one line, its box included, so that a list of them compares
// and prints plainly.
std::string Describe(const BoxType& box, const std::string& title, const std::string& text) {
  static const char* const kIcons[] = {"none", "error", "warning", "question", "information"};
  static const char* const kButtons[] = {"ok", "ok-cancel", "yes-no", "yes-no-cancel",
                                         "retry-cancel"};
  return std::string(kIcons[static_cast<int>(box.icon)]) + "/" +
         kButtons[static_cast<int>(box.buttons)] + " [" + title + "] " + text;
}

std::vector<std::string> Describe(const std::vector<TitledMessage>& messages) {
  std::vector<std::string> lines;
  for (const TitledMessage& m : messages) lines.push_back(Describe(m.box, m.title, m.text));
  return lines;
}

// What a run is set up with; every case starts from a run that would
// process a new capture.
struct RunSetup {
  std::int16_t method = kService;
  bool symbols = true;
  bool template_file = true;
  bool terminal_succeeds = true;
  bool terminal_captures = true;
  bool stale_capture = false;       // an earlier session's capture is already there
  std::string failure_reason = {};  // what the terminal says of a run that failed
};

class ServiceRunTest : public ::testing::Test {
 protected:
  // The daily and the historical run share one price file; each reads its
  // own capture, which would add a day to it.
  static constexpr char kPriceText[] = "D0VHLC\r\n03/12/93,1,1,1,1";
  static constexpr char kHistoryCapture[] = ":IBM\n930315 12000 45.5 1.25 0.5\n";

  void SetUp() override {
    paths_.directory = dir_.path().string() + "/";
    access_.daily.script = dir_.File("mine.scr");
    access_.history.script = dir_.File("mine-history.scr");
  }

  // Sets up one run from scratch: nothing of an earlier one is left but the
  // scripts.
  void Arrange(const RunSetup& setup, std::string_view kind, const std::string& capture_text,
               FakeTerminal& terminal) {
    std::filesystem::remove(capture_);
    std::filesystem::remove(dir_.File("DAILY.TPL"));
    std::filesystem::remove(dir_.File("HISTORY.TPL"));
    dir_.Write("ibm.csv", kPriceText);
    ASSERT_TRUE(settings_.WriteSetting(settings::kDailyAccess, "Capture", capture_).ok());
    ASSERT_TRUE(settings_.WriteSetting(settings::kHistoryAccess, "Capture", capture_).ok());
    const std::string list(kind == "daily" ? settings::kDailySymbols : settings::kHistorySymbols);
    ASSERT_TRUE(WriteSymbolValues(settings_, list,
                                  setup.symbols ? std::vector<std::string>{"IBM,Intl," + price_}
                                                : std::vector<std::string>{})
                    .ok());
    if (setup.template_file) {
      dir_.Write("DAILY.TPL", "DAILY SESSION\n");
      dir_.Write("HISTORY.TPL", "HISTORY SESSION\n");
    }
    // A stale capture is longer than the new one, so it can never pass for it.
    if (setup.stale_capture) dir_.Write("CAPTURE.DAT", capture_text + "\n\n");
    for (AccessSettings* access : {&access_.daily, &access_.history}) {
      access->method = setup.method;
      access->confirm = false;
      access->keep_files = false;
    }
    terminal.succeeds = setup.terminal_succeeds;
    terminal.reason = setup.failure_reason;
    if (setup.terminal_captures) {
      terminal.capture_path = capture_;
      terminal.capture_text = capture_text;
    }
  }

  static std::vector<std::string> Shown(const test::ScriptedMessages& messages) {
    std::vector<std::string> lines;
    for (const auto& m : messages.shown()) lines.push_back(Describe(m.box, m.title, m.text));
    return lines;
  }

  std::string MissingTemplate(const std::string& name) const {
    return "Unable to open template file " + dir_.File(name) + "!\n\n" + std::strerror(ENOENT);
  }

  test::TempDir dir_;
  ProgramPaths paths_;
  SettingsFile settings_{dir_.File("p.INI")};
  AllAccessSettings access_;
  DefaultDate date_;
  const std::string capture_ = dir_.File("CAPTURE.DAT");
  const std::string price_ = dir_.Write("ibm.csv", kPriceText);
};

TEST_F(ServiceRunTest, DailyUpdate) {
  const std::string script = dir_.File("DAILY.SCR");
  const TitledMessage confirm{
      kYesNoBox, "Confirm you want to perform a 'Daily Update' at this time.", kDailyTitle};
  const TitledMessage no_symbols{
      kWarningBox,
      "No symbols have been specified for retrieval.\n\nSpecify the symbols you want to retrieve "
      "through the 'Daily Symbol List...' selection on the 'Configure' menu.",
      kDailyNoSymbolsTitle};
  const TitledMessage no_template{kErrorBox, MissingTemplate("DAILY.TPL"), kFileErrorTitle};
  const TitledMessage failed{kPlainBox, "Could not perform daily update processing.", kDailyTitle};
  const TitledMessage stale{kWarningBox, kNoNewCaptureText, kDailyTitle};
  const TitledMessage complete{kPlainBox, "Retrieval and processing complete.", kDailyTitle};
  const TitledMessage script_done{kPlainBox, "Script Processing Complete.", kDailyTitle};
  const TitledMessage script_failed{kPlainBox, "Could not process script.", kDailyTitle};
  const std::string& mine = access_.daily.script;
  const struct {
    const char* name;
    RunSetup setup;
    bool declined;
    RunStage stage;
    std::vector<TitledMessage> shown;  // after the confirmation
    std::string ran;                   // the script handed to the terminal; empty: none
    bool manual;                       // the manual update was opened
    bool appended;                     // the price file got the day
  } cases[] = {
      {"declined", {}, true, RunStage::kNotStarted, {}, "", false, false},
      {"no symbols",
       {.symbols = false},
       false,
       RunStage::kNotStarted,
       {no_symbols},
       "",
       false,
       false},
      {"no template",
       {.template_file = false},
       false,
       RunStage::kNotStarted,
       {no_template},
       "",
       false,
       false},
      {"terminal failed",
       {.terminal_succeeds = false, .terminal_captures = false},
       false,
       RunStage::kSessionFailed,
       {failed},
       script,
       false,
       false},
      // The terminal's window has closed: the message carries its reason.
      {"terminal failed, saying why",
       {.terminal_succeeds = false,
        .terminal_captures = false,
        .failure_reason = "The modem answered BUSY. [TIMEOUT] waited 90 seconds for 'CONNECT'"},
       false,
       RunStage::kSessionFailed,
       {{kPlainBox,
         "Could not perform daily update processing.\n\nThe modem answered BUSY. [TIMEOUT] "
         "waited 90 seconds for 'CONNECT'",
         kDailyTitle}},
       script,
       false,
       false},
      // What a failed session captured is not to be trusted.
      {"terminal failed after capturing",
       {.terminal_succeeds = false},
       false,
       RunStage::kSessionFailed,
       {failed},
       script,
       false,
       false},
      {"capture left as it was",
       {.terminal_captures = false, .stale_capture = true},
       false,
       RunStage::kNoNewCapture,
       {stale},
       script,
       false,
       false},
      {"new capture",
       {.stale_capture = true},
       false,
       RunStage::kProcessed,
       {complete},
       script,
       false,
       true},
      {"method none", {.method = kNone}, false, RunStage::kNotStarted, {}, "", true, false},
      {"method none, no symbols",
       {.method = kNone, .symbols = false},
       false,
       RunStage::kNotStarted,
       {no_symbols},
       "",
       false,
       false},
      // The user's script needs neither a symbol list nor a template.
      {"user script",
       {.method = kUserScript, .symbols = false, .template_file = false},
       false,
       RunStage::kNotStarted,
       {script_done},
       mine,
       false,
       false},
      {"user script failed",
       {.method = kUserScript, .terminal_succeeds = false},
       false,
       RunStage::kSessionFailed,
       {script_failed},
       mine,
       false,
       false},
      {"user script failed, saying why",
       {.method = kUserScript,
        .terminal_succeeds = false,
        .failure_reason = "[LINE LOST] the line went down while waiting for 'OK'"},
       false,
       RunStage::kSessionFailed,
       {{kPlainBox,
         "Could not process script.\n\n[LINE LOST] the line went down while waiting for 'OK'",
         kDailyTitle}},
       mine,
       false,
       false},
  };
  const std::string capture_text = test::ReadBytes(Fixture("basicquotes.cap"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    test::ScriptedMessages messages;
    Arrange(c.setup, "daily", capture_text, terminal);
    if (HasFatalFailure()) return;
    messages.Answer(c.declined ? MessageAnswer::kNo : MessageAnswer::kYes);
    bool manual = false;
    DailyUpdateContext context{paths_,
                               settings_,
                               access_,
                               terminal,
                               date_,
                               messages,
                               [&] { manual = true; },
                               [] { return std::string("9303151407"); },
                               nullptr};
    const DailyRun run = RunDailyUpdate(context);

    std::vector<TitledMessage> expected{confirm};
    expected.insert(expected.end(), c.shown.begin(), c.shown.end());
    EXPECT_EQ(Shown(messages), Describe(expected));
    EXPECT_EQ(run.stage, c.stage);
    EXPECT_EQ(run.refusal, std::string_view(c.name) == "no template"
                               ? std::optional<TitledMessage>(no_template)
                               : std::nullopt);
    if (c.ran.empty()) {
      EXPECT_TRUE(terminal.calls.empty());
    } else {
      ASSERT_EQ(terminal.calls.size(), 1u);
      EXPECT_EQ(terminal.calls[0].script, c.ran);
      EXPECT_EQ(terminal.calls[0].selector, SerialSelector::kDaily);
      // The service's script is written from its template before the session.
      if (c.ran == script) {
        EXPECT_EQ(terminal.calls[0].text, "DAILY SESSION\r\n");
      }
    }
    EXPECT_EQ(manual, c.manual);
    EXPECT_EQ(test::ReadBytes(price_),
              c.appended ? std::string(kPriceText) + "\r\n03/15/93,1234500,45.5,44.75,45"
                         : std::string(kPriceText));
    EXPECT_EQ(run.result.outcomes.size(), c.appended ? 1u : 0u);
  }
}

TEST_F(ServiceRunTest, HistoricalRetrieval) {
  const std::string script = dir_.File("HISTORY.SCR");
  const TitledMessage no_symbols{
      kWarningBox,
      "No symbols have been specified for retrieval.\n\nIdentify the symbols you want to "
      "retrieve by selecting the 'Symbol List...' button.",
      kHistoryTitle};
  const TitledMessage no_template{kErrorBox, MissingTemplate("HISTORY.TPL"), kFileErrorTitle};
  const TitledMessage failed{kPlainBox, "Could not perform historical data processing.",
                             kHistoryTitle};
  const TitledMessage stale{kWarningBox, kNoNewCaptureText, kHistoryTitle};
  const struct {
    const char* name;
    RunSetup setup;
    RunStage stage;
    std::vector<TitledMessage> shown;
    bool ran;     // HISTORY.SCR was handed to the terminal
    bool merged;  // the price file got the day, and the summary was given
  } cases[] = {
      {"no symbols", {.symbols = false}, RunStage::kNotStarted, {no_symbols}, false, false},
      {"no template", {.template_file = false}, RunStage::kNotStarted, {no_template}, false, false},
      {"terminal failed after capturing",
       {.terminal_succeeds = false},
       RunStage::kSessionFailed,
       {failed},
       true,
       false},
      {"capture left as it was",
       {.terminal_captures = false, .stale_capture = true},
       RunStage::kNoNewCapture,
       {stale},
       true,
       false},
      {"new capture", {.stale_capture = true}, RunStage::kProcessed, {}, true, true},
      // Retrieve Quotes! does nothing once the access method has changed.
      {"method none", {.method = kNone}, RunStage::kNotStarted, {}, false, false},
      {"user script", {.method = kUserScript}, RunStage::kNotStarted, {}, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    test::ScriptedMessages messages;
    Arrange(c.setup, "history", kHistoryCapture, terminal);
    if (HasFatalFailure()) return;
    std::vector<RetrievalSummary> summaries;
    HistoryContext context{paths_,
                           settings_,
                           access_,
                           terminal,
                           messages,
                           {},
                           [] { return std::string("9303151407"); },
                           [&](const RetrievalSummary& s) { summaries.push_back(s); }};
    const HistoryRun run = RetrieveHistory(context);

    EXPECT_EQ(Shown(messages), Describe(c.shown));
    EXPECT_EQ(run.stage, c.stage);
    EXPECT_EQ(run.refusal, std::string_view(c.name) == "no template"
                               ? std::optional<TitledMessage>(no_template)
                               : std::nullopt);
    if (c.ran) {
      ASSERT_EQ(terminal.calls.size(), 1u);
      EXPECT_EQ(terminal.calls[0].script, script);
      EXPECT_EQ(terminal.calls[0].selector, SerialSelector::kHistory);
      EXPECT_EQ(terminal.calls[0].text, "HISTORY SESSION\r\n");
    } else {
      EXPECT_TRUE(terminal.calls.empty());
    }
    EXPECT_EQ(test::ReadBytes(price_),
              c.merged ? std::string(kPriceText) + "\r\n03/15/93,12000,45.5,44.250,45.000\r\n"
                       : std::string(kPriceText));
    // With a summary dialog the closing word goes there, not into a message.
    ASSERT_EQ(summaries.size(), c.merged ? 1u : 0u);
    if (c.merged) {
      EXPECT_EQ(summaries[0].last_word,
                (TitledMessage{kPlainBox, "Retrieval and processing complete.", kHistoryTitle}));
      EXPECT_EQ(summaries[0].lines.size(), 1u);
    }
  }
}

// The historical command by its access method: a message without one, the
// user's own script, or the dialog that leads to the service.
TEST_F(ServiceRunTest, HistoricalCommandGoesByTheAccessMethod) {
  const struct {
    const char* name;
    std::int16_t method;
    bool terminal_succeeds;
    std::vector<TitledMessage> shown;
    bool ran;     // the user's script was handed to the terminal
    bool dialog;  // the history dialog was opened
  } cases[] = {
      {"none",
       kNone,
       true,
       {{kWarningBox,
         "A data access method has not yet been selected.\n\nSelect an access method through "
         "the 'Data Access...' selection on the 'Configure' menu.",
         kHistoryTitle}},
       false,
       false},
      {"user script",
       kUserScript,
       true,
       {{kPlainBox, "Script Processing Complete.", kHistoryTitle}},
       true,
       false},
      {"user script failed",
       kUserScript,
       false,
       {{kPlainBox, "Could not process script.", kHistoryTitle}},
       true,
       false},
      {"service", kService, true, {}, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeTerminal terminal;
    test::ScriptedMessages messages;
    RunSetup setup;
    setup.method = c.method;
    setup.terminal_succeeds = c.terminal_succeeds;
    Arrange(setup, "history", kHistoryCapture, terminal);
    if (HasFatalFailure()) return;
    bool dialog = false;
    HistoryContext context{paths_,
                           settings_,
                           access_,
                           terminal,
                           messages,
                           [&] { dialog = true; },
                           [] { return std::string("9303151407"); },
                           nullptr};
    RunHistoricalRetrieval(context);

    EXPECT_EQ(Shown(messages), Describe(c.shown));
    if (c.ran) {
      ASSERT_EQ(terminal.calls.size(), 1u);
      EXPECT_EQ(terminal.calls[0].script, access_.history.script);
      EXPECT_EQ(terminal.calls[0].selector, SerialSelector::kHistory);
    } else {
      EXPECT_TRUE(terminal.calls.empty());
    }
    EXPECT_EQ(dialog, c.dialog);
    // Only a run on the service reads a capture, and none of these is one.
    EXPECT_EQ(test::ReadBytes(price_), kPriceText);
  }
}

// A settings file that cannot be read gives the defaults to every read: no
// symbols, no method. Each command tells the real failure, naming the file
// and the reason, under "File Error", and neither runs nor opens anything,
// whatever method the access values in memory name.
TEST_F(ServiceRunTest, AnUnreadableSettingsFileIsToldAndNothingRuns) {
  const TitledMessage unreadable{
      kErrorBox, "Can't open the file '" + settings_.path() + "'\n\n" + std::strerror(EIO),
      kFileErrorTitle};
  const TitledMessage confirm{
      kYesNoBox, "Confirm you want to perform a 'Daily Update' at this time.", kDailyTitle};
  for (const std::int16_t method : {kService, kUserScript, kNone}) {
    for (const std::string_view command : {"daily", "retrieve history", "history command"}) {
      SCOPED_TRACE(std::string(command) + " with method " + std::to_string(method));
      FakeTerminal terminal;
      test::ScriptedMessages messages;
      RunSetup setup;
      setup.method = method;
      Arrange(setup, command == "daily" ? "daily" : "history",
              command == "daily" ? "unused" : kHistoryCapture, terminal);
      if (HasFatalFailure()) return;
      test::FaultFileSystem faults;
      ScopedFileSystem scope(faults);
      faults.FailEveryReadOf(settings_.path());
      bool opened = false;  // the manual update or the history dialog
      std::optional<TitledMessage> refusal;
      std::vector<TitledMessage> expected{unreadable};
      if (command == "daily") {
        messages.Answer(MessageAnswer::kYes);
        DailyUpdateContext context{paths_,
                                   settings_,
                                   access_,
                                   terminal,
                                   date_,
                                   messages,
                                   [&] { opened = true; },
                                   [] { return std::string("9303151407"); },
                                   nullptr};
        const DailyRun run = RunDailyUpdate(context);
        EXPECT_EQ(run.stage, RunStage::kNotStarted);
        refusal = run.refusal;
        expected.insert(expected.begin(), confirm);
      } else {
        HistoryContext context{paths_,
                               settings_,
                               access_,
                               terminal,
                               messages,
                               [&] { opened = true; },
                               [] { return std::string("9303151407"); },
                               nullptr};
        if (command == "history command") {
          RunHistoricalRetrieval(context);
          refusal = unreadable;  // the command has no run to hand back
        } else {
          const HistoryRun run = RetrieveHistory(context);
          EXPECT_EQ(run.stage, RunStage::kNotStarted);
          refusal = run.refusal;
        }
      }
      EXPECT_EQ(Shown(messages), Describe(expected));
      EXPECT_EQ(refusal, unreadable);
      EXPECT_TRUE(terminal.calls.empty());
      EXPECT_FALSE(opened);
      EXPECT_EQ(test::ReadBytes(price_), kPriceText);
    }
  }
}

}  // namespace
}  // namespace pellanor
