// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/symbol_entry_check.h"

#include <cerrno>
#include <memory>

#include "core/util/file_system.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

std::string Take(std::string_view text, std::size_t longest) {
  return std::string(TrimmedView(text.substr(0, longest)));
}

bool FileExists(const std::string& path) { return FileSystem::Current().Stat(path).ok(); }

}  // namespace

SymbolEntry TakeSymbolFields(std::string_view symbol, std::string_view description,
                             std::string_view file_name) {
  SymbolEntry entry{Take(symbol, kSymbolFieldLongest), Take(description, kDescriptionLongest),
                    std::string(TrimmedView(file_name))};
  for (char& c : entry.description) {
    if (c == ',') c = ';';
    if (c == '\t') c = ' ';
  }
  if (entry.description.empty()) entry.description.assign(1, ' ');
  return entry;
}

Status CreateDefaultPriceFile(const std::string& path) {
  FileSystem& fs = FileSystem::Current();
  OpenOptions options;
  options.access = FileAccess::kAppend;
  options.create = true;
  options.exclusive = true;
  options.create_mode = 0666;  // a price file holds no secret; the umask has its say
  Result<std::unique_ptr<File>> file = fs.Open(path, options);
  if (!file.ok()) {
    if (file.status().system_error() == EEXIST) return Status::Ok();
    return file.status().WithMessage(MessageId::kCannotCreateFile, {path});
  }
  Status written = (*file)->Append(kDefaultDataSequence);
  if (written.ok()) written = (*file)->Sync();
  if (written.ok()) written = (*file)->Close();
  // A half-made file would pass the next check as existing; take it away.
  if (!written.ok()) fs.Remove(path).Ignore();  // the write's failure is the one to tell
  return written.WithMessage(MessageId::kCannotCreateFile, {path});
}

Status CheckSymbolEntryFits(const SymbolEntry& entry) {
  return CheckSymbolValueFits(JoinSymbolEntry(entry));
}

bool CheckSymbolEntry(const SymbolEntry& entry, const std::vector<SymbolEntry>& list,
                      std::optional<std::size_t> own_index, MessageService& messages) {
  // A separator inside the symbol or the file name could not be read back.
  auto has_separator = [](const std::string& text) {
    return text.find_first_of(",\t") != std::string::npos;
  };
  if (entry.symbol.empty() || has_separator(entry.symbol)) {
    ShowMessage(messages, kWarningBox, MessageId::kSymbolNameNeeded);
    return false;
  }
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (own_index && *own_index == i) continue;
    if (EqualsNoCase(list[i].symbol, entry.symbol)) {
      ShowMessage(messages, kWarningBox, MessageId::kSymbolAlreadyListed, {list[i].symbol});
      return false;
    }
  }
  if (entry.file_name.empty() || has_separator(entry.file_name)) {
    ShowMessage(messages, kWarningBox, MessageId::kSymbolFileNameNeeded);
    return false;
  }
  // Refused before a price file is made for it: the entry would never be kept.
  if (Status fits = CheckSymbolEntryFits(entry); !fits.ok()) {
    messages.Show(kWarningBox, fits.ToString("\n\n"), kMessageTitle);
    return false;
  }
  if (FileExists(entry.file_name)) return true;
  const MessageAnswer answer = messages.Show({MessageIcon::kError, MessageButtons::kYesNo},
                                             kFileVerificationQuestion, kFileVerificationTitle);
  if (answer != MessageAnswer::kYes) return false;
  if (Status created = CreateDefaultPriceFile(entry.file_name); !created.ok()) {
    messages.Show(kWarningBox, created.ToString("\n\n"), kMessageTitle);
    return false;
  }
  return true;
}

}  // namespace pellanor
