// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// What the fuzz targets share: a private scratch folder for readers that only
// read from a path, and the choice of a data sequence from the input's last
// bytes (FuzzedDataProvider takes numbers from the end), so that a price file
// or capture used as a seed still reaches the reader nearly as it stands.
#pragma once

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace pellanor::fuzz {

// Stops the run with `what` when a property every input must keep is broken;
// libFuzzer then keeps the input as a crash.
#define PELLANOR_FUZZ_CHECK(condition, what)                                                  \
  do {                                                                                        \
    if (!(condition)) {                                                                       \
      std::fprintf(stderr, "%s:%d: broken: %s (%s)\n", __FILE__, __LINE__, what, #condition); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (false)

// Whether a call succeeded, whether it answers with a bool, a Status, a
// Result or an optional value.
template <typename T>
bool Succeeded(const T& result) {
  if constexpr (std::is_same_v<T, bool>) {
    return result;
  } else if constexpr (requires { result.ok(); }) {
    return result.ok();
  } else {
    return result.has_value();
  }
}

// The lines of `text` (split at line feeds, the feeds dropped), at most
// `most` of them, so that a long input costs no more than a short one.
inline std::vector<std::string_view> SplitLines(std::string_view text, std::size_t most = 256) {
  std::vector<std::string_view> lines;
  while (!text.empty() && lines.size() < most) {
    const std::size_t lf = text.find('\n');
    lines.push_back(text.substr(0, lf));
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return lines;
}

// A folder of this process's own, under $TMPDIR (or /dev/shm, or /tmp),
// removed when the run ends normally. A crashed run leaves it behind, with
// the files it was working on, which helps to see what the reader was given.
class ScratchDir {
 public:
  ScratchDir() {
    std::string base = "/tmp";
    if (const char* tmp = std::getenv("TMPDIR"); tmp != nullptr && *tmp != '\0') {
      base = tmp;
    } else if (::access("/dev/shm", W_OK) == 0) {
      base = "/dev/shm";
    }
    std::string pattern = base + "/pellanor-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("pellanor fuzz: mkdtemp");
      std::abort();
    }
    path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }

  // Removes everything in the folder, so that nothing one input left (a
  // capture that keeps growing, say) reaches the next.
  void Clear() const {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(path_, ignored)) {
      std::filesystem::remove_all(entry.path(), ignored);
    }
  }

  std::string File(std::string_view name) const { return path_ + "/" + std::string(name); }

  // Writes `bytes` as the whole of file `name` and gives its path.
  std::string Write(std::string_view name, std::string_view bytes) const {
    const std::string path = File(name);
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      std::perror("pellanor fuzz: fopen");
      std::abort();
    }
    if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size()) {
      std::perror("pellanor fuzz: fwrite");
      std::abort();
    }
    std::fclose(out);
    return path;
  }

 private:
  std::string path_;
};

// One scratch folder per process.
inline const ScratchDir& Scratch() {
  static const ScratchDir dir;
  return dir;
}

// The field separators in a record: commas and tabs both end a field.
inline std::size_t CountSeparators(std::string_view record) {
  std::size_t count = 0;
  for (const char c : record) count += (c == ',' || c == '\t') ? 1 : 0;
  return count;
}

// A data sequence: usually one that price files really carry, sometimes one
// spelled from the input (field letters, date formats and stray characters),
// so that sequences with doubled or missing fields are tried too.
inline std::string PickSequence(FuzzedDataProvider& data) {
  static constexpr const char* kKnown[] = {
      "D0VHLC",  "D1VHLC", "D2VHLC", "D3VHLC",  "D4VHLC", "D5VHLC", "D9VHLC",
      "DVOHLCI", "WVHLC",  "M3OHLC", "Q4C",     "YC",     "DVHLC",  "D3CHL",
      "C",       "D",      "",       "D0DVVHH", "VHLC",   "d0vhlc", "D3 V H L C",
  };
  const std::size_t choice = data.ConsumeIntegralInRange<std::size_t>(0, 31);
  if (choice < std::size(kKnown)) return kKnown[choice];
  static constexpr std::string_view kLetters = "DWMQYVOHLCI0123459 x,";
  std::string sequence;
  const std::size_t length = data.ConsumeIntegralInRange<std::size_t>(0, 16);
  for (std::size_t i = 0; i < length; ++i) {
    sequence.push_back(kLetters[data.ConsumeIntegralInRange<std::size_t>(0, kLetters.size() - 1)]);
  }
  return sequence;
}

}  // namespace pellanor::fuzz
