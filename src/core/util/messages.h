// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Messages for the user: the box types, composing a string-table text with
// its arguments, and the service through which core asks the user. Core
// never shows anything itself; the GUI implements MessageService with real
// message boxes and the tests answer it from a script.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace pellanor {

enum class MessageIcon { kNone, kError, kWarning, kQuestion, kInformation };
enum class MessageButtons { kOk, kOkCancel, kYesNo, kYesNoCancel, kRetryCancel };
enum class MessageAnswer { kOk, kCancel, kYes, kNo, kRetry };

struct BoxType {
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
  friend bool operator==(const BoxType&, const BoxType&) = default;
};

inline constexpr BoxType kErrorBox{MessageIcon::kError, MessageButtons::kOk};
inline constexpr BoxType kWarningBox{MessageIcon::kWarning, MessageButtons::kOk};
inline constexpr BoxType kInformationBox{MessageIcon::kInformation, MessageButtons::kOk};
inline constexpr BoxType kQuestionBox{MessageIcon::kQuestion, MessageButtons::kOk};
inline constexpr BoxType kYesNoBox{MessageIcon::kQuestion, MessageButtons::kYesNo};
inline constexpr BoxType kYesNoCancelBox{MessageIcon::kQuestion, MessageButtons::kYesNoCancel};

// The title of every string-table message box.
inline constexpr std::string_view kMessageTitle = "Pellanor";
// The longest format text taken from the string table, composed message and
// title; longer ones are cut.
inline constexpr std::size_t kLongestMessageFormat = 127;
inline constexpr std::size_t kLongestMessage = 159;
inline constexpr std::size_t kLongestMessageTitle = 127;

// The messages of the string table, named by what they tell the user. The
// values are the numbers the table files the texts under.
enum class MessageId {
  // No message: a check that passed, or a failure told in a text of its own.
  kNone = 0,
  kCannotOpenFile = 1,         // "Can't open the file '%s'"
  kCannotCreateFile = 3,       // "Can't create the file '%s'"
  kSaveChangedFile = 6,        // "%s has been changed.  Save file before closing?"
  kSaveNewData = 7,            // "New data has been entered.  Save data to file before closing?"
  kSymbolAlreadyListed = 10,   // "Symbol %s is already in your list."
  kSymbolNameNeeded = 11,      // "You must enter up to an 8 character symbol name."
  kSymbolFileNameNeeded = 12,  // "You must enter a valid filename for the symbol."
  kFieldsIncomplete = 13,      // "All data fields must be completed."
  kSaveEnteredData = 14,       // "Do you want to save data for %s?"
  kVerifyConverted = 15,       // "Verify and change (as necessary) all converted information!"
  kCannotPrint = 21,           // "Cannot print %s!"
  kVerifyComplete = 23,        // "Data verification procedure complete."
  kEmptyField = 24,            // "Data field cannot be empty!"
  kNoDateOrClose = 25,         // "Data Sequence must have both a Date and a Close identifier!"
  kBadDate = 26,               // "Date field is incorrect for the currently selected date ..."
  kDateOutOfOrder = 27,        // "Date is equal to, or before, the date in the previous ..."
  kOpenOutsideHighLow = 28,    // "Open value is either greater than the high, or less than ..."
  kHighTooLow = 29,            // "High value is either less than the low, or less than the ..."
  kLowTooHighOrZero = 30,      // "Low value is either greater than the Close, or cannot be ..."
  kZeroClose = 31,             // "Closing value cannot be zero!"
  kMissingHighLow = 32,        // "Missing data fields for High and/or Low!"
};

// One argument for a placeholder: "%s" takes a text, "%d" a number.
using MessageArg = std::variant<std::string, long long>;

// A message that a flow hands back to its caller to show: the string-table
// message, its arguments and the box it goes in.
struct Message {
  MessageId id = MessageId::kNone;
  std::vector<MessageArg> args;
  BoxType box = kErrorBox;
  friend bool operator==(const Message&, const Message&) = default;
};

// Fills the placeholders of `format` with `args` in order. Understands %s, %c,
// %d, %i, %u, %x, %X with an optional '-' or '0' flag, width and 'l' size, and
// "%%". A missing argument reads as an empty text or 0. The format is cut to
// `longest_format` characters first and the result to `longest` characters,
// never in the middle of a UTF-8 sequence.
std::string ComposeMessage(std::string_view format, const std::vector<MessageArg>& args,
                           std::size_t longest = kLongestMessage,
                           std::size_t longest_format = kLongestMessageFormat);

// Messages with titles of their own are not held to the string table's
// limits; these are theirs.
inline constexpr std::size_t kLongestTitledMessage = 1024;

// The composed text of string-table message `id`; empty for kNone.
std::string MessageText(MessageId id, const std::vector<MessageArg>& args = {});

class MessageService {
 public:
  virtual ~MessageService() = default;
  // Shows `text` under `title` in a box of the given type and returns the
  // button that the user pressed.
  virtual MessageAnswer Show(BoxType box, std::string_view text, std::string_view title) = 0;
};

// Shows string-table message `id` with its arguments under the title
// "Pellanor".
MessageAnswer ShowMessage(MessageService& service, BoxType box, MessageId id,
                          const std::vector<MessageArg>& args = {});
MessageAnswer ShowMessage(MessageService& service, const Message& message);

}  // namespace pellanor
