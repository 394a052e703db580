// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Reading the price numbers that records carry, in every notation found in
// price files: decimal (45.125), whole (45), fraction (3/8), mixed fraction
// (45 3/8) and thirty-seconds (99:16).
#pragma once

#include <string_view>

namespace pellanor {

// The value of a price field. Whole parts are 16-bit signed numbers; a text
// that holds no number gives 0.
double ParsePrice(std::string_view text);

// The value of "num/den" (0 for a denominator of 0) or of a decimal number.
double ParseFraction(std::string_view text);

}  // namespace pellanor
