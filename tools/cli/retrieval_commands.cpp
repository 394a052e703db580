#include "tools/cli/retrieval_commands.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/config/settings_keys.h"
#include "core/config/symbol_list.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/retrieval/daily_update.h"
#include "core/retrieval/history_update.h"
#include "core/retrieval/mqint.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/script_generator.h"
#include "core/util/file_system.h"
#include "core/util/program_paths.h"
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

// An explicitly named or default settings file that is not there is a
// mistake in a batch job, not a wish for empty settings: it is reported.
bool SettingsReadable(const std::string& path, MessageService& messages) {
  Result<std::unique_ptr<File>> file = FileSystem::Current().Open(path, OpenOptions{});
  if (file.ok()) return true;
  ShowStatus(messages, file.status());
  return false;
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
  const int number = status.message_number();
  return number == kCannotOpenFileMessage || number == kCannotCreateFileMessage ? kExitFileError
                                                                                : kExitCheckFailed;
}

}  // namespace

std::string DefaultSettingsPath() {
  const char* home = std::getenv("PELLANOR_HOME");
  // The settings file is named after the program, not after this tool.
  const ProgramPaths paths =
      DeriveProgramPaths(ExecutableDirectory() + "pellanor",
                         home ? std::optional<std::string_view>(home) : std::nullopt);
  return paths.settings_file;
}

int RunGenerate(const std::string& template_path, const std::string& script_path,
                const std::string& settings_path) {
  TerminalMessages messages(false, false);
  if (!SettingsReadable(settings_path, messages)) return kExitFileError;
  const SettingsFile settings(settings_path);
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
  if (!SettingsReadable(arguments.settings, messages)) return kExitFileError;
  const SettingsFile settings(arguments.settings);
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
  if (!result.session_copy.empty()) messages.Note("Session copy: " + result.session_copy);
  if (!result.status.ok()) {
    ShowTitled(messages, {kWarningBox, kRetrievalFailedText, kDailyTitle});
    return WorseExit(status, FailureExit(result.status));
  }
  if (!result.cancelled) ShowTitled(messages, {kInformationBox, kComplete, kDailyTitle});
  return status;
}

int RunHistory(const CaptureArguments& arguments) {
  TerminalMessages messages(arguments.yes, Interactive());
  if (!SettingsReadable(arguments.settings, messages)) return kExitFileError;
  const SettingsFile settings(arguments.settings);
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
  if (!result.session_copy.empty()) messages.Note("Session copy: " + result.session_copy);
  if (!result.status.ok()) {
    ShowTitled(messages, {kWarningBox, kRetrievalFailedText, kHistoryTitle});
    return WorseExit(status, FailureExit(result.status));
  }
  ShowTitled(messages, {kInformationBox, kComplete, kHistoryTitle});
  return status;
}

}  // namespace pellanor::cli
