#include "core/pricedata/text_copy.h"

#include <cstring>

#include "core/util/atomic_file.h"

namespace pellanor {

std::string TextModeCopy(std::string_view source) {
  const void* eof = std::memchr(source.data(), 26, source.size());
  if (eof)
    source =
        source.substr(0, static_cast<std::size_t>(static_cast<const char*>(eof) - source.data()));
  std::string copy;
  copy.reserve(source.size() + source.size() / 32 + 2);
  for (std::size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    if (c == '\r' && i + 1 < source.size() && source[i + 1] == '\n') continue;  // CR LF: one end
    if (c == '\n') {
      copy.append("\r\n");
    } else {
      copy.push_back(c);
    }
  }
  return copy;
}

bool CopyTextFile(const std::string& source, const std::string& target) {
  std::string text;
  if (!ReadWholeFile(source, text)) return false;
  return static_cast<bool>(WriteFileAtomically(target, TextModeCopy(text), 0600));
}

}  // namespace pellanor
