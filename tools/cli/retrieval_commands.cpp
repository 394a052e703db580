// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "tools/cli/retrieval_commands.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/comm/posix_serial_device.h"
#include "core/comm/secret_mask.h"
#include "core/comm/steady_clock.h"
#include "core/comm/unattended_terminal.h"
#include "core/config/access_settings.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/config/symbol_list.h"
#include "core/net/curl_http_client.h"
#include "core/net/url_template.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/mqint.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/run_lock.h"
#include "core/retrieval/script_generator.h"
#include "core/retrieval/web_profile.h"
#include "core/retrieval/web_retrieval.h"
#include "core/util/file_system.h"
#include "core/util/program_paths.h"
#include "core/util/text.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/terminal_answers.h"

namespace pellanor::cli {
namespace {

// The warnings the program shows when a list is empty, word for word.
constexpr char kNoDailySymbols[] =
    "No symbols have been specified for retrieval.\n\nSpecify the symbols you want to retrieve "
    "through the 'Daily Symbol List...' selection on the 'Configure' menu.";
constexpr char kNoHistorySymbols[] =
    "No symbols have been specified for retrieval.\n\nIdentify the symbols you want to retrieve "
    "by selecting the 'Symbol List...' button.";
constexpr char kComplete[] = "Retrieval and processing complete.";

std::string ExecutableDirectory() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0) return "./";
  path.resize(static_cast<std::size_t>(length));
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

// Prints one symbol's line of the summary; the exit status it calls for.
int PrintOutcome(const SummaryLine& line) {
  std::printf("%s\n", FormatSummaryLine(line).c_str());
  if (line.file_error) return kExitFileError;
  return line.got_nothing ? kExitCheckFailed : kExitDone;
}

bool Interactive() { return ::isatty(STDIN_FILENO) == 1; }

// A file that could not be read or written is a file error; a value the
// data could not hold is the data's.
int FailureExit(const Status& status) {
  const MessageId id = status.message_id();
  return id == MessageId::kCannotOpenFile || id == MessageId::kCannotCreateFile ? kExitFileError
                                                                                : kExitCheckFailed;
}

}  // namespace

// The settings file, read once for the whole command. An explicitly named
// or default settings file that is not there is a mistake in a batch job,
// not a wish for empty settings; one that is there but cannot be read would
// give defaults, told as "no method" or "no symbols". Both are reported,
// naming the file and the reason, and the command does nothing.
std::optional<SettingsFile> ReadSettings(const std::string& path, MessageService& messages) {
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(path, OpenOptions{});
  Status status = file.status();
  SettingsFile settings(path);
  if (status.ok()) status = settings.Load();
  if (status.ok()) return settings;
  ShowStatus(messages, status);
  return std::nullopt;
}

ProgramDirectory DefaultProgramDirectory() {
  // The settings file is named after the program, not after this tool.
  return ChooseProgramDirectory(LookAtSystem(ExecutableDirectory() + "pellanor"));
}

void PrepareProgramDirectoryTelling(const ProgramDirectory& directory) {
  TerminalMessages messages(false, false);
  for (const Status& failure : PrepareProgramDirectory(directory)) {
    ShowStatus(messages, failure);
  }
}

int RunGenerate(const std::string& template_path, const std::string& script_path,
                const std::string& settings_path) {
  TerminalMessages messages(false, false);
  const std::optional<SettingsFile> read = ReadSettings(settings_path, messages);
  if (!read) return kExitFileError;
  const SettingsFile& settings = *read;
  const AllAccessSettings access = LoadAccessSettings(settings);
  if (std::optional<TitledMessage> error =
          GenerateScript(template_path, script_path, access, settings)) {
    ShowTitled(messages, *error);
    // A template or script that cannot be opened is a file error; an
    // unfinished configuration or a bad template line is the data's.
    return error->title == kFileErrorTitle ? kExitFileError : kExitCheckFailed;
  }
  std::printf("%s\n", script_path.c_str());
  return kExitDone;
}

int RunDaily(const CaptureArguments& arguments) {
  TerminalMessages messages(arguments.yes, Interactive());
  const std::optional<SettingsFile> read = ReadSettings(arguments.settings, messages);
  if (!read) return kExitFileError;
  const SettingsFile& settings = *read;
  const AccessSettings daily = LoadAccessSettings(settings, AccessKind::kDaily);
  const std::vector<SymbolEntry> symbols = ReadSymbolList(settings, settings::kDailySymbols);
  if (symbols.empty()) {
    ShowTitled(messages, {kWarningBox, kNoDailySymbols, kDailyNoSymbolsTitle});
    return kExitCheckFailed;
  }
  TerminalDatePrompt date_prompt(arguments.date, messages);
  const DailyCaptureResult result =
      ProcessDailyCapture(arguments.capture, symbols, daily.confirm && !arguments.yes,
                          daily.keep_files, MakeTimeStamp(), date_prompt, messages);
  if (!result.capture_opened) return kExitFileError;

  int status = kExitDone;
  for (const SymbolOutcome& outcome : result.outcomes) {
    status = WorseExit(status, PrintOutcome(DescribeOutcome(outcome)));
  }
  std::fflush(stdout);
  if (!result.session_copy.empty())
    messages.Report("Session copy: " + VisibleText(result.session_copy));
  if (!result.status.ok()) {
    ShowTitled(messages, {kWarningBox, kRetrievalFailedText, kDailyTitle});
    return WorseExit(status, FailureExit(result.status));
  }
  if (!result.cancelled) ShowTitled(messages, {BoxType{}, kComplete, kDailyTitle});
  return status;
}

int RunHistory(const CaptureArguments& arguments) {
  TerminalMessages messages(arguments.yes, Interactive());
  const std::optional<SettingsFile> read = ReadSettings(arguments.settings, messages);
  if (!read) return kExitFileError;
  const SettingsFile& settings = *read;
  const AccessSettings history = LoadAccessSettings(settings, AccessKind::kHistory);
  const std::vector<SymbolEntry> symbols = ReadSymbolList(settings, settings::kHistorySymbols);
  if (symbols.empty()) {
    ShowTitled(messages, {kWarningBox, kNoHistorySymbols, kHistoryTitle});
    return kExitCheckFailed;
  }
  // Split notices come through `messages` as they are read, onto stderr.
  const HistoryMergeResult result =
      MergeHistoryCapture(arguments.capture, symbols, history.confirm && !arguments.yes,
                          history.keep_files, MakeTimeStamp(), messages);
  if (!result.capture_opened) return kExitFileError;

  int status = kExitDone;
  for (const HistoryOutcome& outcome : result.outcomes) {
    status = WorseExit(status, PrintOutcome(DescribeOutcome(outcome)));
  }
  std::fflush(stdout);
  if (!result.session_copy.empty())
    messages.Report("Session copy: " + VisibleText(result.session_copy));
  if (!result.status.ok()) {
    ShowTitled(messages, {kWarningBox, kRetrievalFailedText, kHistoryTitle});
    return WorseExit(status, FailureExit(result.status));
  }
  ShowTitled(messages, {BoxType{}, kComplete, kHistoryTitle});
  return status;
}

namespace {

// The program directory of a settings file: its folder, where the templates,
// scripts and captures live beside it.
ProgramPaths PathsBeside(const std::string& settings_path) {
  ProgramPaths paths;
  const std::size_t slash = settings_path.rfind('/');
  paths.directory = slash == std::string::npos ? "./" : settings_path.substr(0, slash + 1);
  paths.settings_file = settings_path;
  return paths;
}

// Appends the session transcript to --log. The service echoes what is
// typed, so the passwords of the access settings are hidden (SecretMask);
// the first failure to write is told once and the session goes on.
class Transcript {
 public:
  Transcript(std::vector<std::string> secrets, MessageService& messages)
      : messages_(messages), mask_(secrets) {}
  ~Transcript() {
    if (!file_) return;
    const std::string rest = mask_.Finish();
    if (!rest.empty()) Report(file_->Append(rest));
    Report(file_->Close());
  }
  // Opens the log before anything is dialled, so that a run whose log
  // cannot be kept never starts. It is owner-only, made so when it was
  // there already: it records the log-in.
  Status Open(const std::string& path) {
    OpenOptions options;
    options.access = FileAccess::kAppend;
    options.create = true;
    options.create_mode = 0600;
    Result<std::unique_ptr<File>> opened = FileSystem::Current().Open(path, options);
    if (!opened.ok()) return opened.status();
    PELLANOR_RETURN_IF_ERROR((*opened)->SetMode(0600));
    file_ = std::move(*opened);
    return Status::Ok();
  }
  void Write(std::string_view bytes) {
    if (!file_ || failed_) return;
    const std::string ready = mask_.Take(bytes);
    if (!ready.empty()) Report(file_->Append(ready));
  }

 private:
  void Report(const Status& status) {
    if (status.ok() || failed_) return;
    failed_ = true;
    ShowStatus(messages_, status);
  }
  MessageService& messages_;
  SecretMask mask_;
  std::unique_ptr<File> file_;
  bool failed_ = false;
};

// The exit status of a run the flow reports as `refusal` (a script that
// could not be written) or that never started.
int NotStartedExit(const std::optional<TitledMessage>& refusal) {
  if (refusal && refusal->title == kFileErrorTitle) return kExitFileError;
  return kExitCheckFailed;
}

// The exit status a fetch's run calls for, beyond its symbols' lines. A
// failed session's message has told the reason the terminal gave.
template <class Result>
int FetchExit(const RetrievalRun<Result>& run, TerminalMessages& messages) {
  switch (run.stage) {
    case RunStage::kNotStarted:
      return NotStartedExit(run.refusal);
    case RunStage::kSessionFailed:
    case RunStage::kNoNewCapture:
      return kExitSessionFailed;
    case RunStage::kProcessed:
      break;
  }
  if (!run.result.capture_opened) return kExitFileError;
  if (!run.result.session_copy.empty())
    messages.Report("Session copy: " + VisibleText(run.result.session_copy));
  if constexpr (requires { run.result.cancelled; }) {
    if (run.result.cancelled) return kExitCheckFailed;
  }
  return run.result.status.ok() ? kExitDone : FailureExit(run.result.status);
}

// Tells --log each request of a web run and how it was answered, the key
// hidden wherever the URL carries it.
class LoggedHttpClient : public HttpClient {
 public:
  LoggedHttpClient(HttpClient& inner, Transcript& transcript, std::vector<std::string> secrets)
      : inner_(inner), transcript_(transcript), secrets_(std::move(secrets)) {}
  HttpResponse Get(const HttpRequest& request) override {
    transcript_.Write("GET " + VisibleText(UrlForDisplay(request.url, secrets_)) + "\n");
    HttpResponse response = inner_.Get(request);
    std::string told;
    if (!response.transferred()) {
      told = "  failed: " + response.failure_reason;
    } else {
      told = "  " + std::to_string(response.status) + ", " + std::to_string(response.body.size()) +
             " bytes";
      if (!response.content_type.empty()) told += ", " + response.content_type;
      if (!response.retry_after.empty()) told += ", Retry-After " + response.retry_after;
    }
    transcript_.Write(VisibleText(UrlForDisplay(told, secrets_)) + "\n");
    return response;
  }

 private:
  HttpClient& inner_;
  Transcript& transcript_;
  std::vector<std::string> secrets_;
};

// The exit status of a web run beyond its symbols' lines: 4 when the
// source answered none of the symbols asked for (no file changed).
int WebFetchExit(const WebRetrievalRun& run) {
  if (run.stage == RunStage::kNotStarted) {
    return run.settings_unreadable ? kExitFileError : kExitCheckFailed;
  }
  if (SourceFailedThroughout(run.result)) return kExitSessionFailed;
  if (run.result.cancelled) return kExitCheckFailed;
  return run.result.status.ok() ? kExitDone : FailureExit(run.result.status);
}

}  // namespace

int RunFetch(const FetchArguments& arguments) {
  TerminalMessages messages(arguments.yes, Interactive());
  std::optional<SettingsFile> read = ReadSettings(arguments.settings, messages);
  if (!read) return kExitFileError;
  SettingsFile& settings = *read;
  const ProgramPaths paths = PathsBeside(arguments.settings);
  AllAccessSettings access = LoadAccessSettings(settings);
  if (arguments.method) {
    (arguments.daily ? access.daily : access.history).method =
        static_cast<std::int16_t>(*arguments.method);
  }
  const bool web = (arguments.daily ? access.daily : access.history).method ==
                   static_cast<std::int16_t>(AccessMethod::kWeb);
  if (!web && (arguments.only_failed || !arguments.only.empty())) {
    std::fprintf(stderr,
                 "pellanor-data fetch: --only and --only-failed choose symbols of a web run; "
                 "this run dials the quote service or runs a script (use --method web)\n");
    return kExitUsage;
  }
  if (web && arguments.date) {
    std::fprintf(stderr,
                 "pellanor-data fetch: --date is the date of a quote service's capture; a web "
                 "source dates each of its quotes\n");
    return kExitUsage;
  }
  // --yes answers for the user: no file is asked about one by one.
  access.daily.confirm = access.daily.confirm && !arguments.yes;
  access.history.confirm = access.history.confirm && !arguments.yes;

  // A password the line cannot carry as typed would fail the log-in only
  // after the whole wait for the service's answer, and be logged half hidden.
  const AccessSettings& used = arguments.daily ? access.daily : access.history;
  if (used.method == static_cast<std::int16_t>(AccessMethod::kService)) {
    if (std::optional<std::string> problem = PasswordSendProblem(used.password)) {
      ShowTitled(messages, {kWarningBox, *problem, arguments.daily ? kDailyTitle : kHistoryTitle});
      return kExitCheckFailed;
    }
    const settings::AccessKeys& keys = arguments.daily ? settings::kDaily : settings::kHistory;
    if (Status fits = CheckLogInFits(used, keys); !fits.ok()) {
      ShowTitled(messages, {kWarningBox, fits.ToString("\n\n"),
                            arguments.daily ? kDailyTitle : kHistoryTitle});
      return kExitCheckFailed;
    }
  }
  // One run at a time in a program directory, before the log or the
  // script is touched: a second run would write the same capture.
  Result<RunLock> run_lock = RunLock::Take(paths.directory);
  if (!run_lock.ok()) {
    ShowStatus(messages, run_lock.status());
    return HeldByAnotherRun(run_lock.status()) ? kExitSessionFailed : kExitFileError;
  }
  Transcript transcript({access.daily.password, access.history.password}, messages);
  if (!arguments.log.empty()) {
    if (Status opened = transcript.Open(arguments.log); !opened.ok()) {
      ShowStatus(messages, opened);
      return kExitFileError;
    }
  }

  int status = kExitDone;
  const auto show_summary = [&status, &messages](const RetrievalSummary& summary) {
    for (const SummaryLine& line : summary.lines) status = WorseExit(status, PrintOutcome(line));
    std::fflush(stdout);
    ShowTitled(messages, summary.last_word);
  };
  if (web) {
    const AccessKind kind = arguments.daily ? AccessKind::kDaily : AccessKind::kHistory;
    CurlHttpClient curl;
    LoggedHttpClient http(curl, transcript, {LoadWebProfile(settings, kind).api_key});
    WebRetrievalContext context{paths, settings, http, messages, show_summary};
    context.choice.only = arguments.only;
    context.choice.only_failed = arguments.only_failed;
    const int run_status = WebFetchExit(RunWebRetrieval(context, kind));
    return WorseExit(status, run_status);
  }

  PosixSerialDevice device(settings);
  SteadyClock clock;
  SerialSettings terminal_settings = LoadSerialSettings(settings, settings::kTerminalSerial);
  UnattendedContext terminal_context;
  terminal_context.device = &device;
  terminal_context.clock = &clock;
  terminal_context.settings = &settings;
  terminal_context.messages = &messages;
  terminal_context.program_directory = paths.directory;
  terminal_context.terminal_settings = &terminal_settings;
  terminal_context.access_settings = [&access](SerialSelector which) {
    return which == SerialSelector::kDaily ? access.daily.serial : access.history.serial;
  };
  terminal_context.transcript = [&transcript](std::string_view bytes) { transcript.Write(bytes); };
  UnattendedTerminal terminal(std::move(terminal_context));

  if (arguments.daily) {
    // With no access method the day's quotes are typed by hand, which only
    // the program's Manual update window does: there is nothing to fetch.
    if (access.daily.method == static_cast<std::int16_t>(AccessMethod::kNone)) {
      ShowTitled(messages,
                 {kWarningBox,
                  "No daily access method has been selected: the day's quotes are typed by hand "
                  "in the Manual update window.\n\nSelect an access method through the 'Data "
                  "Access...' selection on the 'Configure' menu.",
                  kDailyTitle});
      return kExitCheckFailed;
    }
    TerminalDatePrompt date_prompt(arguments.date, messages);
    DailyUpdateContext context{paths,       settings, access,  terminal,
                               date_prompt, messages, nullptr, [] { return MakeTimeStamp(); },
                               show_summary};
    // The run first: its summary sets `status` as it prints the lines.
    const int run_status = FetchExit(RunDailyUpdate(context), messages);
    return WorseExit(status, run_status);
  }
  HistoryContext context{
      paths,       settings, access, terminal, messages, nullptr, [] { return MakeTimeStamp(); },
      show_summary};
  const int run_status = FetchExit(RetrieveHistory(context), messages);
  return WorseExit(status, run_status);
}

}  // namespace pellanor::cli
