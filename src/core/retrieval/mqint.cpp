// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/retrieval/mqint.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/pricedata/data_sequence.h"
#include "core/pricedata/dates.h"
#include "core/pricedata/price_file.h"
#include "core/pricedata/prices.h"
#include "core/pricedata/quote_merge.h"
#include "core/pricedata/text_copy.h"
#include "core/retrieval/basic_quotes.h"
#include "core/retrieval/capture_values.h"
#include "core/retrieval/script_generator.h"
#include "core/util/text.h"

namespace pellanor {
namespace {

constexpr std::size_t kLongestLine = 255;
constexpr std::size_t kLongestSymbol = 31;
constexpr std::size_t kLongestHistorySequence = 31;

std::string Cut(std::string_view text, std::size_t longest) {
  return std::string(text.substr(0, longest));
}

// A number word with its thousands separators taken out, as the daily
// quotes have them: the merge reads the common line by its commas, so a
// comma inside a number would shift every field after it.
std::string WithoutCommas(std::string_view word) {
  std::string number;
  for (const char c : word) {
    if (c != ',') number.push_back(c);
  }
  return number;
}

std::string ThreeDecimals(double value) {
  char buffer[400];
  // The standard conversion writes a finite number exactly as "%.3f" does,
  // without the formatted-print machinery: a capture has thousands of these.
  if (std::isfinite(value)) {
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 3);
    if (written.ec == std::errc()) return std::string(buffer, written.ptr);
  }
  std::snprintf(buffer, sizeof buffer, "%01.3f", value);
  return buffer;
}

// One symbol's merge: the file's records and its quotes (quote_merge.h). A
// quote of a day that already stands in the file, or that an earlier quote
// of this merge brought, is left out: the record there is kept.
class SymbolMerge {
 public:
  explicit SymbolMerge(PriceFile file) : file_(std::move(file)) {
    LargeBuffer contents;
    status_ = file_->ReadContents(contents);
    if (!status_.ok()) return;
    // A file whose records could not be written back as they stand is not
    // a price file this merge may rewrite: whatever its first line says,
    // its records would come back as something else.
    if (Status updatable = CheckUpdatableText(contents.view(), kLongestHistorySequence);
        !updatable.ok()) {
      status_ = Status::Error(MessageId::kCannotOpenFile, {VisibleText(file_->path())})
                    .Because(VisibleText(updatable.text()));
      return;
    }
    merge_.emplace(std::move(contents), kLongestHistorySequence);
  }

  // Whether the file could be read; one that could not is never written.
  const Status& status() const { return status_; }

  const std::string& path() const { return file_->path(); }

  void Add(const MqintQuote& quote) {
    if (!merge_->Add(MqintCommonLine(quote))) ++skipped_;
  }
  // The quotes added, and those left out for a day the file already holds.
  std::size_t quotes() const { return merge_->quotes(); }
  std::size_t skipped() const { return skipped_; }

  // Writes the merged records back, in date order, without a count line.
  Status WriteBack() {
    const std::string path = file_->path();
    // Our own hold on the file must go before it can be replaced.
    file_.reset();
    // A date the file's format cannot hold leaves the file as it was.
    Result<QuoteMerge::Pieces> text = merge_->TextPieces();
    if (!text.ok()) return Status::Failure(path + ": " + text.status().text());
    return ReplacePriceFile(path, text->views);
  }

 private:
  std::optional<PriceFile> file_;
  std::optional<QuoteMerge> merge_;
  std::size_t skipped_ = 0;
  Status status_;
};

}  // namespace

std::optional<MqintQuote> ParseMqintLine(std::string_view line, const std::string& symbol) {
  std::array<std::string_view, 5> words;
  std::size_t count = 0;
  while (count < words.size()) {
    // Tabs part words too: one kept inside a number would split the
    // merged record there.
    const std::size_t start = line.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const std::size_t end = std::min(line.find_first_of(" \t"), line.size());
    words[count++] = TrimmedView(line.substr(0, end));
    line.remove_prefix(end);
  }
  if (count < words.size()) return std::nullopt;
  // A line of the service inside a section (its prompt with the next
  // request, a notice) is no quote, however many words it has.
  // Six digits and nothing else: the date reader stops at the first stray
  // character ("93031;") and would still make a date of what it read.
  DateRecord date;
  ParseDate(words[0], '3', date);
  if (words[0].size() != 6 || words[0].find_first_not_of("0123456789") != std::string_view::npos ||
      !IsValidDate(date)) {
    return std::nullopt;
  }
  MqintQuote quote;
  quote.symbol = symbol;
  quote.date = std::string(words[0]);
  quote.volume = WithoutCommas(words[1]);
  quote.high = WithoutCommas(words[2]);
  const std::string low_distance = WithoutCommas(words[3]);
  const std::string close_distance = WithoutCommas(words[4]);
  const double high = ParsePrice(quote.high);
  quote.low = ThreeDecimals(high - ParsePrice(low_distance));
  quote.close = ThreeDecimals(high - ParsePrice(close_distance));
  // Every value goes into the file as the capture gave it, or exactly as
  // the low and the close are worked out from it; one that cannot refuses
  // the quote rather than being cut or read as some other number.
  const Status checks[] = {
      CheckCaptureDate(quote.date),
      CheckCaptureValue(kVolumeField, quote.volume),
      CheckCaptureValue(kHighField, quote.high),
      CheckCaptureValue(kLowField, low_distance, "the Low's distance below the High"),
      CheckCaptureValue(kCloseField, close_distance, "the Close's distance below the High"),
      CheckCaptureValue(kLowField, quote.low, "the Low worked out from the High"),
      CheckCaptureValue(kCloseField, quote.close, "the Close worked out from the High"),
  };
  for (const Status& check : checks) {
    if (!check.ok()) {
      quote.refusal = ForQuoteOf(quote.date, check).text();
      break;
    }
  }
  return quote;
}

std::optional<MqintQuote> MqintReader::Next() {
  std::string raw;
  std::optional<std::string> factor;
  while (in_.ReadPiece(raw, kLongestLine)) {
    const std::string_view line = TrimmedView(raw);
    if (!line.empty() && line.front() == ':') {
      symbol_ = Cut(ParseSymbolEntry(line.substr(1)).symbol, kLongestSymbol);
      continue;
    }
    if (symbol_.empty()) continue;
    if (!line.empty() && line.front() == 'S') {
      // The whole factor: the user adjusts the data by what the note says.
      factor = std::string(line.substr(1));
      continue;
    }
    // A capture that stops inside a line was cut off with the line: its
    // last number may be short, so it gives no quote.
    if (raw.back() != '\n' && raw.size() < kLongestLine) continue;
    auto quote = ParseMqintLine(line, symbol_);
    if (!quote) continue;
    if (factor) {
      ShowTitled(messages_,
                 {{MessageIcon::kInformation, MessageButtons::kOk},
                  ComposeMessage("A split/div adjustment for '%s' has occurred in the data.\n\n"
                                 "Existing historical data prior to '%s' may need to be adjusted "
                                 "by the factor '%s'.  Please make a note of this.",
                                 {VisibleText(symbol_), quote->date, VisibleText(*factor)},
                                 kLongestTitledMessage, kLongestTitledMessage),
                  kHistoryUpdateTitle});
    }
    return quote;
  }
  return std::nullopt;
}

std::string MqintCommonLine(const MqintQuote& quote) {
  std::string line;
  line.reserve(quote.date.size() + quote.volume.size() + quote.high.size() + quote.low.size() +
               quote.close.size() + 10);
  line.append(quote.date).append(",").append(quote.volume).append(",0,").append(quote.high);
  line.append(",").append(quote.low).append(",").append(quote.close).append(",0");
  return line;
}

HistoryMergeResult MergeHistoryCapture(const std::string& capture_path,
                                       const std::vector<SymbolEntry>& symbols, bool confirm,
                                       bool keep_files, const std::string& time_stamp,
                                       MessageService& messages) {
  HistoryMergeResult result;
  Result<LineReader> capture = LineReader::Open(capture_path);
  if (!capture.ok()) {
    result.status = Visible(capture.status());
    ShowStatus(messages, result.status);
    return result;
  }
  result.capture_opened = true;
  MqintReader reader(*capture, messages);
  std::optional<SymbolMerge> merge;
  std::optional<std::string> previous;

  // Paths and texts from the settings and the capture are shown with
  // their control bytes made visible.
  auto fail = [&](const Status& failure) {
    const Status status = Visible(failure);
    ShowStatus(messages, status);
    if (result.status.ok()) result.status = status;
  };
  auto finish = [&] {
    if (!merge) return;
    HistoryOutcome& outcome = result.outcomes.back();
    outcome.quotes = merge->quotes();
    outcome.skipped = merge->skipped();
    // Nothing new: the file stays exactly as it was, count line and all.
    if (merge->quotes() == 0) {
      merge.reset();
      return;
    }
    if (Status written = merge->WriteBack(); !written.ok()) {
      fail(written);
      outcome.kind = HistoryOutcome::kWriteFailed;
    }
    merge.reset();
  };

  while (auto quote = reader.Next()) {
    if (!previous || quote->symbol != *previous) {
      finish();
      previous = quote->symbol;
      const auto entry = std::find_if(symbols.begin(), symbols.end(), [&](const SymbolEntry& e) {
        return e.symbol == quote->symbol;
      });
      HistoryOutcome outcome{quote->symbol, {}, HistoryOutcome::kNotInList, 0, 0};
      if (entry != symbols.end()) {
        outcome.file_name = entry->file_name;
        const bool yes =
            !confirm ||
            ShowTitled(messages,
                       {kYesNoBox,
                        ComposeMessage("Do you want to update your historical data for %s?",
                                       {VisibleText(quote->symbol)}, kLongestTitledMessage,
                                       kLongestTitledMessage),
                        kHistoryUpdateTitle}) == MessageAnswer::kYes;
        if (!yes) {
          outcome.kind = HistoryOutcome::kDeclined;
        } else if (Result<PriceFile> file =
                       PriceFile::Open(entry->file_name, PriceFileAccess::kUpdate);
                   !file.ok()) {
          fail(file.status());
          outcome.kind = HistoryOutcome::kCannotOpen;
        } else {
          merge.emplace(std::move(*file));
          outcome.kind = HistoryOutcome::kMerged;
          if (!merge->status().ok()) {
            fail(merge->status());
            outcome.kind = HistoryOutcome::kCannotOpen;
            merge.reset();
          }
        }
      }
      result.outcomes.push_back(std::move(outcome));
    }
    if (!merge) continue;
    if (!quote->refusal.empty()) {
      // One value that cannot go in as given refuses the symbol: a part
      // merged without it would look complete.
      HistoryOutcome& outcome = result.outcomes.back();
      outcome.kind = HistoryOutcome::kRefused;
      outcome.refusal = quote->refusal;
      fail(Status::Failure(VisibleText(merge->path()) + ": " + quote->refusal +
                           ". The file is as it was."));
      merge.reset();
      continue;
    }
    merge->Add(*quote);
  }
  finish();
  // A capture that could not be read to its end may hold quotes that were
  // never seen.
  if (capture->failed()) fail(capture->status());
  if (keep_files) {
    result.session_copy = SessionCopyName(capture_path, time_stamp);
    if (Status copied = CopyTextFile(capture_path, result.session_copy); !copied.ok()) {
      fail(copied);
      result.session_copy.clear();
    }
  }
  return result;
}

}  // namespace pellanor
