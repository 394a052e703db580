// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/service_run.h"

#include "core/retrieval/fresh_capture.h"

namespace pellanor {
namespace {

// A failed session's message with the reason the terminal gave, when it
// gave one: the window's terminal has closed by the time it shows.
TitledMessage WithFailureReason(TitledMessage message, const TerminalRunner& terminal) {
  if (const std::string reason = terminal.FailureReason(); !reason.empty()) {
    message.text += "\n\n" + reason;
  }
  return message;
}

}  // namespace

ServiceRunEnd RunServiceSession(const ServiceRunContext& context, const ServiceSession& session) {
  ServiceRunEnd end;
  // Whole, as the script that writes it has it (LoadAccessSettings).
  const std::string capture =
      context.settings.ReadSetting(session.capture_section, "Capture", "", std::string::npos);
  const std::string script = ProgramFile(context.paths, session.script_name);
  if (auto error =
          GenerateScript(TemplatePathFor(script), script, context.access, context.settings)) {
    ShowTitled(context.messages, *error);
    end.refusal = std::move(error);
    return end;
  }
  // The capture's state before the session, so that one left by an earlier
  // session is never read again.
  const CaptureMark before = MarkCapture(capture);
  if (!context.terminal.RunTerminalScript(script, session.selector)) {
    ShowTitled(context.messages, WithFailureReason(session.session_failed, context.terminal));
    end.stage = RunStage::kSessionFailed;
    return end;
  }
  if (!CaptureIsFresh(before, capture)) {
    ShowTitled(context.messages, session.no_new_capture);
    end.stage = RunStage::kNoNewCapture;
    return end;
  }
  end.stage = RunStage::kProcessed;
  const std::optional<RetrievalSummary> summary = session.process(capture);
  if (!summary) return end;
  if (context.show_summary) {
    context.show_summary(*summary);
  } else {
    ShowTitled(context.messages, summary->last_word);
  }
  return end;
}

bool RunUserScript(TerminalRunner& terminal, MessageService& messages, const std::string& script,
                   SerialSelector selector, std::string_view title) {
  const bool ran = terminal.RunTerminalScript(script, selector);
  const TitledMessage end{{MessageIcon::kNone, MessageButtons::kOk},
                          ran ? "Script Processing Complete." : kScriptFailedText,
                          std::string(title)};
  ShowTitled(messages, ran ? end : WithFailureReason(end, terminal));
  return ran;
}

}  // namespace pellanor
