// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// Verification: the records of a price file checked under its own data
// sequence (or one chosen by the input's last bytes), as the editor checks
// them after showing commas as tabs, record by record and as a whole file.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/pricedata/price_file.h"
#include "core/pricedata/verification.h"
#include "core/util/messages.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellanor;
  FuzzedDataProvider provider(data, size);
  const bool own_sequence = provider.ConsumeIntegralInRange<int>(0, 3) != 0;
  const std::string picked = fuzz::PickSequence(provider);
  const std::string text = provider.ConsumeRemainingBytesAsString();

  PriceFileContents contents = ParsePriceFileText(text);
  contents.records.ReplaceChar(',', '\t');
  const std::string sequence = own_sequence ? contents.head.sequence : picked;

  const VerifyAllResult all = VerifyAll(contents.records, sequence);
  DateOrderCheck order;
  long first_failure = -1;
  MessageId first_message = MessageId::kNone;
  for (std::size_t i = 0; i < contents.records.size(); ++i) {
    const MessageId alone = VerifyRecord(contents.records[i], sequence, nullptr);
    const MessageId ordered = VerifyRecord(contents.records[i], sequence, &order);
    PELLANOR_FUZZ_CHECK(alone == MessageId::kNone || (alone >= MessageId::kEmptyField &&
                                                      alone <= MessageId::kMissingHighLow),
                        "a failure is named by a verification message");
    // The check of the whole file only adds reasons to fail: a date out of
    // order, or one whose year width differs from the dates before it.
    PELLANOR_FUZZ_CHECK(
        ordered == alone || ordered == MessageId::kDateOutOfOrder || ordered == MessageId::kBadDate,
        "order adds no other failure");
    if (ordered != MessageId::kNone) {
      first_failure = static_cast<long>(i);
      first_message = ordered;
      break;
    }
  }
  PELLANOR_FUZZ_CHECK(all.index == first_failure && all.message == first_message,
                      "the whole-file check stops where the records fail");
  (void)MessageText(all.message == MessageId::kNone ? MessageId::kVerifyComplete : all.message);
  (void)VerificationMessage(all.message);
  return 0;
}
