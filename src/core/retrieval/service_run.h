// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The run on the quote service that the daily update and the historical
// retrieval share: write the script from its template, run it in the
// terminal, and read the capture only when the session wrote a new one,
// closing with the run's summary.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/comm/terminal_runner.h"
#include "core/config/access_settings.h"
#include "core/config/settings_file.h"
#include "core/retrieval/retrieval_prompts.h"
#include "core/retrieval/retrieval_summary.h"
#include "core/retrieval/script_generator.h"
#include "core/util/messages.h"
#include "core/util/program_paths.h"

namespace pellanor {

// What a service run needs from the program.
struct ServiceRunContext {
  const ProgramPaths& paths;
  const SettingsFile& settings;
  const AllAccessSettings& access;
  TerminalRunner& terminal;
  MessageService& messages;
  // Shows the closing summary; without it the last word is shown as a
  // message.
  const std::function<void(const RetrievalSummary&)>& show_summary;
};

// What one kind of retrieval brings to the run.
struct ServiceSession {
  std::string_view script_name;      // in the program directory; its template beside it
  SerialSelector selector;           // the serial settings the terminal works with
  std::string_view capture_section;  // the settings section with its "Capture"
  TitledMessage session_failed;      // when the terminal run failed
  TitledMessage no_new_capture;      // when the session left the capture as it was
  // Reads the new capture at the given path; the summary to close with, or
  // nothing when the run ends without one (the capture could not be opened,
  // the user cancelled).
  std::function<std::optional<RetrievalSummary>(const std::string& capture)> process;
};

// How far the run came, and why it did not start when the script could not
// be written.
struct ServiceRunEnd {
  RunStage stage = RunStage::kNotStarted;
  std::optional<TitledMessage> refusal;
};

// Every message on the way is shown through `context.messages`.
ServiceRunEnd RunServiceSession(const ServiceRunContext& context, const ServiceSession& session);

// Runs the user's own script as it stands and tells whether it could be
// processed, under `title`. True when it ran.
bool RunUserScript(TerminalRunner& terminal, MessageService& messages, const std::string& script,
                   SerialSelector selector, std::string_view title);

}  // namespace pellanor
