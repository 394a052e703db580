// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// A fresh folder for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace pellanor::test {

class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "pellanor-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string File(const std::string& name) const { return (path_ / name).string(); }

  // Makes folders inside this one, one in another, until the innermost's
  // path is exactly `length` characters long, and gives that path: a home
  // at a long path, as a user's may be.
  std::string DeepFolder(std::size_t length) const {
    std::string folder = path_.string();
    while (folder.size() < length) {
      // Each step adds '/' and a name; none may leave a single character,
      // which could not be one.
      const std::size_t left = length - folder.size();
      const std::size_t step = left <= 41 ? left : left - 41 >= 2 ? 41 : 30;
      folder += "/" + std::string(step - 1, 'h');
      std::filesystem::create_directory(folder);
    }
    return folder;
  }

  // Writes `bytes` as the whole of file `name` and gives its path.
  std::string Write(const std::string& name, const std::string& bytes) const {
    const std::string path = File(name);
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private:
  std::filesystem::path path_;
};

// The bytes of a file; empty when it cannot be read.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads the bytes of a file into `bytes`; false when it cannot be opened.
inline bool ReadFileInto(const std::string& path, std::string& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Writes `bytes` as the whole of `path` with permission bits `mode`.
inline bool WriteFileWithMode(const std::string& path, std::string_view bytes, unsigned mode) {
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!(out << bytes)) return false;
  }
  std::error_code error;
  std::filesystem::permissions(path, static_cast<std::filesystem::perms>(mode),
                               std::filesystem::perm_options::replace, error);
  return !error;
}

}  // namespace pellanor::test
