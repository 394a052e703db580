// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/status.h"

#include <cstring>

namespace pellanor {

// Builds and reads failures. Each factory here, and each method that amends a failure, makes a
// fresh shared State, so a Status never changes once made and its copies may share one State. A
// success has no State, and every reader then gives empty text, no arguments or zero. The message
// text comes from the string table when an id is set, else from the failure's own text; the reason
// prefers a given reason over the system's text for the error number.
Status Status::Error(MessageId id, std::vector<MessageArg> args, int system_error) {
  auto state = std::make_shared<State>();
  state->id = id;
  state->args = std::move(args);
  state->system_error = system_error;
  return Status(std::move(state));
}

Status Status::Failure(std::string text, int system_error) {
  auto state = std::make_shared<State>();
  state->text = std::move(text);
  state->system_error = system_error;
  return Status(std::move(state));
}

const std::vector<MessageArg>& Status::args() const {
  // A static empty list, so that a reference can still be returned for a success.
  static const std::vector<MessageArg> kNone;
  return state_ ? state_->args : kNone;
}

std::string Status::reason() const {
  if (!state_) return {};
  if (!state_->reason.empty()) return state_->reason;
  // Zero means the system was not the cause, so there is no text to look up.
  if (state_->system_error == 0) return {};
  return std::strerror(state_->system_error);
}

std::string Status::text() const {
  if (!state_) return {};
  if (state_->id != MessageId::kNone) return MessageText(state_->id, state_->args);
  return state_->text;
}

std::string Status::ToString(std::string_view separator) const {
  std::string out = text();
  const std::string why = reason();
  if (!why.empty()) {
    // The separator goes in only when both parts exist: a failure with no message but errno set
    // yields just the reason.
    if (!out.empty()) out.append(separator);
    out.append(why);
  }
  return out;
}

Message Status::ToMessage() const { return Message{message_id(), args(), kErrorBox}; }

Status Status::WithMessage(MessageId id, std::vector<MessageArg> args) const {
  // A success has nothing to tell differently, so it stays a success.
  if (!state_) return *this;
  auto state = std::make_shared<State>(*state_);
  state->id = id;
  state->args = std::move(args);
  // The own text is dropped so that the new message alone tells the failure, even when `id` is
  // kNone.
  state->text.clear();
  return Status(std::move(state));
}

Status Status::Because(std::string reason) const {
  if (!state_) return *this;
  auto state = std::make_shared<State>(*state_);
  state->reason = std::move(reason);
  return Status(std::move(state));
}

MessageAnswer ShowStatus(MessageService& service, const Status& status) {
  return service.Show(kErrorBox, status.ToString("\n\n"), kMessageTitle);
}

}  // namespace pellanor
