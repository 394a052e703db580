// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/pricedata/text_copy.h"

#include <cstring>

#include "core/util/file_system.h"

namespace pellanor {

// Byte 26 (Ctrl-Z) ends the text. Each CR LF pair and each lone LF then become CR LF, and a lone
// CR is kept. For example, "a\r\nb\nc", then Ctrl-Z, then "d" gives "a\r\nb\r\nc".
std::string TextModeCopy(std::string_view source) {
  const void* eof = std::memchr(source.data(), 26, source.size());
  if (eof)
    source =
        source.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - source.data()));
  std::string copy;
  // Leaves room for one added CR per 32 bytes; longer growth is left to the string.
  copy.reserve(source.size() + source.size() / 32 + 2);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    // The CR of a pair is dropped here and written again by the LF branch, so the pair comes out
    // once.
    if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;  // CR LF: one end
    if (c == '\n') {
      copy.append("\r\n");
    } else {
      copy.push_back(c);
    }
  }
  return copy;
}

Status CopyTextFile(const std::string& source, const std::string& target) {
  Result<std::string> text = ReadWholeFile(source);
  if (!text.ok()) return text.status();
  // The target is only written once the source has been read whole.
  return ReplaceFile(target, TextModeCopy(*text), {.new_file_mode = 0600, .owner_only = true});
}

}  // namespace pellanor
