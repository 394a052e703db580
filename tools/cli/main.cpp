// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// pellanor-data: the program's price-file operations and capture readers
// for batch jobs and shell pipelines. The arguments are read here; each
// subcommand is one Run function that calls the core as the windows do.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "core/retrieval/daily_update.h"
#include "core/util/file_system.h"
#include "tools/cli/csv_commands.h"
#include "tools/cli/exit_codes.h"
#include "tools/cli/price_commands.h"
#include "tools/cli/retrieval_commands.h"
#include "tools/cli/status_command.h"
#include "tools/cli/terminal_answers.h"
#include "version/version.h"

namespace pellanor::cli {
namespace {

// Shown under --help. It repeats the statuses of exit_codes.h for the callers of batch jobs.
constexpr char kFooter[] =
    "Exit status: 0 done, 1 the data failed a check, 2 usage, 3 a file could not be opened,\n"
    "created or written (a price file is rewritten atomically: never half-written), 4 the\n"
    "retrieval session of fetch failed (a capture not written whole too), or its web source\n"
    "answered none of the symbols asked for, and no price file was changed.";

// The --date of `command`, checked as the operative date dialog checks it,
// into `date`; false (and the message) when it is given but not a date.
bool TakeOperativeDate(const CLI::App& command, const std::string& text,
                       std::optional<std::string>& date) {
  // Without --date, `date` is left untouched, so the run later takes the capture's date or asks.
  // An empty --date "" still counts as given and is checked.
  if (command.count("--date") == 0) return true;
  date = CheckOperativeDate(text);
  if (date) return true;
  // The caller turns false into kExitUsage, before anything is read or dialled.
  std::fprintf(stderr, "pellanor-data: %s: Operative date is not a valid date!\n", kDailyTitle);
  return false;
}

int Main(int argc, char** argv) {
  CLI::App app{
      "pellanor-data - Pellanor's price-file operations and capture readers for batch "
      "jobs.",
      "pellanor-data"};
  app.footer(kFooter);
  // CLI11 ends the text with a line end of its own.
  std::string version = pellanor::VersionText("pellanor-data");
  // VersionText's trailing line end is removed, so that --version prints a single one.
  version.pop_back();
  app.set_version_flag("--version", version, "print the name, version and licence and exit");
  // Exactly one subcommand per call. Missing or extra ones are parse errors, exit 2.
  app.require_subcommand(1);
  // An option the subcommand does not know is an error rather than being passed up to the main
  // app.
  app.fallthrough(false);

  std::vector<std::string> verify_files;
  CLI::App* verify = app.add_subcommand(
      "verify",
      "Check every record as the Verify command does; the first failing record of a "
      "file is printed as FILE:LINE: message.");
  // At least one file is required.
  verify->add_option("FILE", verify_files, "price files to check")->required();

  std::string report, convert_out;
  bool with_count = false;
  CLI::App* convert = app.add_subcommand(
      "convert",
      "Convert a text report (a heading line naming its columns, then one line per "
      "quote) into a new price file.");
  convert->add_option("REPORT", report, "the text report")->required();
  convert->add_option("-o,--output", convert_out, "the price file to write")->required();
  convert->add_flag("--count", with_count, "begin the file with a record count line");

  std::string merge_file, merge_other, merge_out;
  CLI::App* merge = app.add_subcommand(
      "merge",
      "Merge OTHER into FILE in date order, in FILE's data sequence; every record of "
      "both is kept.");
  merge->add_option("FILE", merge_file, "the price file merged into")->required();
  merge->add_option("OTHER", merge_other, "the price file merged from")->required();
  merge->add_option("-o,--output", merge_out, "write here instead of rewriting FILE");

  std::string reseq_file, reseq_sequence, reseq_out;
  CLI::App* resequence =
      app.add_subcommand("resequence",
                         "Re-express every record under another data sequence, as Apply Changes! "
                         "does (e.g. D0VHLC to D3VOHLCI).");
  resequence->add_option("FILE", reseq_file, "the price file")->required();
  resequence->add_option("SEQUENCE", reseq_sequence, "the new data sequence")->required();
  resequence->add_option("-o,--output", reseq_out, "write here instead of rewriting FILE");

  AdjustArguments adjust_arguments;
  CLI::App* adjust =
      app.add_subcommand("adjust",
                         "Adjust the records of a date range for a split or a distribution: prices "
                         "divided by the factor, volume and open interest multiplied.");
  adjust->footer(
      "Each adjustment is kept in FILE.adj beside the price file (with -o, beside OUT), so that "
      "it can be listed (--list) and taken back byte for byte (--undo). The same adjustment as "
      "the last one still standing is refused (exit 1) unless --again is given. --undo refuses "
      "(exit 1) when there is nothing to take back or FILE was changed after its last "
      "adjustment.");
  adjust->add_option("FILE", adjust_arguments.file, "the price file")->required();
  CLI::Option* adjust_from =
      adjust->add_option("--from", adjust_arguments.from, "first date of the range, YYMMDD");
  CLI::Option* adjust_to =
      adjust->add_option("--to", adjust_arguments.to, "last date of the range, YYMMDD");
  // --factor, --split and --distribution are the three ways of giving the factor. The group lets
  // at most one of them stand.
  CLI::Option_group* factor =
      adjust->add_option_group("factor", "exactly one of, with --from and --to");
  factor->add_option("--factor", adjust_arguments.factor, "the adjustment factor");
  factor->add_option("--split", adjust_arguments.split,
                     "BEFORE:AFTER shares; the factor is AFTER / BEFORE");
  factor->add_option("--distribution", adjust_arguments.distribution,
                     "CLOSE:AMOUNT; the factor is CLOSE / (CLOSE - AMOUNT)");
  // At least zero and at most one, so that --list and --undo can go without a factor. A bare
  // "adjust FILE" passes parsing and is left to RunAdjust.
  factor->require_option(0, 1);
  CLI::Option* adjust_out = adjust->add_option(
      "-o,--output", adjust_arguments.out,
      "write here instead of rewriting FILE; the journal goes beside OUT (OUT.adj): FILE's "
      "entries and the new one");
  CLI::Option* adjust_again = adjust->add_flag(
      "--again", adjust_arguments.again,
      "make the adjustment even when the last one standing had the same range and factor");
  CLI::Option* adjust_list = adjust->add_flag(
      "--list", adjust_arguments.list,
      "print FILE's adjustments, one a line: number, when (UTC), range, kind, factor, and "
      "whether it stands");
  CLI::Option* adjust_undo =
      adjust->add_flag("--undo", adjust_arguments.undo,
                       "take back FILE's last adjustment that stands, restoring its bytes exactly");
  // --list and --undo each stand alone: no range, output, --again or factor beside them. For
  // example, "adjust F --undo --from 930301" is a parse error, exit 2.
  for (CLI::Option* alone : {adjust_list, adjust_undo}) {
    alone->excludes(adjust_from)->excludes(adjust_to)->excludes(adjust_out)->excludes(adjust_again);
    factor->excludes(alone);
  }
  // --list and --undo cannot be combined either.
  adjust_list->excludes(adjust_undo);

  std::string export_file, export_out;
  CLI::App* export_csv = app.add_subcommand(
      "export",
      "Write a price file as CSV: a header naming the fields the file has "
      "(Date,Open,High,Low,Close,Volume,OpenInterest, in that order), ISO dates, the numbers as "
      "stored.");
  export_csv->add_option("FILE", export_file, "the price file")->required();
  export_csv->add_option("-o,--output", export_out, "the CSV file to write (default: stdout)");

  ImportArguments import_arguments;
  CLI::App* import_csv = app.add_subcommand(
      "import",
      "Write a headered CSV file (columns Date, Open, High, Low, Close, Volume, Open Interest, "
      "Adj Close, in any order and case; others ignored) as a price file in SEQUENCE's formats, "
      "in date order. Without --sequence, the sequence takes every column found (D0, then V, O, "
      "H, L, C and I when there) and is named on stderr; a SEQUENCE that leaves a column out is "
      "followed, the column named on stderr. Dates YYYY-MM-DD, M/D/YYYY or YYYYMMDD. A row with "
      "a missing value is left out and counted; a row that cannot be read is told by its line "
      "and nothing is written.");
  import_csv->add_option("CSV", import_arguments.csv, "the CSV file")->required();
  import_csv->add_option("--sequence", import_arguments.sequence,
                         "the data sequence of the price file (e.g. D3VOHLC; default: the one that "
                         "takes every column found)");
  import_csv->add_option("-o,--output", import_arguments.out, "the price file to write")
      ->required();
  import_csv->add_flag("--adjusted", import_arguments.adjusted,
                       "scale open, high, low and close by Adj Close / Close");

  std::vector<std::string> check_files;
  CheckOptions check_options;
  CLI::App* check = app.add_subcommand(
      "check",
      "List what Verify lets pass: duplicate dates, dates out of order, gaps in daily data, "
      "prices of zero or below, a high under its low, and a close that jumps (a missed "
      "split?); one line per finding as FILE:LINE: what.");
  check->add_option("FILE", check_files, "price files to check")->required();
  // --gap 0 is accepted, telling any missed weekday. --jump must be above zero.
  check
      ->add_option("--gap", check_options.gap_weekdays,
                   "tell a gap of more than this many weekdays (default 5)")
      ->check(CLI::NonNegativeNumber);
  check
      ->add_option("--jump", check_options.jump_percent,
                   "tell a close that moves by more than this many percent (default 50)")
      ->check(CLI::PositiveNumber);

  // Worked out once. Its settings file is the default of status, generate, daily, history and
  // fetch, and `ready` compares against it.
  const ProgramDirectory default_directory = DefaultProgramDirectory();
  const std::string& default_settings = default_directory.paths.settings_file;
  // One help text shared by every --settings option, naming the default path found on this
  // machine.
  const std::string settings_help =
      "the settings file (default: " + default_settings +
      "; pellanor.INI in $PELLANOR_HOME when that is set, else beside this executable when "
      "its folder can be written and is not an installed tree, else in $XDG_CONFIG_HOME/pellanor "
      "or ~/.config/pellanor, "
      "made on first use with the templates of share/pellanor beside the bin folder, or of " +
      ConfiguredLayout().data_folder + ")";

  StatusArguments status_arguments{default_settings, false};
  CLI::App* status = app.add_subcommand(
      "status",
      "Tell where the price file of each symbol of the daily list stands: one line per symbol "
      "under a heading, SYMBOL FILE LAST BEHIND, LAST the latest day the file holds "
      "(YYYY-MM-DD) and BEHIND the weekdays (Monday to Friday; holidays are not known) missing "
      "after it up to the latest day that should be there: today once the daily web source's "
      "cut-off time (WebCutOff, default 18:00) has passed, else the weekday before. A file "
      "without a day has - and - and the reason. Exit status 0 none behind, 1 one behind or "
      "without a day, 3 the settings file or a price file cannot be read.");
  status->add_option("--settings", status_arguments.settings, settings_help);
  status->add_flag("--history", status_arguments.history,
                   "the historical symbol list instead of the daily one");

  std::string template_path, script_path, generate_settings = default_settings;
  CLI::App* generate =
      app.add_subcommand("generate",
                         "Write a retrieval script from its template with the access values, modem "
                         "strings, history parameters and symbols of the settings file.");
  generate->add_option("TEMPLATE", template_path, "the template (e.g. DAILY.TPL)")->required();
  generate->add_option("-o,--output", script_path, "the script to write")->required();
  generate->add_option("--settings", generate_settings, settings_help);

  CaptureArguments daily_arguments{{}, default_settings, false, std::nullopt};
  // --date is taken as text and checked only after parsing, by TakeOperativeDate, into the
  // arguments' date.
  std::string daily_date;
  CLI::App* daily = app.add_subcommand(
      "daily",
      "Append the quotes of a BASICQUOTES capture to the price files of the daily "
      "symbol list; one line per symbol.");
  daily->add_option("CAPTURE", daily_arguments.capture, "the capture file")->required();
  daily->add_option("--date", daily_date,
                    "the operative date, YYMMDD (without it: asked on the terminal; with --yes "
                    "the capture's own date)");
  daily->add_option("--settings", daily_arguments.settings, settings_help);
  daily->add_flag("-y,--yes", daily_arguments.yes,
                  "answer every confirmation yes (without it, and without a terminal, each is "
                  "answered no)");

  CaptureArguments history_arguments{{}, default_settings, false, std::nullopt};
  CLI::App* history = app.add_subcommand(
      "history",
      "Merge an MQINT capture into the price files of the historical symbol list; "
      "one line per symbol, split notices on stderr.");
  history->add_option("CAPTURE", history_arguments.capture, "the capture file")->required();
  history->add_option("--settings", history_arguments.settings, settings_help);
  history->add_flag("-y,--yes", history_arguments.yes,
                    "answer every confirmation yes (without it, and without a terminal, each is "
                    "answered no)");

  FetchArguments fetch_arguments;
  fetch_arguments.settings = default_settings;
  std::string fetch_kind, fetch_date;
  CLI::App* fetch = app.add_subcommand(
      "fetch",
      "Run the whole retrieval with no window: write the script from DAILY.TPL or HISTORY.TPL "
      "with the settings' values, dial the quote service on the mapped port, capture, and read "
      "the capture into the price files as daily or history does; one line per symbol. With "
      "the web access method, ask the web source for each symbol instead. Exit status 4: the "
      "session failed (port, dial, a time limit, no new capture) or the web source answered "
      "none of the symbols asked for, and no price file was changed.");
  // Only "daily" or "history" get past parsing, so later `fetch_kind == "daily"` being false means
  // history.
  fetch->add_option("KIND", fetch_kind, "daily or history")
      ->required()
      ->check(CLI::IsMember({"daily", "history"}));
  fetch->add_option("--settings", fetch_arguments.settings, settings_help);
  fetch->add_option("--date", fetch_date,
                    "daily: the operative date, YYMMDD (default: the capture's own date with "
                    "--yes, else asked on the terminal)");
  fetch->add_flag("-y,--yes", fetch_arguments.yes,
                  "answer every confirmation yes (needed when stdin is no terminal: a run no "
                  "one can answer is refused before anything is dialled)");
  fetch->add_option("--log", fetch_arguments.log,
                    "append the session transcript (what the terminal would show; for the web, "
                    "each request and its answer) to this file");
  std::string fetch_method;
  fetch
      ->add_option("--method", fetch_method,
                   "the access method of this run, whatever the settings say (they stay as they "
                   "are): service, script or web")
      ->check(CLI::IsMember({"service", "script", "web"}));
  // --only takes one or more symbols. It and --only-failed exclude each other.
  CLI::Option* only = fetch
                          ->add_option("--only", fetch_arguments.only,
                                       "web: ask only for these symbols of the list")
                          ->expected(1, -1);
  fetch
      ->add_flag("--only-failed", fetch_arguments.only_failed,
                 "web: ask only for the symbols the last web run of this kind got nothing for "
                 "(its account is DAILYWEB.TXT or HISTWEB.TXT in the program directory)")
      ->excludes(only);

  // app.exit prints the help, the version or the error. --help and --version end in code 0 and
  // give exit 0; every other parse error gives 2, whatever CLI11's own code.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? kExitDone : kExitUsage;
  }

  // The first nine subcommands take files or settings paths as given and run without preparing the
  // program directory.
  if (verify->parsed()) return RunVerify(verify_files);
  if (convert->parsed()) return RunConvert(report, convert_out, with_count);
  if (merge->parsed()) return RunMerge(merge_file, merge_other, merge_out);
  if (resequence->parsed()) return RunResequence(reseq_file, reseq_sequence, reseq_out);
  if (adjust->parsed()) return RunAdjust(adjust_arguments);
  if (export_csv->parsed()) return RunExport(export_file, export_out);
  if (import_csv->parsed()) return RunImport(import_arguments);
  if (check->parsed()) return RunCheck(check_files, check_options);
  if (status->parsed()) return RunStatus(status_arguments);
  // A command that works from the program's own settings file finds the
  // program's folder ready, as the program does at start.
  const auto ready = [&default_directory](const std::string& settings) {
    if (settings == default_directory.paths.settings_file) {
      PrepareProgramDirectoryTelling(default_directory);
    }
  };
  if (generate->parsed()) {
    ready(generate_settings);
    return RunGenerate(template_path, script_path, generate_settings);
  }
  if (daily->parsed()) {
    // The date is checked before the directory is prepared, so a bad --date ends with 2 having
    // made nothing.
    if (!TakeOperativeDate(*daily, daily_date, daily_arguments.date)) return kExitUsage;
    ready(daily_arguments.settings);
    return RunDaily(daily_arguments);
  }
  if (history->parsed()) {
    ready(history_arguments.settings);
    return RunHistory(history_arguments);
  }
  if (fetch->parsed()) {
    fetch_arguments.daily = fetch_kind == "daily";
    // At most one of these matches. Without --method, `fetch_arguments.method` keeps the value it
    // was built with.
    if (fetch_method == "service") fetch_arguments.method = AccessMethod::kService;
    if (fetch_method == "script") fetch_arguments.method = AccessMethod::kUserScript;
    if (fetch_method == "web") fetch_arguments.method = AccessMethod::kWeb;
    // As for daily, a bad --date ends the run before the terminal test and before anything is
    // prepared.
    if (!TakeOperativeDate(*fetch, fetch_date, fetch_arguments.date)) return kExitUsage;
    // Every question of the run would be answered no once the call is paid
    // for: a run with no one to answer and no --yes is refused first.
    if (!fetch_arguments.yes && ::isatty(STDIN_FILENO) != 1) {
      // The refusal comes before `ready` and before RunFetch, so nothing is made and nothing is
      // dialled.
      std::fprintf(stderr,
                   "pellanor-data fetch: --yes is needed when no one can answer (standard input "
                   "is not a terminal); nothing was dialled\n");
      return kExitUsage;
    }
    ready(fetch_arguments.settings);
    return RunFetch(fetch_arguments);
  }
  // Reached only if none of the subcommands above was parsed.
  return kExitUsage;
}

// merge maps the files it reads (ReadWay::kMap): if another program cuts
// one short meanwhile, reading the lost part raises SIGBUS. That ends the
// command here, with its message, before the new version of any file has
// taken the old one's place.
extern "C" void OnFileCutShort(int /*signal*/) {
  // The text is fixed in advance, since nothing can be built safely inside a signal handler.
  static constexpr char kText[] =
      "pellanor-data: a file being read was cut short by another program; no file was "
      "changed\n";
  // write is async-signal-safe, unlike the stdio functions. `sizeof kText - 1` leaves out the
  // terminating NUL. The _exit that follows runs no atexit handlers and flushes no stdio buffers,
  // so no half-done work is carried on.
  [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, kText, sizeof kText - 1);
  ::_exit(kExitFileError);
}

}  // namespace
}  // namespace pellanor::cli

int main(int argc, char** argv) {
  pellanor::ReportFileSizeLimitAsFailure();
  // Installed before Main, so it is in place by the time merge maps its files.
  std::signal(SIGBUS, pellanor::cli::OnFileCutShort);
  return pellanor::cli::Main(argc, argv);
}
