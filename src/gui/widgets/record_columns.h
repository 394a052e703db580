// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The column grid that record fields are set in wherever they are shown: the
// entry row's fields, the record lists under them and the printed records.
// A column holds the longest value any field holds (FieldValueLimitOf), set
// in the widest of the characters such a value is written with; digits are
// wider than a font's average character, so a grid of average widths lets
// an 8-digit volume push the fields after it one column on. Two more widest
// digits leave room for an entry field's frame and margins and keep the
// values of a list apart.
#pragma once

#include <QList>

class QFontMetrics;

namespace pellanor::gui {

// The distance from the start of one column to the start of the next, in
// the units of `metrics` (a screen's pixels or a printer's dots).
int RecordColumnInterval(const QFontMetrics& metrics);

// The starts of the columns after the first, for a TabColumnsDelegate.
QList<int> RecordColumnStops(const QFontMetrics& metrics);

}  // namespace pellanor::gui
