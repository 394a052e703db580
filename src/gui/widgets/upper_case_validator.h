// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What a data sequence field takes: every letter typed turns upper case,
// as the sequence has it.
#pragma once

#include <QValidator>

#include "core/util/text.h"
#include "gui/shell/std_text.h"

namespace pellanor::gui {

class UpperCaseValidator : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int&) const override {
    input = FromStd(AsciiUpperCase(input.toStdString()));
    return Acceptable;
  }
};

}  // namespace pellanor::gui
