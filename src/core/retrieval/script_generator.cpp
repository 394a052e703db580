// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/script_generator.h"

#include <map>
#include <vector>

#include "core/config/symbol_list.h"
#include "core/util/file_system.h"
#include "core/util/line_reader.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

// Bounds, in characters, on a piece of a template line, on a token's name between its '&' signs,
// and on a modem or history setting read for a token.
constexpr std::size_t kTemplateLineLongest = 255;
constexpr std::size_t kTokenNameLongest = 127;
constexpr std::size_t kSettingLongest = 127;

// Only ASCII a to z are raised and every other byte is kept, so command and token names are
// matched case-blind in ASCII alone.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// The text puts `argument` where `format` has its %s, bounded by kLongestTitledMessage. It goes
// under the "Script Error" title with an OK button, and has no icon unless one is given.
TitledMessage ScriptError(std::string_view format, std::string_view argument,
                          MessageIcon icon = MessageIcon::kNone) {
  return {
      {icon, MessageButtons::kOk},
      ComposeMessage(format, {std::string(argument)}, kLongestTitledMessage, kLongestTitledMessage),
      kScriptErrorTitle};
}

// Any token whose value comes out empty ends the run with this message, whatever kind of token it
// was.
TitledMessage NullToken() { return {kErrorBox, kNullTokenText, kScriptErrorTitle}; }

// One run over a template.
class Generator {
 public:
  Generator(std::string_view text, const AllAccessSettings& access, const SettingsFile& settings)
      : text_(text), access_(access), settings_(settings) {}

  // Each template line is trimmed and then handled in one of two ways. A line starting with '&' is
  // taken as a command; any other line is expanded and appended with a CR LF line end, unless a
  // block is being skipped. The first error stops the run and is returned, and `script` keeps what
  // was appended before it. Commands are handled even while skipping, which is how ENDBLOCK ends a
  // skip.
  std::optional<TitledMessage> Run(std::string& script) {
    std::size_t pos = 0;
    std::string piece;
    while (pos < text_.size()) {
      const std::size_t line_start = pos;
      // Lines are read as pieces of at most 255 characters.
      LineReader in(text_.substr(pos));
      in.ReadPiece(piece, kTemplateLineLongest);
      // Advancing by the piece's length keeps pos an offset into text_. That is the offset a BLOCK
      // command records and ENDBLOCK rewinds to.
      pos += piece.size();
      // Blanks around a line are dropped, so they never reach the script and a command may be
      // indented.
      const std::string line(TrimmedView(piece));
      if (!line.empty() && line.front() == '&') {
        if (auto error = Command(line, line_start, pos)) return error;
        continue;
      }
      if (skipping_) continue;
      std::string expanded;
      if (auto error = Expand(line, expanded)) return error;
      script += expanded;
      script += "\r\n";
    }
    return std::nullopt;
  }

 private:
  // The command is found by searching the upper-cased line for a word anywhere in it, ENDBLOCK
  // first. A BLOCK line records where the block starts and which list it uses. ENDBLOCK rewinds
  // pos to that line, so the BLOCK command runs again on each pass and decides anew whether to
  // skip. Example with three symbols and &SYMBOL2& in the block: pass one takes 1 and 2, and pass
  // two takes 3. Index 4 then exceeds the list's 3, so the reread BLOCK sets skipping_ until the
  // ENDBLOCK.
  std::optional<TitledMessage> Command(const std::string& line, std::size_t line_start,
                                       std::size_t& pos) {
    const std::string upper = Upper(line);
    if (upper.find("ENDBLOCK") != std::string::npos) {
      // Reached when the list was used up: this ENDBLOCK ends the skip, and the lines after it are
      // copied again.
      if (skipping_) {
        skipping_ = false;
        return std::nullopt;
      }
      if (!block_start_) return ScriptError("ENDBLOCK without a block before it [%s]", upper);
      // A pass that took no symbol would repeat the same lines for ever.
      if (symbol_index_ == index_at_block_open_) {
        return ScriptError("Block without a SYMBOL token never ends [%s]", upper);
      }
      // Rewinding to the BLOCK line rather than past it lets that line compare symbol_index_ with
      // the list's size once more.
      pos = *block_start_;
      return std::nullopt;
    }
    const bool daily = upper.find("BLOCKDAILY") != std::string::npos;
    if (daily || upper.find("BLOCKHISTORY") != std::string::npos) {
      block_list_ = daily ? settings::kDailySymbols : settings::kHistorySymbols;
      // index_at_block_open_ is reset on every pass, so the check at ENDBLOCK asks whether this
      // one pass took a symbol.
      block_start_ = line_start;
      index_at_block_open_ = symbol_index_;
      // An empty list gives 1 > 0, so the block's lines are skipped on the first pass and copied
      // zero times.
      skipping_ = symbol_index_ > List(*block_list_).size();
      return std::nullopt;
    }
    return ScriptError("Unrecognized Command [%s]", upper);
  }

  // The symbol list of a section, read once per run (up to 127 characters
  // an entry, as the generator has always read them).
  const std::vector<std::string>& List(std::string_view section) {
    // The cache is keyed by the section view itself, which comes from block_list_. Each list is
    // therefore read from the settings only once per Generator.
    auto found = lists_.find(section);
    if (found == lists_.end()) {
      found = lists_
                  .emplace(section, ReadSymbolValues(settings_, section,
                                                     settings::kSymbolEntryLongestForTemplates))
                  .first;
    }
    return found->second;
  }

  // Copies the line character by character, replacing each &NAME& by its value. Example: "DIAL
  // &MODEM_DIAL&" gives "DIAL " plus the Dial modem setting. In "a & b" and "x&y" the '&' stays
  // unchanged, and "&&" gives one '&'.
  std::optional<TitledMessage> Expand(const std::string& line, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < line.size();) {
      const char c = line[i];
      if (c != '&') {
        out.push_back(c);
        ++i;
        continue;
      }
      if (i + 1 < line.size() && line[i + 1] == '&') {
        out.push_back('&');
        i += 2;
        continue;
      }
      // A name runs to the next '&'; a blank or the line's end first means
      // the '&' was an ordinary character.
      std::size_t end = i + 1;
      // The scan may run one past the longest name. A name of 128 or more characters is then seen
      // and treated below as literal text.
      while (end < line.size() && line[end] != '&' && !IsBlank(line[end]) &&
             end - (i + 1) <= kTokenNameLongest) {
        ++end;
      }
      // When no '&' closes the name directly, only the opening '&' is copied. The text after it is
      // scanned again, so a later '&' can still open a name.
      if (end >= line.size() || line[end] != '&' || end - (i + 1) > kTokenNameLongest) {
        out.push_back('&');
        ++i;
        continue;
      }
      const std::string name = line.substr(i + 1, end - (i + 1));
      std::string value;
      if (auto error = TokenValue(name, value)) return error;
      out += value;
      i = end + 1;
    }
    // The bound is checked on the whole expanded line, so a short template line holding long
    // values can still be refused. The message quotes the template's line, not the expansion.
    if (out.size() > kLongestExpandedLine) {
      return ScriptError("Line longer than 257 characters once expanded [%s]", line);
    }
    return std::nullopt;
  }

  // Names are matched upper-cased against the access and modem tables and HISTORY_SELECT. The
  // SYMBOL prefix alone is compared on the name as written, so only an upper-case SYMBOL opens
  // that branch. Access values come from `access_`; modem strings are read from the kModem section
  // at each lookup.
  std::optional<TitledMessage> TokenValue(const std::string& name, std::string& value) {
    const std::string upper = Upper(name);
    const AccessSettings& daily = access_.daily;
    const AccessSettings& history = access_.history;
    // The tables hold pointers into access_ and are built again on each call. A value is copied
    // out only when its name matches.
    const std::map<std::string, const std::string*> access_values = {
        {"CIS_DAILY_PHONE", &daily.phone},       {"CIS_HISTORY_PHONE", &history.phone},
        {"CIS_DAILY_USERID", &daily.user_id},    {"CIS_HISTORY_USERID", &history.user_id},
        {"CIS_DAILY_PASSWORD", &daily.password}, {"CIS_HISTORY_PASSWORD", &history.password},
        {"DAILY_CAPTURE", &daily.capture},       {"HISTORY_CAPTURE", &history.capture},
    };
    const std::map<std::string, std::string_view> modem_keys = {
        {"MODEM_INIT", "Init"}, {"MODEM_CONNECT", "Connect"}, {"MODEM_NOCARRIER", "NoCarrier"},
        {"MODEM_DIAL", "Dial"}, {"MODEM_OK", "Ok"},
    };
    if (const auto found = access_values.find(upper); found != access_values.end()) {
      value = *found->second;
    } else if (const auto modem = modem_keys.find(upper); modem != modem_keys.end()) {
      value = settings_.ReadSetting(settings::kModem, modem->second, "", kSettingLongest);
    } else if (upper == "HISTORY_SELECT") {
      if (auto error = HistorySelect(value)) return error;
    } else if (name.compare(0, 6, "SYMBOL") == 0) {
      if (auto error = Symbols(name, value)) return error;
    } else {
      return ScriptError("Unrecognized Token [%s]", name);
    }
    // Every branch that recognized its token ends here. An empty access value, modem string,
    // history range or symbol run therefore all give the NULL-token message.
    if (value.empty()) return NullToken();
    return std::nullopt;
  }

  // The Range setting's first character is replaced by D, W or M for a frequency code of 0, 1 or
  // 2. Only the first character of Frequency is looked at. Example: Frequency "1" and Range "X30"
  // give "W30".
  std::optional<TitledMessage> HistorySelect(std::string& value) {
    const std::string frequency =
        settings_.ReadSetting(settings::kHistoryParams, "Frequency", "", kSettingLongest);
    // An empty frequency reads as daily quotes.
    const char code = frequency.empty() ? '0' : frequency.front();
    if (code < '0' || code > '2') {
      return ScriptError("History frequency [%s] is not 0, 1 or 2", frequency);
    }
    std::string range =
        settings_.ReadSetting(settings::kHistoryParams, "Range", "", kSettingLongest);
    // An empty Range has no first character to replace.
    if (range.empty()) return NullToken();
    range.front() = "DWM"[code - '0'];
    value = range;
    return std::nullopt;
  }

  // The digits after SYMBOL say how many symbols to take. The count is capped at
  // kMostSymbolsPerToken at every step, so it never overflows: SYMBOL3 takes 3 and SYMBOL999 takes
  // 20. SYMBOL with no digits, or SYMBOL0, takes 1. Digits stop at the first other character, and
  // the symbols taken are joined with commas.
  std::optional<TitledMessage> Symbols(const std::string& name, std::string& value) {
    if (!block_list_) return ScriptError("SYMBOL token outside a block [%s]", name);
    long count = 0;
    for (std::size_t i = 6; i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
      count = std::min<long>(count * 10 + (name[i] - '0'), kMostSymbolsPerToken);
    }
    if (count == 0) count = 1;
    const std::vector<std::string>& list = List(*block_list_);
    // symbol_index_ counts from 1, so list[symbol_index_ - 1] is the next unread entry. The loop
    // stops early when the list runs out, leaving a shorter run, or an empty value when none were
    // left.
    for (long taken = 0; taken < count && symbol_index_ <= list.size(); ++taken) {
      // Only the entry's symbol goes into the script.
      const SymbolEntry entry = ParseSymbolEntry(list[symbol_index_ - 1]);
      if (!value.empty()) value.push_back(',');
      value += entry.symbol;
      ++symbol_index_;
    }
    return std::nullopt;
  }

  std::string_view text_;
  const AllAccessSettings& access_;
  const SettingsFile& settings_;
  // Position, counted from 1, of the next symbol a SYMBOL token takes. It only ever grows within a
  // run, so the passes of a block work through the list.
  std::size_t symbol_index_ = 1;
  std::size_t index_at_block_open_ = 1;
  // Section of the last opened block's list, and the offset of its BLOCK line. Both stay set after
  // the block ends.
  std::optional<std::string_view> block_list_;
  std::optional<std::size_t> block_start_;
  // Set while a block whose list is used up is being passed over; its ENDBLOCK clears it.
  bool skipping_ = false;
  std::map<std::string_view, std::vector<std::string>> lists_;
};

}  // namespace

MessageAnswer ShowTitled(MessageService& service, const TitledMessage& message) {
  return service.Show(message.box, message.text, message.title);
}

TitledMessage StatusMessage(const Status& status) {
  return {kErrorBox, status.ToString("\n\n"), std::string(kMessageTitle)};
}

std::optional<TitledMessage> SettingsReadFailure(const SettingsFile& settings) {
  const Status readable = settings.CheckReadable();
  if (readable.ok()) return std::nullopt;
  return TitledMessage{kErrorBox, readable.ToString("\n\n"), std::string(kFileErrorTitle)};
}

// Replaces the extension after the last '.' with TPL, or appends ".TPL" when there is none.
// "/a/b.SCR" gives "/a/b.TPL", and "b." gives "b.TPL". "/a.d/b" gives "/a.d/b.TPL", since that dot
// lies in a directory.
std::string TemplatePathFor(const std::string& script_path) {
  const std::size_t slash = script_path.rfind('/');
  const std::size_t dot = script_path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
    return script_path + ".TPL";
  }
  return script_path.substr(0, dot + 1) + "TPL";
}

std::optional<TitledMessage> GenerateScriptText(std::string_view template_text,
                                                const AllAccessSettings& access,
                                                const SettingsFile& settings, std::string& script) {
  // The script is emptied first, so a reused string holds only this run's text, even after an
  // error.
  script.clear();
  return Generator(template_text, access, settings).Run(script);
}

std::optional<TitledMessage> GenerateScript(const std::string& template_path,
                                            const std::string& script_path,
                                            const AllAccessSettings& access,
                                            const SettingsFile& settings) {
  // The system's reason goes below the message, so the user learns why.
  auto with_reason = [](std::string text, const Status& status) {
    const std::string reason = status.reason();
    if (!reason.empty()) text += "\n\n" + reason;
    return text;
  };
  Result<std::string> template_text = ReadWholeFile(template_path);
  if (!template_text.ok()) {
    return TitledMessage{
        kErrorBox,
        with_reason(ComposeMessage("Unable to open template file %s!", {template_path},
                                   kLongestTitledMessage, kLongestTitledMessage),
                    template_text.status()),
        kFileErrorTitle};
  }
  // Every value comes from one reading of the settings file: a file that
  // cannot be read must not give a script with empty values.
  SettingsFile snapshot = settings;
  // A snapshot that is already loaded is used as it is; otherwise it is loaded once here. A load
  // failure stops the run before any script is written.
  if (Status loaded = snapshot.loaded() ? Status::Ok() : snapshot.Load(); !loaded.ok()) {
    return TitledMessage{kErrorBox, loaded.ToString("\n\n"), kFileErrorTitle};
  }
  std::string script;
  // The script is written whether or not generation failed, so a failed run leaves the lines
  // produced before its error. A failure to write is returned in place of the generation error.
  std::optional<TitledMessage> error = GenerateScriptText(*template_text, access, snapshot, script);
  // The script holds the password: owner-only, even when an older script
  // was readable by others.
  const Status written =
      ReplaceFile(script_path, script, {.new_file_mode = 0600, .owner_only = true});
  if (!written.ok()) {
    return TitledMessage{
        kErrorBox,
        with_reason(ComposeMessage("Unable to create script file %s!", {script_path},
                                   kLongestTitledMessage, kLongestTitledMessage),
                    written),
        kFileErrorTitle};
  }
  // Reached once writing succeeded: nothing on a clean run, otherwise the generation error.
  return error;
}

}  // namespace pellanor
