// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// How the core says that something failed. An operation that can fail
// returns a Status (ok, or what failed) or a Result<T> (its value, or the
// Status of why there is none). Both must be looked at: the compiler warns
// about a dropped one, and the build treats that warning as an error, so a
// failed read, write, sync, rename or lock can never pass unnoticed.
//
// A failure carries the string-table message that tells the user what
// failed ("Can't open the file '%s'") with its arguments, or a text of its
// own where no numbered message fits, and the system's error number when a
// system call was the cause, so the user also learns why ("Input/output
// error"). The windows and the command-line tool turn it into what they show.
#pragma once

#include <cassert>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/util/messages.h"

namespace pellanor {

class [[nodiscard]] Status {
 public:
  // Success.
  Status() = default;
  static Status Ok() { return Status(); }

  // A failure told by string-table message `id` with `args`; `system_error`
  // is the errno of the call that failed, 0 when the system was not the cause.
  static Status Error(MessageId id, std::vector<MessageArg> args = {}, int system_error = 0);
  // A failure told in a text of its own.
  static Status Failure(std::string text, int system_error = 0);

  bool ok() const { return state_ == nullptr; }

  // kNone for success and for a failure told in its own text.
  MessageId message_id() const { return state_ ? state_->id : MessageId::kNone; }
  const std::vector<MessageArg>& args() const;
  int system_error() const { return state_ ? state_->system_error : 0; }
  // The system's text for system_error(); empty when there is none.
  std::string reason() const;

  // The message alone, composed ("Can't open the file 'A.CSV'"); empty for success.
  std::string text() const;
  // The message and the reason joined by `separator`
  // ("Can't open the file 'A.CSV': Input/output error").
  std::string ToString(std::string_view separator = ": ") const;
  // The string-table message as a box to show (an error box).
  Message ToMessage() const;

  // The same failure told by another message (the reason is kept): a low
  // layer knows the path, the caller knows what the user was doing.
  Status WithMessage(MessageId id, std::vector<MessageArg> args) const;
  // The same failure with a reason of its own instead of the system's text
  // ("it is not a regular file").
  Status Because(std::string reason) const;

  // Says, where it is read, that dropping this failure is deliberate.
  void Ignore() const {}

 private:
  struct State {
    MessageId id = MessageId::kNone;
    std::vector<MessageArg> args;
    std::string text;
    int system_error = 0;
    std::string reason;  // replaces the system's text when not empty
  };
  explicit Status(std::shared_ptr<const State> state) : state_(std::move(state)) {}
  std::shared_ptr<const State> state_;  // null for success
};

// A value, or the failure that kept it from being made.
template <typename T>
class [[nodiscard]] Result {
 public:
  Result(T value) : value_(std::move(value)) {}         // NOLINT: implicit by design
  Result(Status status) : status_(std::move(status)) {  // NOLINT: implicit by design
    assert(!status_.ok() && "a Result without a value needs a failure");
    if (status_.ok()) status_ = Status::Failure("internal error: no value and no failure");
  }

  bool ok() const { return value_.has_value(); }
  // Success when there is a value.
  const Status& status() const { return status_; }

  T& value() & { return *value_; }
  const T& value() const& { return *value_; }
  T&& value() && { return std::move(*value_); }
  T& operator*() & { return *value_; }
  const T& operator*() const& { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }

 private:
  std::optional<T> value_;
  Status status_;
};

// Returns from the calling function with the failure of `expr`, if any.
#define PELLANOR_RETURN_IF_ERROR(expr)                   \
  do {                                                   \
    ::pellanor::Status pellanor_status_ = (expr);        \
    if (!pellanor_status_.ok()) return pellanor_status_; \
  } while (false)

// Shows a failure to the user under the title "Pellanor": the message, and
// the system's reason below it.
MessageAnswer ShowStatus(MessageService& service, const Status& status);

}  // namespace pellanor
