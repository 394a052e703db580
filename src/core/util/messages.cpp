// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/util/messages.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/util/string_table.h"

namespace pellanor {
namespace {

// Cuts `text` to at most `longest` bytes without splitting a UTF-8 sequence.
void CutText(std::string& text, std::size_t longest) {
  if (text.size() <= longest) return;
  std::size_t end = longest;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
}

std::string ArgAsText(const MessageArg* arg) {
  if (arg == nullptr) return {};
  if (const auto* text = std::get_if<std::string>(arg)) return *text;
  // Otherwise the variant holds a number, which is written in decimal.
  return std::to_string(std::get<long long>(*arg));
}

long long ArgAsNumber(const MessageArg* arg) {
  if (arg == nullptr) return 0;
  if (const auto* number = std::get_if<long long>(arg)) return *number;
  // A text given for a number placeholder counts by its leading digits.
  const std::string& text = std::get<std::string>(*arg);
  // Leading spaces and a sign are accepted; a text with no leading digits gives 0.
  return std::strtoll(text.c_str(), nullptr, 10);
}

void Pad(std::string& out, std::string_view field, std::size_t width, bool left, char fill) {
  // A field longer than `width` is not cut; it simply gets no padding.
  const std::size_t padding = field.size() < width ? width - field.size() : 0;
  // Left alignment always pads with spaces on the right, so a '-' flag overrides a '0' flag.
  if (left) {
    out.append(field);
    out.append(padding, ' ');
    return;
  }
  // Zero padding goes after a minus sign.
  if (fill == '0' && !field.empty() && field.front() == '-') {
    out.push_back('-');
    field.remove_prefix(1);
  }
  out.append(padding, fill);
  out.append(field);
}

}  // namespace

std::string ComposeMessage(std::string_view format, const std::vector<MessageArg>& args,
                           std::size_t longest, std::size_t longest_format) {
  // The format is cut before any placeholder is read, so a placeholder split by this cut is
  // treated as one that ends early.
  if (format.size() > longest_format) format = format.substr(0, longest_format);
  std::string out;
  std::size_t next_arg = 0;
  std::size_t i = 0;
  // Widths are capped so that a hostile format cannot ask for a huge buffer.
  constexpr std::size_t kMaxWidth = 256;
  // Composition stops once the output has passed `longest`. The last placeholder can still
  // overshoot by up to its full field, and CutText trims that at the end.
  while (i < format.size() && out.size() <= longest) {
    const char c = format[i++];
    // A lone '%' at the very end of the format is copied as it is.
    if (c != '%' || i >= format.size()) {
      out.push_back(c);
      continue;
    }
    if (format[i] == '%') {
      out.push_back('%');
      ++i;
      continue;
    }
    const std::size_t placeholder_start = i - 1;
    bool left = false;
    char fill = ' ';
    // Flags may repeat and come in any order; each one only sets its switch.
    while (i < format.size() && (format[i] == '-' || format[i] == '0')) {
      if (format[i] == '-')
        left = true;
      else
        fill = '0';
      ++i;
    }
    std::size_t width = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
      // The cap is applied at every digit, so the product cannot overflow: "%99999d" gets width
      // 256.
      width = std::min(kMaxWidth, width * 10 + static_cast<std::size_t>(format[i] - '0'));
      ++i;
    }
    while (i < format.size() && format[i] == 'l') ++i;
    if (i >= format.size()) {
      // The format ended inside a placeholder, so its partial text is copied literally.
      out.append(format.substr(placeholder_start));
      break;
    }
    const char conversion = format[i++];
    // A missing argument is passed on as null, which reads as an empty text or 0. The argument
    // index still advances afterwards.
    const MessageArg* arg = next_arg < args.size() ? &args[next_arg] : nullptr;
    std::string field;
    switch (conversion) {
      case 's':
        field = ArgAsText(arg);
        // Text fields ignore the '0' flag and are padded with spaces.
        fill = ' ';
        break;
      case 'c':
        // Only the low byte of the number is kept.
        field.assign(1, static_cast<char>(ArgAsNumber(arg)));
        break;
      case 'd':
      case 'i':
        field = std::to_string(ArgAsNumber(arg));
        break;
      case 'u':
        // %u and %x/%X keep only the low 32 bits: -1 gives 4294967295 or ffffffff.
        field = std::to_string(static_cast<unsigned long long>(ArgAsNumber(arg)) & 0xFFFFFFFFull);
        break;
      case 'x':
      case 'X': {
        char buffer[32];
        std::snprintf(buffer, sizeof buffer, conversion == 'x' ? "%llx" : "%llX",
                      static_cast<unsigned long long>(ArgAsNumber(arg)) & 0xFFFFFFFFull);
        field = buffer;
        break;
      }
      default:
        // Not a placeholder we know: keep it as it stands and use no argument.
        out.append(format.substr(placeholder_start, i - placeholder_start));
        continue;
    }
    ++next_arg;
    Pad(out, field, width, left, fill);
  }
  // Cuts to `longest` without splitting a UTF-8 sequence.
  CutText(out, longest);
  return out;
}

std::string MessageText(MessageId id, const std::vector<MessageArg>& args) {
  // Uses the string table's default limits for both the format and the result.
  return ComposeMessage(StringTableText(id), args);
}

MessageAnswer ShowMessage(MessageService& service, BoxType box, MessageId id,
                          const std::vector<MessageArg>& args) {
  return service.Show(box, MessageText(id, args), kMessageTitle);
}

MessageAnswer ShowMessage(MessageService& service, const Message& message) {
  return ShowMessage(service, message.box, message.id, message.args);
}

}  // namespace pellanor
