// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The checks that stand between a record's text and a writer: whether a data
// sequence names a date, whether a field's text fits what its field holds,
// and whether a record line of an existing file reads under its sequence
// with nothing lost or shifted. A writer that passes a record through these
// first can keep every value exactly or refuse, instead of cutting a value
// to fit or moving it into the wrong field.
#pragma once

#include <string_view>

#include "core/pricedata/data_sequence.h"
#include "core/util/status.h"

namespace pellanor {

// Refused when `sequence` holds no date letter (D, W, M, Q or Y, upper case):
// a file without dates cannot be ordered, merged or verified.
Status CheckSequenceNamesDate(std::string_view sequence);

// Refused when `text` is longer than the longest value the field
// `field_code` holds (FieldValueLimitOf in record_codec.h), or holds a
// character that a record line cannot keep inside a field (a comma or tab,
// a line end, a double quote), naming the field by its caption and quoting
// the text. A text that fits is not otherwise judged here. kNoField holds
// nothing and refuses nothing.
Status CheckFieldText(int field_code, std::string_view text);

// Refused unless the date `text` reads under date format `code` as a real
// date (month 1-12, day 1-31) that the format holds as written, every
// character of it used: the layouts with separators take one or two digits
// for month and day and a year of one or two digits or four (1900-2099),
// separated by '/', '.' or '-'; the layouts without separators take exactly
// six digits; the Serialized layout a day number from 61 (1 March 1900) to
// 36525 (31 December 1999).
Status CheckStoredDate(std::string_view text, char code);

// Refused unless the record line `line` (without its line end) of an
// existing file reads under `sequence` with nothing lost or shifted:
// exactly as many fields, separated by commas or tabs, as the sequence
// names (at most seven; separators after the last field add nothing and are
// let pass), no empty field before the last one (the reader would move the
// fields after it up a place), none longer than its field holds, and the
// date a stored date by CheckStoredDate. The message names the field; the
// caller adds which record it was (its line number or date).
Status CheckRecordReads(std::string_view line, std::string_view sequence);
// The same for a caller that checks many records under one sequence, with
// its shape (ParseSequenceShape) worked out once.
Status CheckRecordReads(std::string_view line, const SequenceShape& shape,
                        std::string_view sequence);

// Why ParseRecord had to cut `line` (SequenceLayout::cut) under `sequence`:
// the first field, read as the codec reads them (a run of separators counts
// as one), that is longer than its field holds, or the line's own length.
// Ok when nothing in it is too long. Only looked for once a record was
// found cut, so the codec's hot path stays a flag.
Status RecordCutStatus(std::string_view line, std::string_view sequence);

}  // namespace pellanor
