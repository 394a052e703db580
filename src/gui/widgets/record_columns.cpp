// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "gui/widgets/record_columns.h"

#include <QFontMetrics>
#include <QString>
#include <algorithm>

#include "core/pricedata/record_codec.h"

namespace pellanor::gui {
namespace {

// A record line has at most kMaxFields fields, but the lists also show
// lines as typed, which may have more; past the last stop a part follows
// the one before after a blank.
constexpr int kColumnStops = 64;

int WidestDigit(const QFontMetrics& metrics) {
  int widest = 0;
  for (char c = '0'; c <= '9'; ++c) widest = std::max(widest, metrics.horizontalAdvance(QChar(c)));
  return widest;
}

// The width of the widest value a field holds.
int WidestFieldValue(const QFontMetrics& metrics) {
  int widest = 0;
  for (int code = kDateField; code <= kOpenInterestField; ++code) {
    const FieldValueLimit limit = FieldValueLimitOf(code);
    const auto length = static_cast<qsizetype>(limit.longest);
    // The whole run of one character is measured, not one character times
    // the length: advances are rounded once per text, not per character.
    QString characters = "0123456789";
    for (const char mark : limit.marks) characters += QChar(mark);
    for (const QChar c : characters) {
      widest = std::max(widest, metrics.horizontalAdvance(QString(length, c)));
    }
  }
  return widest;
}

}  // namespace

int RecordColumnInterval(const QFontMetrics& metrics) {
  return WidestFieldValue(metrics) + 2 * WidestDigit(metrics);
}

QList<int> RecordColumnStops(const QFontMetrics& metrics) {
  const int interval = RecordColumnInterval(metrics);
  QList<int> stops;
  stops.reserve(kColumnStops);
  for (int i = 1; i <= kColumnStops; ++i) stops << i * interval;
  return stops;
}

}  // namespace pellanor::gui
