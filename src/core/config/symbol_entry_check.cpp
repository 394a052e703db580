#include "core/config/symbol_entry_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/util/atomic_file.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

std::string Take(std::string_view text, std::size_t longest) {
  return std::string(TrimmedView(text.substr(0, longest)));
}

bool FileExists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

SymbolEntry TakeSymbolFields(std::string_view symbol, std::string_view description,
                             std::string_view file_name) {
  SymbolEntry entry{Take(symbol, kSymbolFieldLongest), Take(description, kDescriptionLongest),
                    Take(file_name, kFileNameLongest)};
  for (char& c : entry.description) {
    if (c == ',') c = ';';
    if (c == '\t') c = ' ';
  }
  if (entry.description.empty()) entry.description.assign(1, ' ');
  return entry;
}

bool CreateDefaultPriceFile(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno == EEXIST;
  bool ok = WriteAll(fd, kDefaultDataSequence);
  if (::close(fd) != 0) ok = false;
  // A half-made file would pass the next check as existing; take it away.
  if (!ok) ::unlink(path.c_str());
  return ok;
}

bool CheckSymbolEntry(const SymbolEntry& entry, const std::vector<SymbolEntry>& list,
                      std::optional<std::size_t> own_index, MessageService& messages) {
  // A separator inside the symbol or the file name could not be read back.
  auto has_separator = [](const std::string& text) {
    return text.find_first_of(",\t") != std::string::npos;
  };
  if (entry.symbol.empty() || has_separator(entry.symbol)) {
    ShowMessage(messages, kWarningBox, 11);
    return false;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (own_index && *own_index == i) continue;
    if (EqualsNoCase(list[i].symbol, entry.symbol)) {
      ShowMessage(messages, kWarningBox, 10, {list[i].symbol});
      return false;
    }
  }
  if (entry.file_name.empty() || has_separator(entry.file_name)) {
    ShowMessage(messages, kWarningBox, 12);
    return false;
  }
  if (FileExists(entry.file_name)) return true;
  const MessageAnswer answer =
      messages.Show({MessageIcon::kError, MessageButtons::kYesNo}, kFileVerificationQuestion,
                    kFileVerificationTitle);
  if (answer != MessageAnswer::kYes) return false;
  if (!CreateDefaultPriceFile(entry.file_name)) {
    ShowMessage(messages, kWarningBox, 3, {entry.file_name});
    return false;
  }
  return true;
}

}  // namespace pellanor
