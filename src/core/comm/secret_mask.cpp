// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

#include "core/comm/secret_mask.h"

#include <algorithm>
#include <utility>

#include "core/comm/serial_port.h"

namespace pellanor {

// Each secret is looked for twice: as stored, and as BytesSentFor puts it on the line (carets
// expanded, each "~" dropped). An empty form, or one already listed, is skipped, so a secret given
// twice or one that sends as written adds nothing.
SecretMask::SecretMask(const std::vector<std::string>& secrets) {
  for (const std::string& secret : secrets) {
    for (std::string form : {secret, BytesSentFor(secret)}) {
      if (form.empty() || std::ranges::find(forms_, form) != forms_.end()) continue;
      // keep_ tracks the longest form less one; with forms of 8 and 5 bytes, the last 7 held bytes
      // always wait for the next chunk.
      keep_ = std::max(keep_, form.size() - 1);
      forms_.push_back(std::move(form));
    }
  }
  // The longer form first, so that one holding the other is hidden whole.
  std::ranges::sort(forms_,
                    [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
}

std::string SecretMask::Take(std::string_view bytes) {
  held_.append(bytes);
  for (const std::string& form : forms_) {
    // The next search starts past the mask just put in, so the scan never looks inside the
    // inserted asterisks.
    for (std::size_t at = held_.find(form); at != std::string::npos;
         at = held_.find(form, at + kMask.size())) {
      held_.replace(at, form.size(), kMask);
    }
  }
  // While everything held could still be the start of a secret, nothing is released.
  if (held_.size() <= keep_) return {};
  std::string ready = held_.substr(0, held_.size() - keep_);
  held_.erase(0, ready.size());
  return ready;
}

std::string SecretMask::Finish() { return std::exchange(held_, {}); }

}  // namespace pellanor
