// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/config/settings_file.h"

#include "core/util/file_system.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// The file's text; a missing file reads as an empty one. Any other failure
// is kept, so that a file that could not be read is never written over.
Result<std::string> ReadText(const std::string& path) {
  Result<std::string> contents = ReadWholeFile(path);
  if (!contents.ok() && contents.status().system_error() == ENOENT) return std::string();
  return contents;
}

// One line of the file as it stands, with its own line end.
struct Line {
  std::string_view text;  // without the line end
  std::string_view end;   // "\n", "\r\n" or "" for a last line without one
};

std::vector<Line> SplitLines(std::string_view contents) {
  std::vector<Line> lines;
  while (!contents.empty()) {
    const std::size_t lf = contents.find('\n');
    std::string_view text = lf == std::string_view::npos ? contents : contents.substr(0, lf);
    std::string_view end =
        lf == std::string_view::npos ? std::string_view() : contents.substr(lf, 1);
    if (!text.empty() && text.back() == '\r') {
      end = contents.substr(text.size() - 1, end.size() + 1);
      text.remove_suffix(1);
    }
    lines.push_back({text, end});
    contents.remove_prefix(text.size() + end.size());
  }
  return lines;
}

// The section name when the line is a section header.
bool SectionName(std::string_view line, std::string_view& name) {
  line = TrimmedView(line);
  if (line.empty() || line.front() != '[') return false;
  const std::size_t close = line.find(']');
  if (close == std::string_view::npos) return false;
  name = TrimmedView(line.substr(1, close - 1));
  return true;
}

// The key and value when the line is a key line (comments are not).
bool KeyValue(std::string_view line, std::string_view& key, std::string_view& value) {
  const std::string_view trimmed = TrimmedView(line);
  if (trimmed.empty() || trimmed.front() == ';') return false;
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = TrimmedView(line.substr(0, eq));
  // The value is everything after the '=' up to the line end, blanks and
  // all: a modem string or a password may begin or end with one.
  value = line.substr(eq + 1);
  return true;
}

// The whole file, read once, with its lines and the sections found in it.
class Document {
 public:
  // The file as it is on disk, or as it was loaded when `loaded` is set.
  Document(const std::string& path, const std::optional<std::string>& loaded) {
    if (loaded) {
      contents_ = *loaded;
    } else {
      Result<std::string> contents = ReadText(path);
      if (contents.ok()) {
        contents_ = std::move(*contents);
      } else {
        status_ = contents.status();
      }
    }
    lines_ = SplitLines(contents_);
    // New lines follow the file's own line ends.
    newline_ = (!lines_.empty() && lines_.front().end == "\r\n") ? "\r\n" : "\n";
  }

  const std::vector<Line>& lines() const { return lines_; }
  const std::string& contents() const { return contents_; }
  std::string_view newline() const { return newline_; }
  // Whether the file could be read (a missing file could).
  const Status& status() const { return status_; }

  // [first, last) line indexes of the first section of that name, the header
  // included; false when there is none.
  bool FindSection(std::string_view section, std::size_t& first, std::size_t& last,
                   std::size_t from = 0) const {
    for (std::size_t i = from; i < lines_.size(); ++i) {
      std::string_view name;
      if (SectionName(lines_[i].text, name) && EqualsNoCase(name, section)) {
        first = i;
        last = i + 1;
        while (last < lines_.size() && !SectionName(lines_[last].text, name)) ++last;
        return true;
      }
    }
    return false;
  }

  bool FindKey(std::size_t first, std::size_t last, std::string_view key, std::size_t& index,
               std::string_view& value) const {
    for (std::size_t i = first + 1; i < last; ++i) {
      std::string_view k;
      std::string_view v;
      if (KeyValue(lines_[i].text, k, v) && EqualsNoCase(k, key)) {
        index = i;
        value = v;
        return true;
      }
    }
    return false;
  }

 private:
  std::string contents_;
  std::vector<Line> lines_;
  std::string_view newline_;
  Status status_;
};

// Builds the new file text line by line.
class Writer {
 public:
  explicit Writer(std::string_view newline) : newline_(newline) {}
  void Keep(const Line& line) {
    out_.append(line.text);
    out_.append(line.end);
    last_blank_ = TrimmedView(line.text).empty();
  }
  void Add(std::string_view text) {
    // A kept last line without a line end gets one before anything follows.
    if (!out_.empty() && out_.back() != '\n') out_.append(newline_);
    out_.append(text);
    out_.append(newline_);
    last_blank_ = text.empty();
  }
  void AddKey(std::string_view key, std::string_view value) {
    Add(OneLine(key) + "=" + OneLine(value));
  }
  void AddSection(std::string_view section) {
    // Sections are kept apart by one blank line.
    if (!out_.empty() && !last_blank_) Add("");
    Add("[" + OneLine(section) + "]");
  }
  const std::string& text() const { return out_; }

 private:
  // A line end inside a value would start a line of its own and could
  // forge keys or sections, so it is stored as a space.
  static std::string OneLine(std::string_view text) {
    std::string line(text);
    for (char& c : line) {
      if (c == '\r' || c == '\n') c = ' ';
    }
    return line;
  }

  std::string out_;
  std::string_view newline_;
  bool last_blank_ = false;
};

bool IsBlankLine(const Line& line) { return TrimmedView(line.text).empty(); }

// The file holds the service password, so it is kept owner-only even when
// it was made by hand with wider rights.
Status SaveText(const std::string& path, const std::string& text) {
  return ReplaceFile(path, text, {.new_file_mode = 0600, .owner_only = true});
}

}  // namespace

Status SettingsFile::Load() {
  Result<std::string> text = ReadText(path_);
  if (!text.ok()) return text.status();
  loaded_ = std::move(*text);
  return Status::Ok();
}

Status SettingsFile::CheckReadable() const {
  if (loaded_) return Status::Ok();
  return ReadText(path_).status();
}

Status SettingsFile::Save(const std::string& before, const std::string& text) {
  // A write that changes nothing leaves the file alone: no rewrite, no sync
  // (opening files from the same folder again and again writes the same
  // folder each time).
  if (text == before) return Status::Ok();
  PELLANOR_RETURN_IF_ERROR(SaveText(path_, text));
  if (loaded_) loaded_ = text;
  return Status::Ok();
}

std::string SettingsFile::ReadSetting(std::string_view section, std::string_view key,
                                      std::string_view default_value, std::size_t longest) const {
  const Document doc(path_, loaded_);
  std::size_t first = 0;
  std::size_t last = 0;
  std::size_t index = 0;
  std::string_view value = default_value;
  if (doc.FindSection(section, first, last)) doc.FindKey(first, last, key, index, value);
  return std::string(value.substr(0, longest));
}

std::vector<std::pair<std::string, std::string>> SettingsFile::ReadSection(
    std::string_view section) const {
  const Document doc(path_, loaded_);
  std::vector<std::pair<std::string, std::string>> entries;
  std::size_t first = 0;
  std::size_t last = 0;
  if (!doc.FindSection(section, first, last)) return entries;
  for (std::size_t i = first + 1; i < last; ++i) {
    std::string_view key;
    std::string_view value;
    if (KeyValue(doc.lines()[i].text, key, value)) entries.emplace_back(key, value);
  }
  return entries;
}

namespace {

// The file's text with `key` of `section` set to `value`: an existing key
// replaced in place, a new key after the section's last line that is not
// blank, a new section at the end.
std::string TextWithSetting(const Document& doc, std::string_view section, std::string_view key,
                            std::string_view value) {
  const auto& lines = doc.lines();
  Writer out(doc.newline());
  std::size_t first = 0;
  std::size_t last = 0;
  if (!doc.FindSection(section, first, last)) {
    for (const Line& line : lines) out.Keep(line);
    out.AddSection(section);
    out.AddKey(key, value);
    return out.text();
  }
  std::size_t key_index = 0;
  std::string_view old_value;
  const bool found = doc.FindKey(first, last, key, key_index, old_value);
  std::size_t insert_after = last - 1;
  while (insert_after > first && IsBlankLine(lines[insert_after])) --insert_after;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (found && i == key_index) {
      out.AddKey(key, value);
      continue;
    }
    out.Keep(lines[i]);
    if (!found && i == insert_after) out.AddKey(key, value);
  }
  return out.text();
}

// The file's text without any section of that name, and with `entries` as
// that section at its end when there are any; the text unchanged when
// there is nothing to remove or add.
std::string TextWithSection(const Document& doc, std::string_view section,
                            const SettingsFile::Entries& entries) {
  const auto& lines = doc.lines();
  std::vector<bool> dropped(lines.size(), false);
  std::size_t first = 0;
  std::size_t last = 0;
  bool any = false;
  for (std::size_t from = 0; doc.FindSection(section, first, last, from); from = last) {
    for (std::size_t i = first; i < last; ++i) dropped[i] = true;
    any = true;
  }
  if (!any && entries.empty()) return doc.contents();
  Writer out(doc.newline());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!dropped[i]) out.Keep(lines[i]);
  }
  if (!entries.empty()) {
    out.AddSection(section);
    for (const auto& [key, value] : entries) out.AddKey(key, value);
  }
  return out.text();
}

}  // namespace

Status SettingsFile::WriteSetting(std::string_view section, std::string_view key,
                                  std::string_view value) {
  const Document doc(path_, std::nullopt);  // a write starts from the file as it is now
  PELLANOR_RETURN_IF_ERROR(doc.status());
  return Save(doc.contents(), TextWithSetting(doc, section, key, value));
}

Status SettingsFile::RemoveSection(std::string_view section) { return ReplaceSection(section, {}); }

Status SettingsFile::ReplaceSection(std::string_view section, const Entries& entries) {
  const Document doc(path_, std::nullopt);
  PELLANOR_RETURN_IF_ERROR(doc.status());
  return Save(doc.contents(), TextWithSection(doc, section, entries));
}

Status SettingsFile::WriteSettings(const std::vector<std::pair<settings::Key, std::string>>& values,
                                   const std::vector<std::pair<std::string, Entries>>& sections) {
  const Document doc(path_, std::nullopt);
  PELLANOR_RETURN_IF_ERROR(doc.status());
  std::string text = doc.contents();
  for (const auto& [key, value] : values) {
    text = TextWithSetting(Document(path_, text), key.section, key.key, value);
  }
  for (const auto& [section, entries] : sections) {
    text = TextWithSection(Document(path_, text), section, entries);
  }
  return Save(doc.contents(), text);
}

}  // namespace pellanor
