// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The script interpreter inside a terminal session on a fake line and a
// fake clock. The input up to its first NUL byte is the script, run
// automatically after connecting; the bytes after it arrive from the line in
// chunks whose sizes, and the user's Continue, Cancel and Execute between
// them, the input's last bytes choose.
//
// The script runs in a scratch folder of its own and may touch nothing
// outside it. Received text can be captured to a file, so a script that ran
// a captured file could do anything the text asked; hence FILE may run only
// the script itself, CAPTURE may not name it, and neither CAPTURE nor KILL
// may name a path with a '/' in it. Lines that would are left out.
#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "comm_fakes.h"
#include "core/comm/script_interpreter.h"
#include "core/comm/terminal_session.h"
#include "core/config/serial_settings.h"
#include "core/config/settings_file.h"
#include "core/util/line_reader.h"
#include "fuzz_support.h"
#include "pellanor_test/scripted_messages.h"

namespace pellanor {
namespace {

constexpr std::string_view kScriptName = "RUN.SCR";

// The script without the lines that could reach outside the scratch folder.
// Lines are cut exactly as the interpreter cuts them, so the lines kept read
// back as the same lines.
std::string Confined(std::string_view script) {
  LineReader in(script);
  std::string piece;
  std::string kept;
  while (in.ReadPiece(piece, ScriptInterpreter::kLinePiece)) {
    const ScriptLine line = ParseScriptLine(piece);
    const std::string& name = line.argument;
    const bool outside = name.find('/') != std::string::npos;
    if (line.command == 'F' && name != kScriptName) continue;
    if (line.command == 'C' && (outside || name == kScriptName)) continue;
    if (line.command == 'K' && outside) continue;
    kept += piece;
  }
  return kept;
}

// Relative names in a script land in the scratch folder while it runs; the
// fuzzer's own relative paths (corpus, artifacts) work again afterwards.
class InScratch {
 public:
  InScratch() : previous_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (previous_ < 0 || ::chdir(fuzz::Scratch().path().c_str()) != 0) {
      std::perror("pellanor fuzz: chdir");
      std::abort();
    }
  }
  ~InScratch() {
    if (::fchdir(previous_) != 0) std::abort();
    ::close(previous_);
  }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  int previous_;
};

}  // namespace
}  // namespace pellanor

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::string_view script = input.substr(0, nul);
  const std::string_view rest =
      nul == std::string_view::npos ? std::string_view() : input.substr(nul + 1);

  const fuzz::ScratchDir& scratch = fuzz::Scratch();
  scratch.Clear();
  const InScratch in_scratch;
  SettingsFile settings(scratch.Write("pellanor.INI", "[Communications]\nOverride=1\n"));
  const std::string script_path = scratch.Write(kScriptName, Confined(script));

  test::FakeSerialDevice device;
  test::FakeClock clock;
  test::FakeTerminalHost host;
  test::ScriptedMessages messages;
  messages.Answer(MessageAnswer::kOk);
  messages.Answer(MessageAnswer::kCancel);
  SerialSettings terminal_settings;
  TerminalSession session(device, clock, settings, messages, host, scratch.path(),
                          terminal_settings);
  session.Open(SerialSettings{}, script_path);
  // The window's timers, played at once: the clock moves on to the end of
  // each pause of a modem string or a script, and the session goes on. A
  // script may pause again and again; the rounds are bounded.
  const auto play_the_timers = [&] {
    for (int round = 0; round < 1000; ++round) {
      if (session.modem_busy()) {
        clock.Wait(session.ModemWaitLeft());
        session.ResumeModem([] { return false; });
      } else if (session.script_paused()) {
        clock.Wait(session.PauseLeft());
        session.ResumeScript([] { return false; });
      } else {
        return;
      }
    }
  };
  PELLANOR_FUZZ_CHECK(session.Connect(), "the fake line connects");
  play_the_timers();

  FuzzedDataProvider provider(reinterpret_cast<const std::uint8_t*>(rest.data()), rest.size());
  while (provider.remaining_bytes() > 0) {
    const int action = provider.ConsumeIntegralInRange<int>(0, 7);
    const std::size_t length = provider.ConsumeIntegralInRange<std::size_t>(1, kChunkSize);
    device.Arrive(provider.ConsumeBytesAsString(length));
    session.Receive([] { return false; });
    play_the_timers();
    switch (action) {
      case 5:
        session.ContinueScript();
        break;
      case 6:
        session.CancelScript();
        break;
      case 7:
        session.Execute();
        break;
      default:
        break;
    }
    play_the_timers();
    PELLANOR_FUZZ_CHECK(session.modem_busy() || host.busy_depth == 0,
                        "every busy cursor is taken down");
  }
  session.Close();
  play_the_timers();
  PELLANOR_FUZZ_CHECK(!session.interpreter().has_script() && !session.capture().on(),
                      "closing ends every script and the capture");
  PELLANOR_FUZZ_CHECK(host.busy_depth == 0, "every busy cursor is taken down");
  return 0;
}
