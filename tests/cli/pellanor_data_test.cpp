// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// pellanor-data as a batch job runs it: each case starts the executable on
// copies of the fixtures in a fresh folder, with stdin that is not a
// terminal, and checks its exit status, what it printed and the files it
// left. "@" in any text of a case stands for that folder.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "pellanor_test/index_download.h"
#include "pellanor_test/temp_dir.h"

// Both runners below build the child's environment by walking this array; POSIX has programs
// declare it themselves rather than getting it from a header.
extern char** environ;

namespace pellanor {
namespace {

namespace fs = std::filesystem;

// The settings of the retrieval cases: the daily list asks before each
// append, the historical list does not; no session copies are kept.
constexpr char kSettings[] =
    "[DailyAccess]\n"
    "Phone=555-1212\n"
    "Confirm=1\n"
    "KeepFiles=0\n"
    "[HistoryAccess]\n"
    "Confirm=0\n"
    "KeepFiles=0\n"
    "[Daily Symbols]\n"
    "Symbol1=IBM,Intl Business Machines,@/ibm.csv\n"
    "Symbol2=DEC,Digital Equipment,@/dec.csv\n"
    "[History Symbols]\n"
    "Symbol1=XYZ,Xyz Corp,@/xyz.csv\n";

// Swaps every '@' in `text` for `dir`, so "@/good.csv" with dir "/tmp/a" becomes
// "/tmp/a/good.csv". Each search resumes just past the inserted folder, so an '@' inside `dir`
// itself is never expanded again. A text without '@' comes back as it was.
std::string Replace(std::string text, const std::string& dir) {
  for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
    text.replace(at, 1, dir);
    // Skipping the inserted folder keeps the loop from rescanning it; without this step a folder
    // containing '@' would be expanded over and over.
    at += dir.size();
  }
  return text;
}

// Reads the whole file in binary mode so "\r\n" endings survive the comparison. A file that cannot
// be opened reads as an empty string, which is what the checks expecting "" for an output that
// must not be written rely on.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Exit status and the captured streams of one run. The status stays -1 when the spawn fails, the
// wait fails, or the child ends by a signal, so no case expecting 0 to 3 can pass then.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

// Starts the tool without a shell, stdin from /dev/null, and waits for it.
ToolRun RunTool(const std::vector<std::string>& arguments, const std::string& dir) {
  // posix_spawn takes argv[0] as the path itself, with no PATH search, so PELLANOR_DATA must name
  // the executable's full path.
  std::vector<std::string> argv_text{PELLANOR_DATA};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // data() gives writable pointers into argv_text, which is not touched again, so they stay valid
  // until the spawn has copied them.
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The program directory is the case's folder, so the default settings
  // file is the one the case wrote there.
  std::vector<std::string> env_text{"PELLANOR_HOME=" + dir};
  // Any inherited PELLANOR_HOME is dropped, so the one pointing at the case's folder is the only
  // one the tool sees.
  for (char** e = environ; *e; ++e) {
    if (std::string_view(*e).starts_with("PELLANOR_HOME=")) continue;
    env_text.emplace_back(*e);
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  // The two capture files sit in the case's folder under dot names, which the leftover check in
  // the test body skips by name.
  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin from /dev/null is what makes the tool find no terminal, as in the case where daily
  // answers no without --yes.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = 0;
  ToolRun run;
  // The tool is never started through a shell, so arguments holding spaces or quotes reach it
  // unchanged.
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
    int status = 0;
    // WEXITSTATUS is read only after WIFEXITED, since for a signalled child its value means
    // nothing.
    if (waitpid(pid, &status, 0) == pid && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  // Both streams are read only after waitpid, so the tool has finished writing them.
  run.out = Read(out_path);
  run.err = Read(err_path);
  return run;
}

// A file the case checks afterwards: its exact bytes, or (with
// `unchanged`) the bytes of the fixture it was copied from.
struct FileCheck {
  // Path relative to the case's folder; also the fixture's name when `unchanged` is set.
  std::string name;
  // Expected content; ignored when `unchanged` is set.
  std::string bytes;
  bool unchanged = false;
};

// One run of the tool and what it must do. Texts in `out`, `err` and `err_lacks` are substrings,
// not whole streams, and have '@' replaced just like the arguments. `prepare` runs after the
// fixtures and the settings are in the folder and before the tool starts, so it may change either.
struct Case {
  std::string name;
  std::vector<std::string> arguments;
  // The exact exit status; the cases use 0 for success, 1 for refused data, 2 for usage errors and
  // 3 for file errors.
  int status;
  std::vector<std::string> out = {};  // texts stdout must hold
  std::vector<std::string> err = {};  // texts stderr must hold
  // Each entry is compared byte for byte after the run.
  std::vector<FileCheck> files = {};
  std::function<void(const std::string& dir)> prepare = {};
  std::vector<std::string> err_lacks = {};  // texts stderr must not hold
};

// The bytes are left empty because the expected content is read from the fixture folder at check
// time, not from the case's copy.
FileCheck Unchanged(std::string name) { return {std::move(name), {}, true}; }

// The settings file stays there but every read of it fails: a link to
// /proc/self/mem, whose first page the reading process never maps.
void MakeSettingsUnreadable(const std::string& dir) {
  // create_symlink throws if the name is taken, and the settings file was already written, so it
  // must go first.
  fs::remove(dir + "/pellanor.INI");
  fs::create_symlink("/proc/self/mem", dir + "/pellanor.INI");
}

// Files of the cases about values a format cannot hold.
constexpr char kCenturyFile[] =
    "D0VHLC\r\n12/31/99,1,2,1,1.5\r\n01/03/00,1,2,1,1.5\r\n03/15/1993,5,6,5,5.5\r\n";
// Its sequence line asks for the Serialized date format, which the cases show cannot hold dates
// past 1999.
constexpr char kSerialFile[] = "D9VHLC\r\n34759,1,2,1,1.5\r\n";
// Has the signature of Case::prepare, so cases pass it directly. Binary mode keeps the "\r\n"
// endings exactly as written.
void WriteValueFiles(const std::string& dir) {
  std::ofstream(dir + "/century.csv", std::ios::binary) << kCenturyFile;
  std::ofstream(dir + "/serial.csv", std::ios::binary) << kSerialFile;
  // The 300-digit volume makes the converted record 8 + 1 + 300 + 1 + 2 = 312 characters (date,
  // comma, volume, comma, close), the number the convert case expects.
  std::ofstream(dir + "/long.txt", std::ios::binary)
      << "DATE  VOLUME  CLOSE\n03/01/95  " << std::string(300, '1') << "  45\n";
}

// good.csv, and good.csv after a 1:2 split of its first day.
constexpr char kGoodCsv[] =
    "2\r\nD0VOHLCI\r\n03/01/95,1200,44.5,45.5,44.25,45,10\r\n03/03/95,900,45,45.75,45,45.5,12\r\n";
// The first day's volume and open interest double (1200 to 2400, 10 to 20) and its prices halve
// (44.5 to 22.250, 45 to 22.500); the second day is outside the range and unchanged.
constexpr char kGoodSplit[] =
    "2\r\nD0VOHLCI\r\n03/01/95,2400,22.250,22.750,22.125,22.500,20\r\n"
    "03/03/95,900,45,45.75,45,45.5,12\r\n";
// Shared by the prepare steps that need one journal entry on record. The range ends at 950302, a
// day with no record, so only 03/01/95 is adjusted. The '@' parts are replaced by the list form of
// Replace below.
const std::vector<std::string> kSplitOneDay{"adjust", "@/good.csv", "--from",  "950301",
                                            "--to",   "950302",     "--split", "1:2"};
// List form of Replace, used where a whole argument list is run from a prepare step.
std::vector<std::string> Replace(const std::vector<std::string>& texts, const std::string& dir) {
  std::vector<std::string> replaced;
  for (const std::string& text : texts) replaced.push_back(Replace(text, dir));
  return replaced;
}

// Built once, on first call, as a function-local static; the test instantiation below is what
// calls it. Every '@' in these cases is replaced only when a case runs, since the folder is not
// known before then.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // ---- verify ----
      {"verify passes a good file",
       {"verify", "@/good.csv"},
       0,
       {"Data verification procedure complete."},
       {},
       {Unchanged("good.csv")}},
      {"verify names the file line of the failing record",
       {"verify", "@/good.csv", "@/bad.csv"},
       1,
       {"@/bad.csv:8: Date is equal to, or before, the date in the previous data record!\n"},
       {},
       {Unchanged("bad.csv")}},
      {"verify of a missing file",
       {"verify", "@/missing.csv"},
       3,
       {},
       {"Can't open the file '@/missing.csv'"}},
      {"verify of a folder", {"verify", "@"}, 3, {}, {"Can't open the file '@': Is a directory"}},
      // A device or a pipe would fill the memory or wait for ever.
      {"verify of a device",
       {"verify", "/dev/zero"},
       3,
       {},
       {"Can't open the file '/dev/zero': it is not a regular file"}},
      {"verify of a named pipe",
       {"verify", "@/pipe"},
       3,
       {},
       {"Can't open the file '@/pipe': it is not a regular file"},
       {},
       [](const std::string& dir) { ::mkfifo((dir + "/pipe").c_str(), 0600); }},

      // ---- convert ----
      {"convert writes the heading's sequence then the records",
       {"convert", "@/report.txt", "-o", "@/acme.csv"},
       0,
       {"2 records"},
       {},
       {{"acme.csv", "WVHLC\r\n03/01/95,1200,45 1/2,44 1/4,45\r\n03/08/95,950,46,45 1/8,45.5\r\n"},
        Unchanged("report.txt")}},
      {"convert of a report without a heading",
       {"convert", "@/no-heading.txt", "-o", "@/x.csv"},
       1,
       {},
       {"no heading line"},
       {}},
      {"convert into a folder that is not there",
       {"convert", "@/report.txt", "-o", "@/no/such/acme.csv"},
       3,
       {},
       {"Can't create the file '@/no/such/acme.csv'"},
       {Unchanged("report.txt")}},

      // ---- merge ----
      {"merge rewrites FILE in its own sequence, keeping open and open interest",
       {"merge", "@/good.csv", "@/other.csv"},
       0,
       {"3 records"},
       {},
       {{"good.csv",
         "3\r\nD0VOHLCI\r\n03/01/95,1200,44.5,45.5,44.25,45,10\r\n03/02/95,1000,0,46,45,45.75,0\r\n"
         "03/03/95,900,45,45.75,45,45.5,12\r\n"},
        Unchanged("other.csv")}},
      {"merge into an output that cannot be written leaves FILE whole",
       {"merge", "@/good.csv", "@/other.csv", "-o", "@/no/such/out.csv"},
       3,
       {},
       {"Can't create the file '@/no/such/out.csv'"},
       {Unchanged("good.csv")}},
      {"merge of a missing OTHER",
       {"merge", "@/good.csv", "@/missing.csv"},
       3,
       {},
       {"Can't open the file '@/missing.csv'"},
       {Unchanged("good.csv")}},

      // ---- resequence ----
      {"resequence applies a new sequence to -o",
       {"resequence", "@/good.csv", "d3vhlc", "-o", "@/out.csv"},
       0,
       {"2 records"},
       {},
       {{"out.csv", "2\r\nD3VHLC\r\n950301,1200,45.5,44.25,45\r\n950303,900,45.75,45,45.5\r\n"},
        Unchanged("good.csv")}},
      {"resequence of a read-only file in place leaves it whole",
       {"resequence", "@/good.csv", "D3VHLC"},
       3,
       {},
       {"Can't create the file '@/good.csv'"},
       {Unchanged("good.csv")},
       [](const std::string& dir) { fs::permissions(dir + "/good.csv", fs::perms::owner_read); }},

      {"resequence refuses a date the new format cannot hold and writes nothing",
       {"resequence", "@/century.csv", "D9VHLC", "-o", "@/out.csv"},
       1,
       {},
       {"pellanor-data: @/century.csv: Record 2: The date '01/03/00' (3 January 2000) cannot be "
        "written in the Serialized date format, which holds only 1 March 1900 to 31 December "
        "1999. The mm/dd/yy, yy/mm/dd and dd/mm/yy date formats hold it with its year in full.\n"},
       {{"century.csv", kCenturyFile}, {"out.csv", ""}},
       WriteValueFiles},
      {"resequence writes a year in full as two digits where a layout has no separators",
       {"resequence", "@/century.csv", "D1VHLC", "-o", "@/out.csv"},
       0,
       {"3 records"},
       {},
       {{"out.csv", "D1VHLC\r\n123199,1,2,1,1.5\r\n010300,1,2,1,1.5\r\n031593,5,6,5,5.5\r\n"}},
       WriteValueFiles},
      {"resequence refuses a sequence that names no field",
       {"resequence", "@/good.csv", " 12"},
       2,
       {},
       {"The data sequence ' 12' names no field, so applying it would empty every record."},
       {Unchanged("good.csv")}},

      // ---- adjust ----
      {"adjust a 1:2 split of one day",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950302", "--split", "1:2"},
       0,
       {"1 of 2 records adjusted by 2.000000"},
       {},
       {{"good.csv",
         "2\r\nD0VOHLCI\r\n03/01/95,2400,22.250,22.750,22.125,22.500,20\r\n"
         "03/03/95,900,45,45.75,45,45.5,12\r\n"}}},
      {"adjust for a distribution into -o",
       {"adjust", "@/good.csv", "--from", "950303", "--to", "950303", "--distribution", "50:5",
        "-o", "@/out.csv"},
       0,
       {"1 of 2 records adjusted by 1.111111"},
       {},
       {{"out.csv",
         "2\r\nD0VOHLCI\r\n03/01/95,1200,44.5,45.5,44.25,45,10\r\n"
         "03/03/95,1000,40.500,41.175,40.500,40.950,13\r\n"},
        Unchanged("good.csv")}},
      {"adjust refuses an end before the start",
       {"adjust", "@/good.csv", "--from", "950303", "--to", "950301", "--factor", "2"},
       2,
       {},
       {"Date Entry Error: End date is invalid and must follow the starting date!"},
       {Unchanged("good.csv")}},
      {"adjust refuses a factor of zero",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--factor", "0"},
       2,
       {},
       {"Adjustment Factor Error: The adjustment factor must be greater than zero!"},
       {Unchanged("good.csv")}},

      {"adjust refuses a factor that makes a price infinite",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--factor", "1e-320"},
       1,
       {},
       {"pellanor-data: @/good.csv: Record 1: Adjusting by the factor 1e-320 would turn the Open "
        "44.5 into a number too large to write.\n"},
       {Unchanged("good.csv")}},
      {"adjust refuses a factor that makes a volume longer than its field",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--factor", "1e300"},
       1,
       {},
       {"Record 1: Adjusting by the factor 1e+300 would turn the Volume 1200 into 1.2e+303, longer "
        "than the 11 characters a field holds.\n"},
       {Unchanged("good.csv")}},
      {"adjust with a split whose factor has a long text",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--split",
        "0.000000000000000000000000001:1000000000000000000000000000000"},
       1,
       {},
       {"Adjusting by the factor 1e+57 would turn the Volume 1200 into 1.2e+60"},
       {Unchanged("good.csv")}},

      // ---- the adjustment journal ----
      {"adjust --undo gives back the file's bytes and drops its journal",
       {"adjust", "@/good.csv", "--undo"},
       0,
       {"took back the split 1:2 over 03/01/95 to 03/01/95 (factor 2)"},
       {},
       {Unchanged("good.csv"), {"good.csv.adj", ""}},
       [](const std::string& dir) { RunTool(Replace(kSplitOneDay, dir), dir); }},
      {"the same adjustment twice is refused",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950301", "--factor", "2"},
       1,
       {},
       {"pellanor-data: @/good.csv: this adjustment was made already (split 1:2 over 03/01/95 to "
        "03/01/95 (factor 2)",
        "Give --again to make it once more."},
       {{"good.csv", kGoodSplit}},
       [](const std::string& dir) { RunTool(Replace(kSplitOneDay, dir), dir); }},
      {"--again makes it once more",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950302", "--split", "1:2", "--again"},
       0,
       {"1 of 2 records adjusted by 2.000000"},
       {},
       {{"good.csv",
         "2\r\nD0VOHLCI\r\n03/01/95,4800,11.125,11.375,11.062,11.250,40\r\n"
         "03/03/95,900,45,45.75,45,45.5,12\r\n"}},
       [](const std::string& dir) { RunTool(Replace(kSplitOneDay, dir), dir); }},
      {"adjust --list prints one line an entry",
       {"adjust", "@/good.csv", "--list"},
       0,
       {"  03/01/95 to 03/01/95  split 1:2  factor 2  standing\n"},
       {},
       {{"good.csv", kGoodSplit}},
       [](const std::string& dir) { RunTool(Replace(kSplitOneDay, dir), dir); }},
      {"adjust --undo with nothing on record",
       {"adjust", "@/good.csv", "--undo"},
       1,
       {},
       {"@/good.csv: nothing to take back"},
       {Unchanged("good.csv")}},
      {"adjust --undo of a file changed after its adjustment",
       {"adjust", "@/good.csv", "--undo"},
       1,
       {},
       {"@/good.csv was changed after the adjustment of ", "it cannot be taken back exactly"},
       {{"good.csv", std::string(kGoodSplit) + "03/06/95,800,45,46,45,46,12\r\n"}},
       [](const std::string& dir) {
         // The split runs first so the journal holds an entry; the append after it makes the file
         // differ from what the journal recorded.
         RunTool(Replace(kSplitOneDay, dir), dir);
         // The case expects exactly kGoodSplit plus this record, so the refused undo must leave
         // both the split and the appended line in place.
         std::ofstream(dir + "/good.csv", std::ios::binary | std::ios::app)
             << "03/06/95,800,45,46,45,46,12\r\n";
       }},
      {"adjust -o keeps the journal beside OUT, which --undo reads",
       {"adjust", "@/out.csv", "--undo"},
       0,
       {"took back the dividend 50:5"},
       {},
       {{"out.csv", kGoodCsv}, Unchanged("good.csv")},
       [](const std::string& dir) {
         // Here the adjustment writes to out.csv, not good.csv, so the journal sits beside
         // out.csv. The case's undo must then return out.csv to kGoodCsv, the bytes before the
         // distribution.
         RunTool({"adjust", dir + "/good.csv", "--from", "950303", "--to", "950303",
                  "--distribution", "50:5", "-o", dir + "/out.csv"},
                 dir);
       }},
      {"adjust --list with a range",
       {"adjust", "@/good.csv", "--list", "--from", "950301"},
       2,
       {},
       {"--from excludes --list"},
       {Unchanged("good.csv")}},
      {"adjust without a factor",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950302"},
       2,
       {},
       {"adjust needs --from, --to and one of --factor, --split and --distribution"},
       {Unchanged("good.csv")}},

      // ---- values a format cannot hold: merge and convert ----
      {"merge refuses a date FILE's format cannot hold, naming OTHER's line",
       {"merge", "@/serial.csv", "@/century.csv"},
       1,
       {},
       {"pellanor-data: @/century.csv, line 3: The date '01/03/00' (3 January 2000) cannot be "
        "written in the Serialized date format"},
       {{"serial.csv", kSerialFile}, {"century.csv", kCenturyFile}},
       WriteValueFiles},
      {"convert refuses a record longer than a line and writes nothing",
       {"convert", "@/long.txt", "-o", "@/long.csv"},
       1,
       {},
       {"pellanor-data: @/long.txt: Line 2 of the report makes a record of 312 characters, more "
        "than the 253 a line of a price file holds.\n"},
       {{"long.csv", ""}},
       WriteValueFiles},

      // ---- generate ----
      {"generate stops at a token it does not know",
       {"generate", "@/bad-token.tpl", "-o", "@/BAD.SCR", "--settings", "@/pellanor.INI"},
       1,
       {},
       {"Script Error: Unrecognized Token [F]"},
       {}},
      {"generate from a missing template",
       {"generate", "@/none.tpl", "-o", "@/X.SCR", "--settings", "@/pellanor.INI"},
       3,
       {},
       {"File Error: Unable to open template file @/none.tpl!"},
       {}},
      {"generate with a missing settings file",
       {"generate", "@/daily.tpl", "-o", "@/X.SCR", "--settings", "@/none.INI"},
       3,
       {},
       {"Can't open the file '@/none.INI'"},
       {}},

      // ---- daily ----
      {"daily appends each quote in its file's sequence with --yes",
       {"daily", "@/basicquotes.cap", "--date", "930316", "--settings", "@/pellanor.INI", "--yes"},
       0,
       // What went well is reported on stdout: stderr is for what needs a look.
       {"IBM @/ibm.csv: appended 03/16/93,1234500,45.5,44.75,45\n",
        "DEC @/dec.csv: appended 930316,12000,0,38.5,37.25,38\n",
        "Retrieval and processing complete."},
       {},
       {{"ibm.csv", "D0VHLC\r\n03/12/93,1000,45,44,44.5\r\n\r\n03/16/93,1234500,45.5,44.75,45"},
        {"dec.csv", "D3VOHLC\r\n930312,500,37,38,37,37.5\r\n\r\n930316,12000,0,38.5,37.25,38"}},
       {},
       {"complete", "--yes"}},
      {"a second daily of the same capture changes nothing",
       {"daily", "@/basicquotes.cap", "--date", "930316", "--yes"},
       1,
       {"IBM @/ibm.csv: skipped, already has 03/16/93\n",
        "DEC @/dec.csv: skipped, already has 930316\n"},
       {},
       {{"ibm.csv", "D0VHLC\r\n03/12/93,1000,45,44,44.5\r\n\r\n03/16/93,1234500,45.5,44.75,45"},
        {"dec.csv", "D3VOHLC\r\n930312,500,37,38,37,37.5\r\n\r\n930316,12000,0,38.5,37.25,38"}},
       [](const std::string& dir) {
         // The first run's status is checked on its own, so a failure there shows up apart from
         // the second run's expected status of 1.
         EXPECT_EQ(
             RunTool({"daily", dir + "/basicquotes.cap", "--date", "930316", "--yes"}, dir).status,
             0);
       }},
      {"daily without a terminal and without --yes answers no",
       {"daily", "@/basicquotes.cap", "--date", "930316"},
       0,
       {"IBM @/ibm.csv: skipped, declined\n", "DEC @/dec.csv: skipped, declined\n"},
       {"no terminal to ask, use --yes"},
       {Unchanged("ibm.csv"), Unchanged("dec.csv")}},
      {"daily with a price file that is not there",
       {"daily", "@/basicquotes.cap", "--date", "930316", "--yes"},
       3,
       {"IBM @/ibm.csv: skipped, the price file could not be opened or read (it is as it was)\n",
        "DEC @/dec.csv: appended"},
       {"Can't open the file '@/ibm.csv'"},
       {},
       [](const std::string& dir) { fs::remove(dir + "/ibm.csv"); }},
      {"daily refuses a date the operative date dialog refuses",
       {"daily", "@/basicquotes.cap", "--date", "931345"},
       2,
       {},
       {"Operative date is not a valid date!"},
       {Unchanged("ibm.csv")}},
      {"daily of a missing capture",
       {"daily", "@/none.cap", "--date", "930316"},
       3,
       {},
       {"Can't open the file '@/none.cap'"},
       {Unchanged("ibm.csv")}},

      // ---- a settings file that is there but cannot be read ----
      // Its reads would give defaults: no symbols, no method. A link to the
      // tool's own memory file gives a real read error (EIO) for any user.
      {"generate with a settings file that cannot be read",
       {"generate", "@/daily.tpl", "-o", "@/X.SCR", "--settings", "@/pellanor.INI"},
       3,
       {},
       {"Can't open the file '@/pellanor.INI'", std::strerror(EIO)},
       {},
       MakeSettingsUnreadable},
      {"daily with a settings file that cannot be read",
       {"daily", "@/basicquotes.cap", "--date", "930316", "--settings", "@/pellanor.INI", "--yes"},
       3,
       {},
       {"Can't open the file '@/pellanor.INI'", std::strerror(EIO)},
       {Unchanged("ibm.csv"), Unchanged("dec.csv")},
       MakeSettingsUnreadable,
       {"No symbols"}},
      {"history with a settings file that cannot be read",
       {"history", "@/mqint.cap"},
       3,
       {},
       {"Can't open the file '@/pellanor.INI'", std::strerror(EIO)},
       {Unchanged("xyz.csv")},
       MakeSettingsUnreadable,
       {"No symbols"}},

      // ---- history (default settings: $PELLANOR_HOME/pellanor.INI) ----
      {"history merges the listed symbols and tells of the split on stderr",
       {"history", "@/mqint.cap"},
       0,
       {"XYZ @/xyz.csv: merged 1 quotes\n",
        "NOTLISTED: skipped, not in the historical symbol list\n"},
       {"A split/div adjustment for 'XYZ' has occurred in the data."},
       {{"xyz.csv",
         "D0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/15/93,12000,0,45.5,44.250,45.000,0\r\n"}}},

      {"a second history of the same capture merges nothing",
       {"history", "@/mqint.cap"},
       0,
       {"XYZ @/xyz.csv: merged 0 quotes, skipped 1 already in the file\n"},
       {},
       {{"xyz.csv",
         "D0VOHLCI\r\n03/12/93,100,44,46,43,45,7\r\n03/15/93,12000,0,45.5,44.250,45.000,0\r\n"}},
       [](const std::string& dir) {
         // As with daily, the first merge must succeed for "merged 0 quotes" in the second run to
         // mean anything.
         EXPECT_EQ(RunTool({"history", dir + "/mqint.cap"}, dir).status, 0);
       }},

      // ---- hostile files and captures: refused, named, and left as they were ----
      {"history refuses a link to a file that is no price file",
       {"history", "@/mqint.cap"},
       3,
       {"XYZ @/xyz.csv: skipped, the price file could not be opened or read (it is as it was)\n",
        "NOTLISTED: skipped, not in the historical symbol list\n"},
       {"Can't open the file '@/xyz.csv' The data sequence 'root:x:0:0:root:/root:/bin/bash' "
        "names no date field",
        "Retrieval and processing finished with errors"},
       {{"passwd", "root:x:0:0:root:/root:/bin/bash\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\n"}},
       [](const std::string& dir) {
         // The case checks this file afterwards, so a tool that wrote through the link would show
         // as a change here.
         std::ofstream(dir + "/passwd")
             << "root:x:0:0:root:/root:/bin/bash\nbin:x:2:2:bin:/bin:/usr/sbin/nologin\n";
         // The fixture copy has to go before a link can take its name.
         fs::remove(dir + "/xyz.csv");
         fs::create_symlink(dir + "/passwd", dir + "/xyz.csv");
       }},
      {"history refuses an export in CSV instead of rewriting its dates",
       {"history", "@/mqint.cap"},
       3,
       {"XYZ @/xyz.csv: skipped, the price file could not be opened or read (it is as it was)\n"},
       {"Can't open the file '@/xyz.csv' line 2: Date '1992-06-01' does not read as a date"},
       {{"xyz.csv", "Date,Open,High,Low,Close,Volume\n1992-06-01,44.5,45.5,44.25,45,1200\n"}},
       [](const std::string& dir) {
         // ofstream truncates by default, so the fixture's content is fully replaced by the CSV
         // export text.
         std::ofstream(dir + "/xyz.csv")
             << "Date,Open,High,Low,Close,Volume\n1992-06-01,44.5,45.5,44.25,45,1200\n";
       }},
      {"daily refuses a file in lower case and gives the next symbol its own quote",
       {"daily", "@/basicquotes.cap", "--date", "930316", "--yes"},
       3,
       {"IBM @/ibm.csv: skipped, the price file could not be opened or read (it is as it was)\n",
        "DEC @/dec.csv: appended 930316,12000,0,38.5,37.25,38\n"},
       {"Can't open the file '@/ibm.csv' The data sequence 'd0vhlc' names no date field"},
       {{"ibm.csv", "d0vhlc\r\n03/12/93,1000,45,44,44.5\r\n"}},
       [](const std::string& dir) {
         // Same records as a real file but with the sequence line in lower case, which the tool
         // reads as naming no date field.
         std::ofstream(dir + "/ibm.csv") << "d0vhlc\r\n03/12/93,1000,45,44,44.5\r\n";
       }},
      {"history refuses a high no field holds, naming the day, the field and the value",
       {"history", "@/hostile.cap"},
       1,
       {"XYZ @/xyz.csv: skipped, the quote of 930316: the High '1e308' is not a number in a form "
        "the price files hold (the file is as it was)\n"},
       {"@/xyz.csv: the quote of 930316: the High '1e308'",
        "Retrieval and processing finished with errors"},
       {Unchanged("xyz.csv")},
       [](const std::string& dir) {
         // The 930316 record's High is 1e308, and the case expects the tool to refuse it without
         // touching xyz.csv.
         std::ofstream(dir + "/hostile.cap")
             << ":XYZ\r\n930315 1 2 0 0\r\n930316 1200 1e308 1 0\r\n";
       }},
      {"daily refuses a NUL inside a volume and the next symbol goes on",
       {"daily", "@/hostile.cap", "--date", "930316", "--yes"},
       1,
       // ("^@", the NUL made visible, is left out: "@" stands for the folder here.)
       {"IBM @/ibm.csv: skipped, the Volume '1^",
        "00' holds a control byte (the file is as it was)\n",
        "DEC @/dec.csv: appended 930316,12000,0,38.5,37.25,38\n"},
       {"Retrieval and processing finished with errors"},
       {Unchanged("ibm.csv")},
       [](const std::string& dir) {
         // The explicit length of 111 bytes keeps the literal whole past its NUL; without it the
         // string would end at "\0". The literal is split right after "\0" so the two following
         // '0' characters stay characters instead of joining the escape as the octal "\000".
         std::ofstream(dir + "/hostile.cap", std::ios::binary) << std::string(
             "DATE\r\n930316\r\n-----\r\nINTL BUSINESS MACHINES     1\0"
             "00 45 44 45\r\n"
             "DIGITAL EQUIPMENT          12000 38.5 37.25 38\r\n",
             111);
       }},
      {"history shows a symbol's escape bytes, not what they would do",
       {"history", "@/hostile.cap"},
       0,
       {"^[[2J^[]0;x^G: skipped, not in the historical symbol list\n"},
       {"the factor '2^[[31m'"},
       {Unchanged("xyz.csv")},
       [](const std::string& dir) {
         // Escape bytes sit in a symbol line and in a split line. The expected "^[" and "^G" are
         // their visible forms, and the test body also checks that no raw ESC byte reaches either
         // stream.
         std::ofstream(dir + "/hostile.cap") << ":\x1b[2J\x1b]0;x\x07\r\n930315 1 2 0 "
                                                "0\r\n:XYZ\r\nS2\x1b[31m\r\n930312 1 2 0 0\r\n";
       }},

      // ---- export, import, check ----
      {"export writes the file's fields as CSV on stdout",
       {"export", "@/good.csv"},
       0,
       {"Date,Open,High,Low,Close,Volume,OpenInterest\n1995-03-01,44.5,45.5,44.25,45,1200,10\n"
        "1995-03-03,45,45.75,45,45.5,900,12\n"},
       {},
       {Unchanged("good.csv")}},
      {"import writes a price file in date order, the missing row counted",
       {"import", "@/download.csv", "--sequence", "d3vohlc", "-o", "@/new.csv", "--adjusted"},
       0,
       {"2 records\n1 row left out for a missing value\n"},
       {},
       {{"new.csv", "D3VOHLC\r\n200102,1000,5,5.5,4.5,5\r\n200103,100,5,5.5,4.5,5.25\r\n"},
        Unchanged("download.csv")},
       {},
       {"import:"}},
      // The download has Date,Open,High,Low,Close,Adj Close,Volume.
      {"import without a sequence takes every column found and says which",
       {"import", "@/download.csv", "-o", "@/new.csv"},
       0,
       {"2 records\n1 row left out for a missing value\n"},
       {"import: sequence D0VOHLC from the columns Date, Open, High, Low, Close, Volume\n"},
       {{"new.csv", "D0VOHLC\r\n01/02/20,1000,10,11,9,10\r\n01/03/20,100,10,11,9,10.5\r\n"}}},
      {"import in a sequence that drops a column says so and goes on",
       {"import", "@/download.csv", "--sequence", "D0VHLC", "-o", "@/new.csv"},
       0,
       {"3 records\n"},
       {"import: the sequence D0VHLC drops the column Open\n"},
       {{"new.csv",
         "D0VHLC\r\n01/02/20,1000,11,9,10\r\n01/03/20,100,11,9,10.5\r\n"
         "01/06/20,100,11,9,10\r\n"}}},
      {"import in a sequence that drops several columns names them all",
       {"import", "@/download.csv", "--sequence", "d0c", "-o", "@/new.csv"},
       0,
       {"3 records\n"},
       {"import: the sequence D0C drops the columns Open, High, Low, Volume\n"}},
      {"import refuses a row by its line and writes nothing",
       {"import", "@/report.txt", "--sequence", "D0C", "-o", "@/good.csv"},
       1,
       {},
       {"@/report.txt, line 1: the header has no column for Date, Close", "Nothing was written."},
       {Unchanged("good.csv")}},
      {"check lists each finding by its line",
       {"check", "@/good.csv", "@/bad.csv", "--gap", "0"},
       1,
       {"@/good.csv:4: gap of 1 weekday since 1995-03-01 (line 3)\n",
        "@/bad.csv:8: duplicate date 1995-03-02 (also line 7)\n"},
       {}},
      {"check of a clean file", {"check", "@/good.csv"}, 0, {}, {}, {Unchanged("good.csv")}},
      {"check reads the adjustment journal",
       {"check", "@/good.csv"},
       1,
       {"@/good.csv:3: adjusted on 03/01/95 (split 1:2 over 03/01/95 to 03/01/95, made ",
        "but the prices show no jump there \u2014 a wrong date?\n",
        "@/good.csv:4: Close moves +102% from 22.5 (line 3) to 45.5: a missed split?\n"},
       {},
       {{"good.csv", kGoodSplit}},
       [](const std::string& dir) { RunTool(Replace(kSplitOneDay, dir), dir); }},

      // ---- status ----
      // The fixtures' last days are in 1993: far behind whatever the clock says.
      {"status tells each file of the daily list with its latest day",
       {"status"},
       1,
       {"SYMBOL  FILE ", "  LAST        BEHIND\n", "IBM     @/ibm.csv  1993-03-12  ",
        "DEC     @/dec.csv  1993-03-12  "},
       {},
       {Unchanged("ibm.csv"), Unchanged("dec.csv")}},
      {"status --history tells the historical list",
       {"status", "--history", "--settings", "@/pellanor.INI"},
       1,
       {"XYZ     @/xyz.csv  1993-03-12  "},
       {},
       {Unchanged("xyz.csv")}},
      // The list's only file has no day: nothing is behind, and still 1.
      {"status of a file without a day tells why",
       {"status", "--history"},
       1,
       {"XYZ     @/xyz.csv  -           -       no day: the file is empty\n"},
       {},
       {},
       [](const std::string& dir) { std::ofstream(dir + "/xyz.csv", std::ios::trunc); }},
      {"status of an empty list",
       {"status", "--history"},
       1,
       {},
       {"the list [History Symbols] of @/pellanor.INI holds no symbols"},
       {},
       [](const std::string& dir) {
         // Leaves the section header with no Symbol lines, so the historical list is empty.
         std::ofstream(dir + "/pellanor.INI", std::ios::trunc) << "[History Symbols]\n";
       }},
      {"status of a price file that cannot be opened is a file error",
       {"status"},
       3,
       {"DEC     @/dec.csv  -           -       cannot be read: No such file or directory\n",
        "IBM     @/ibm.csv  1993-03-12  "},
       {},
       {},
       [](const std::string& dir) { fs::remove(dir + "/dec.csv"); }},
      {"status without its settings file",
       {"status", "--settings", "@/none.INI"},
       3,
       {},
       {"Can't open the file '@/none.INI'"}},
      {"status with a settings file that cannot be read",
       {"status"},
       3,
       {},
       {"@/pellanor.INI"},
       {},
       MakeSettingsUnreadable},
      {"status with a cut-off time that does not read",
       {"status"},
       3,
       {},
       {"The cut-off time '6pm' (WebCutOff in [DailyAccess]) does not read as HH:MM."},
       {},
       [](const std::string& dir) {
         // Adds WebCutOff=6pm to the settings the test body wrote, right inside [DailyAccess].
         const std::string path = dir + "/pellanor.INI";
         std::string text = Read(path);
         // 14 is the length of "[DailyAccess]\n", so the new line goes straight after the header
         // and lands in that section.
         text.insert(text.find("[DailyAccess]\n") + 14, "WebCutOff=6pm\n");
         // Truncating rewrites the file whole with the inserted line.
         std::ofstream(path, std::ios::trunc) << text;
       }},

      // ---- usage ----
      {"no subcommand", {}, 2, {}, {"A subcommand is required"}},
      {"an unknown subcommand", {"frobnicate"}, 2, {}, {}},
      {"verify without a file", {"verify"}, 2, {}, {"FILE is required"}},
      {"merge without OTHER", {"merge", "@/good.csv"}, 2, {}, {}, {Unchanged("good.csv")}},
      {"adjust with two factors",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--factor", "2", "--split",
        "1:2"},
       2,
       {},
       {},
       {Unchanged("good.csv")}},
      {"adjust with a split that is not BEFORE:AFTER",
       {"adjust", "@/good.csv", "--from", "950301", "--to", "950303", "--split", "2"},
       2,
       {},
       {"--split takes BEFORE:AFTER"},
       {Unchanged("good.csv")}},
      {"an unknown option", {"verify", "--fast", "@/good.csv"}, 2, {}, {}},
      {"help of a subcommand", {"merge", "--help"}, 0, {"Usage:", "OTHER", "--output"}, {}},
  };
  // A reference to the static, so ValuesIn reads the same vector on each call.
  return cases;
}

// Each case of Cases() becomes one instance of the test below.
class PellanorDataTest : public ::testing::TestWithParam<Case> {};

// Runs one case in its own folder: fixtures and settings in, prepare, the tool, then every check.
// Checks use EXPECT, so one run reports all its mismatches together.
TEST_P(PellanorDataTest, RunsAsDocumented) {
  const Case& c = GetParam();
  // A fresh folder for each case, so no run sees files or journals left by another.
  test::TempDir dir;
  const std::string home = dir.path().string();
  // copy_file would throw on an existing name; the folder is new, so every fixture goes in.
  for (const auto& entry : fs::directory_iterator(PELLANOR_CLI_FIXTURES)) {
    fs::copy_file(entry.path(), dir.path() / entry.path().filename());
  }
  // Written after the copies, so it replaces any fixture file of that name. The tool reads it by
  // default through PELLANOR_HOME.
  std::ofstream(dir.File("pellanor.INI")) << Replace(kSettings, home);
  // The empty std::function is skipped; calling it would throw std::bad_function_call.
  if (c.prepare) c.prepare(home);

  std::vector<std::string> arguments;
  // Each argument gets its '@' replaced, so the tool is given real paths in the case's folder.
  for (const std::string& a : c.arguments) arguments.push_back(Replace(a, home));
  const ToolRun run = RunTool(arguments, home);

  // Both streams are printed on a status mismatch, since the status alone rarely shows why.
  EXPECT_EQ(run.status, c.status) << "stdout:\n" << run.out << "stderr:\n" << run.err;
  for (const std::string& text : c.out) {
    EXPECT_NE(run.out.find(Replace(text, home)), std::string::npos)
        << "stdout lacks: " << Replace(text, home) << "\nstdout:\n"
        << run.out;
  }
  for (const std::string& text : c.err) {
    EXPECT_NE(run.err.find(Replace(text, home)), std::string::npos)
        << "stderr lacks: " << Replace(text, home) << "\nstderr:\n"
        << run.err;
  }
  // Nothing from a file or a capture reaches the terminal as an escape
  // sequence it would obey.
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
  // An ESC byte is the start of every terminal escape sequence, so its absence from both streams
  // covers them all.
  EXPECT_EQ(run.err.find('\x1b'), std::string::npos) << run.err;
  // Used where an earlier error must not be followed by a second, misleading one, such as "No
  // symbols" after the settings failed to read.
  for (const std::string& text : c.err_lacks) {
    EXPECT_EQ(run.err.find(Replace(text, home)), std::string::npos)
        << "stderr holds: " << Replace(text, home) << "\nstderr:\n"
        << run.err;
  }
  // A file expected as "" passes whether it is empty or was never made, since Read gives "" for
  // both.
  for (const FileCheck& file : c.files) {
    const std::string expected =
        file.unchanged ? Read(std::string(PELLANOR_CLI_FIXTURES) + "/" + file.name) : file.bytes;
    EXPECT_EQ(Read(dir.File(file.name)), expected) << file.name;
  }
  // No temporary file of a rewrite (".NAME.XXXXXX") is left beside a file.
  for (const auto& entry : fs::directory_iterator(dir.path())) {
    // Any name beginning with '.' other than the two capture files fails the case, which catches a
    // rewrite's temporary file left behind.
    const std::string name = entry.path().filename().string();
    if (name == ".stdout" || name == ".stderr") continue;
    EXPECT_FALSE(name.starts_with(".")) << name;
  }
}

// Test names may hold only letters, digits and '_', so each other byte becomes '_': "verify of a
// folder" gives "verify_of_a_folder". The cast to unsigned char keeps isalnum defined for bytes
// above 127.
std::string CaseName(const ::testing::TestParamInfo<Case>& info) {
  std::string name;
  for (char c : info.param.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// Registers one test per entry of Cases(), named by CaseName.
INSTANTIATE_TEST_SUITE_P(Cases, PellanorDataTest, ::testing::ValuesIn(Cases()), CaseName);

// Twenty years of an index's daily download imported without a sequence:
// every column taken, every value written as the download has it, and the
// file passes verify.
TEST(PellanorDataImportTest, TwentyYearsOfAnIndexComeInWhole) {
  // Unlike the cases, this folder gets no fixtures and no settings file, only the download written
  // next.
  test::TempDir dir;
  // `text` is the download's bytes and `rows` its fields, one vector per data row, read below.
  const test::IndexDownload download = test::MakeIndexDownload();
  std::ofstream(dir.File("index.csv"), std::ios::binary) << download.text;
  ToolRun run =
      RunTool({"import", dir.File("index.csv"), "-o", dir.File("index.prc")}, dir.path().string());
  // ASSERT stops the test here, since the checks below mean nothing when the import failed.
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "import: sequence D0VOHLC from the columns Date, Open, High, Low, Close, Volume\n");
  EXPECT_EQ(run.out, std::to_string(download.rows.size()) + " records\n");
  std::string expected = "D0VOHLC\r\n";
  // Each row's ISO date becomes mm/dd/yy: for "2001-01-02", substr(5,2) is "01", substr(8,2) is
  // "02" and substr(2,2) is "01", giving "01/02/01". Then come Volume (row[6]) and Open, High, Low
  // and Close (rows 1 to 4) in D0VOHLC order; row[5] is not written.
  for (const auto& row : download.rows) {
    expected += row[0].substr(5, 2) + "/" + row[0].substr(8, 2) + "/" + row[0].substr(2, 2) + "," +
                row[6] + "," + row[1] + "," + row[2] + "," + row[3] + "," + row[4] + "\r\n";
  }
  // EXPECT_TRUE on the comparison makes a failure print only the expression, not two texts twenty
  // years long.
  EXPECT_TRUE(Read(dir.File("index.prc")) == expected);
  // verify run on the import's output checks that the tool accepts what it wrote.
  run = RunTool({"verify", dir.File("index.prc")}, dir.path().string());
  EXPECT_EQ(run.status, 0) << run.out << run.err;
}

// The generated script holds the password, so it is the owner's alone, and
// its block repeated the symbol line for each symbol of the daily list.
TEST(PellanorDataGenerateTest, ScriptIsCompleteAndPrivate) {
  // Only the template is copied in; the settings come from kSettings, and --settings is not given,
  // so the default under PELLANOR_HOME is used.
  test::TempDir dir;
  const std::string home = dir.path().string();
  fs::copy_file(std::string(PELLANOR_CLI_FIXTURES) + "/daily.tpl", dir.File("daily.tpl"));
  std::ofstream(dir.File("pellanor.INI")) << Replace(kSettings, home);
  const ToolRun run =
      RunTool({"generate", dir.File("daily.tpl"), "-o", dir.File("DAILY.SCR")}, home);
  ASSERT_EQ(run.status, 0) << run.err;
  const std::string script = Read(dir.File("DAILY.SCR"));
  // The phone number of [DailyAccess] appears after "ATDT", and both daily symbols appear
  // somewhere in the script.
  EXPECT_NE(script.find("ATDT 555-1212"), std::string::npos) << script;
  EXPECT_NE(script.find("IBM"), std::string::npos) << script;
  EXPECT_NE(script.find("DEC"), std::string::npos) << script;
  // The mask drops the type and special bits, so the mode must be exactly owner read and write
  // (0600), with nothing for group or others.
  EXPECT_EQ(fs::status(dir.File("DAILY.SCR")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

// Files of more than a megabyte are mapped rather than read; merging one
// in place must still rewrite it (the mapping holds no lock), in order,
// whether the two are in order already or have to be sorted.
TEST(PellanorDataMergeTest, LargeFilesMergeInPlace) {
  // Both orders run in fresh folders; SCOPED_TRACE marks which one a failure came from.
  for (const bool in_order : {true, false}) {
    SCOPED_TRACE(in_order ? "in order" : "sorted");
    test::TempDir dir;
    std::string big = "D3VHLC\r\n";
    std::string other = "D3VHLC\r\n";
    // A single 991231 record ahead of the 1970 records leaves OTHER out of order, so the merge
    // must sort.
    if (!in_order) other += "991231,9999999,7,7,7\r\n";
    // The expected file holds every record of both files in date order.
    std::string expected = "D3VHLC\r\n";
    // Four records a day from 1970 into 2039, alternately in each file;
    // those of one day go by their text, which the zeros keep in order.
    for (int i = 0; i < 100000; ++i) {
      // Four records a day, thirty-day months and 360-day years keep every date valid: day 10799
      // is 991230, and day 10800 (i = 43200) is 000101. The extra 991231 falls between them, so
      // year 99 must sort before year 00. The last i, 99999, is day 24999, in year 39. "%07d" pads
      // i, so a day's four records sort by their text in i order.
      const int day = i / 4;
      char record[48];
      std::snprintf(record, sizeof record, "%02d%02d%02d,%07d,2,1,1.5\r\n", (70 + day / 360) % 100,
                    day / 30 % 12 + 1, day % 30 + 1, i);
      // Added to `expected` just before i reaches the first 000101 record, since that is where it
      // belongs once sorted.
      if (!in_order && i == 4 * 360 * 30) expected += "991231,9999999,7,7,7\r\n";  // at 000101
      (i % 2 == 0 ? big : other) += record;
      expected += record;
    }
    std::ofstream(dir.File("big.csv"), std::ios::binary) << big;
    std::ofstream(dir.File("other.csv"), std::ios::binary) << other;
    // 1 << 20 is 1048576 bytes; big.csv gets 50000 records of 24 bytes, over that, so the mapped
    // path is the one tested.
    ASSERT_GT(big.size(), std::size_t{1} << 20);
    const ToolRun run =
        RunTool({"merge", dir.File("big.csv"), dir.File("other.csv")}, dir.path().string());
    ASSERT_EQ(run.status, 0) << run.err;
    // The result must hold all records in order, whether or not sorting was needed.
    EXPECT_TRUE(Read(dir.File("big.csv")) == expected);
  }
}

// The user an installed tool is run as when the tests run as the superuser,
// who may write in every folder.
constexpr uid_t kNobody = 65534;
// An exit status the tool's own statuses 0 to 3 do not use, so the test can tell a failed setup in
// the child from the tool's answer and skip.
constexpr int kCannotBecomeNobody = 126;

// Runs `exe` as a user who may not write in its folder, with HOME set to
// `home` and neither PELLANOR_HOME nor XDG_CONFIG_HOME set; stdout and
// stderr are kept in `dir`.
ToolRun RunInstalled(const std::string& exe, const std::vector<std::string>& arguments,
                     const std::string& home, const std::string& dir) {
  // argv and envp are built before fork, so the child makes only system calls between fork and
  // execve.
  std::vector<std::string> argv_text{exe};
  argv_text.insert(argv_text.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  // HOME is set to the test's folder, and the inherited HOME, PELLANOR_HOME and XDG_CONFIG_HOME
  // are dropped, so the tool has only HOME to find its configuration folder from.
  std::vector<std::string> env_text{"HOME=" + home};
  for (char** e = environ; *e; ++e) {
    const std::string_view var(*e);
    if (var.starts_with("PELLANOR_HOME=") || var.starts_with("XDG_CONFIG_HOME=") ||
        var.starts_with("HOME=")) {
      continue;
    }
    env_text.emplace_back(var);
  }
  std::vector<char*> envp;
  for (std::string& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string out_path = dir + "/.stdout", err_path = dir + "/.stderr";
  // fork and execve are used instead of posix_spawn because the child must give up its privileges
  // between the two.
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // The descriptors are opened before privileges drop, so the capture files in the test's folder
    // can be made even by root.
    if (in < 0 || out < 0 || err < 0) ::_exit(kCannotBecomeNobody);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Only a root process changes user. setgroups and setgid come before setuid, because once the
    // uid is nobody the process may no longer change its groups.
    if (::geteuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(kCannotBecomeNobody);
    }
    ::execve(argv[0], argv.data(), envp.data());
    ::_exit(kCannotBecomeNobody);
  }
  ToolRun run;
  int status = 0;
  // A failed fork (pid < 0) also leaves the status at -1.
  if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
    run.status = WEXITSTATUS(status);
  }
  run.out = Read(out_path);
  run.err = Read(err_path);
  return run;
}

// status by the real clock: a file that holds today is behind by nothing
// whatever the time, and its line splits into the four fields a script
// reads.
TEST(PellanorDataStatusTest, AFileThatHoldsTodayIsCurrentAndAnOldOneIsBehind) {
  test::TempDir dir;
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char today[16], iso[16];
  // Today in the file's mm/dd/yyyy form and in the ISO form the status line is expected to print.
  std::strftime(today, sizeof today, "%m/%d/%Y", &local);
  std::strftime(iso, sizeof iso, "%Y-%m-%d", &local);
  // now.csv's last record is today, and old.csv's last day is 1993-03-12.
  std::ofstream(dir.File("now.csv"), std::ios::binary) << "D0VHLC\r\n03/12/93,1,2,1,1.5\r\n"
                                                       << today << ",1,2,1,1.5\r\n";
  std::ofstream(dir.File("old.csv"), std::ios::binary) << "D0VHLC\r\n03/12/93,1,2,1,1.5\r\n";
  const std::string settings = dir.File("p.INI");
  const std::string home = dir.path().string();
  // The list holds only now.csv at first, so the first run must report nothing behind and exit 0.
  std::ofstream(settings) << Replace("[Daily Symbols]\nSymbol1=NOW,Current,@/now.csv\n", home);

  ToolRun run = RunTool({"status", "--settings", settings}, home);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  const std::string now_file = dir.File("now.csv");
  // The heading pads "FILE" to the file column's width: for a path of 30 characters, "FILE" plus
  // 26 spaces.
  EXPECT_EQ(run.out, "SYMBOL  FILE" + std::string(now_file.size() - 4, ' ') +
                         "  LAST        BEHIND\n"
                         "NOW     " +
                         now_file + "  " + iso + "  0\n");
  EXPECT_EQ(run.err, "");

  // Adding old.csv to the list makes the second run exit 1, with that file behind.
  std::ofstream(settings, std::ios::app) << Replace("Symbol2=OLD,Behind,@/old.csv\n", home);
  run = RunTool({"status", "--settings", settings}, home);
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  std::istringstream lines(run.out);
  std::string heading, current, behind;
  std::getline(lines, heading);
  std::getline(lines, current);
  std::getline(lines, behind);
  std::istringstream fields(behind);
  std::string symbol, file, last;
  // -1 makes a line that fails to parse fail the check below instead of passing with a leftover
  // value.
  long weekdays = -1;
  // The line is split on whitespace into the four fields, as a script would read them.
  fields >> symbol >> file >> last >> weekdays;
  EXPECT_EQ(symbol, "OLD");
  EXPECT_EQ(file, dir.File("old.csv"));
  EXPECT_EQ(last, "1993-03-12");
  // Over thirty years of weekdays.
  EXPECT_GT(weekdays, 30 * 52 * 5) << behind;
}

// Installed where the user may not write it (root/usr/bin, the templates in
// root/usr/share/pellanor), the tool keeps the user's settings in
// ~/.config/pellanor, made on first use with the templates in it.
TEST(PellanorDataInstalledTest, UsesTheUsersConfigurationFolder) {
  test::TempDir root;
  // 0755 lets nobody reach the folders below while not writing them.
  fs::permissions(root.path(), fs::perms(0755));
  const fs::path bin = root.path() / "usr/bin", share = root.path() / "usr/share/pellanor",
                 home = root.path() / "home";
  fs::create_directories(bin);
  fs::create_directories(share);
  fs::create_directories(home);
  fs::permissions(root.path() / "usr", fs::perms(0755));
  fs::permissions(root.path() / "usr/share", fs::perms(0755));
  fs::permissions(share, fs::perms(0755));
  const std::string exe = (bin / "pellanor-data").string();
  fs::copy_file(PELLANOR_DATA, exe);
  fs::permissions(exe, fs::perms(0755));
  // bin becomes read-only only after the copy and its mode are done, so the installed tool's own
  // folder cannot be written by the user who runs it.
  fs::permissions(bin, fs::perms(0555));
  // Writable again at the end, so that any user can remove the test's folder.
  struct Restore {
    fs::path bin;
    // A local's destructor, so it runs on each way out of the test, the GTEST_SKIP returns
    // included.
    ~Restore() { fs::permissions(bin, fs::perms(0755)); }
  } restore{bin};
  // The templates hold only their own name, so the copies in the configuration folder can be
  // matched to them exactly.
  for (const char* name : {"DAILY.TPL", "HISTORY.TPL"}) {
    std::ofstream(share / name) << name << " as installed\n";
    fs::permissions(share / name, fs::perms(0644));
  }
  // Under root the home folder goes to nobody, the user the tool will run as; without that the
  // test cannot check what the tool makes there.
  if (::geteuid() == 0 && ::chown(home.c_str(), kNobody, kNobody) != 0) {
    GTEST_SKIP() << "cannot give the home folder to nobody";
  }
  // The folder the tool is expected to use, below the HOME given to RunInstalled.
  const fs::path config = home / ".config/pellanor";
  const std::string settings = (config / "pellanor.INI").string();

  // The help names the default and makes nothing.
  ToolRun run = RunInstalled(exe, {"daily", "--help"}, home.string(), root.path().string());
  // The child's status 126 means the capture files could not be opened, the user could not be
  // changed or execve failed, so the test is skipped.
  if (run.status == kCannotBecomeNobody) GTEST_SKIP() << "cannot run the tool as nobody";
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("default: " + settings), std::string::npos) << run.out;
  // --help must only print the default path; the configuration folder must not exist yet.
  EXPECT_FALSE(fs::exists(home / ".config"));

  // A command that needs the settings makes the folder, owner-only, with
  // the templates, and then says that the settings file is not there.
  run = RunInstalled(exe, {"daily", "none.cap", "--yes"}, home.string(), root.path().string());
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("Can't open the file '" + settings + "'"), std::string::npos) << run.err;
  // owner_all is 0700: the configuration folder is for the owner only.
  EXPECT_EQ(fs::status(config).permissions(), fs::perms::owner_all);
  EXPECT_EQ(Read((config / "DAILY.TPL").string()), "DAILY.TPL as installed\n");
  EXPECT_EQ(Read((config / "HISTORY.TPL").string()), "HISTORY.TPL as installed\n");

  // Without the share folder, a fetch tells why its template is missing.
  fs::remove(config / "DAILY.TPL");
  fs::remove_all(share);
  // The settings place the symbols' files under home, where nobody may write.
  std::string text = Replace(kSettings, home.string());
  // find('\n') + 1 is the start of the second line, so Type=1 lands right under the
  // "[DailyAccess]" header.
  text.insert(text.find('\n') + 1, "Type=1\n");  // the daily retrieval dials the service
  std::ofstream(settings) << text;
  // The settings file was written by root here, so it is handed to nobody for the tool to read it;
  // a failure is ignored and shows up in the checks below.
  if (::geteuid() == 0) static_cast<void>(::chown(settings.c_str(), kNobody, kNobody));
  run = RunInstalled(exe, {"fetch", "daily", "--yes"}, home.string(), root.path().string());
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(
      run.err.find("The template DAILY.TPL could not be copied into '" + config.string() + "/'"),
      std::string::npos)
      << run.err;
  // The error must also name the share folder's template path, the place the tool looked.
  EXPECT_NE(run.err.find((share / "DAILY.TPL").string()), std::string::npos) << run.err;
  EXPECT_FALSE(fs::exists(config / "DAILY.TPL"));
}

}  // namespace
}  // namespace pellanor
