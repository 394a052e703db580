// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Pellanor developers

// The terminal's remembered looks: the font description ("Font", thirteen
// numbers and a face name that may hold blanks), the text colour
// ("FontColor", 0x00BBGGRR) and the window placement ("Window", left, top,
// width, height). Bad values read as sensibly as they can and never overrun.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pellanor {

struct FontDescription {
  std::int16_t height = -17;
  std::int16_t width = 0;
  std::int16_t escapement = 0;
  std::int16_t orientation = 0;
  std::int16_t weight = 400;
  std::uint8_t italic = 0;
  std::uint8_t underline = 0;
  std::uint8_t strike_out = 0;
  std::uint8_t char_set = 0;
  std::uint8_t out_precision = 1;
  std::uint8_t clip_precision = 2;
  std::uint8_t quality = 1;
  std::uint8_t pitch_and_family = 49;  // fixed pitch, modern family
  std::string face_name = "Courier";
  friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// The longest face name kept; a longer one (only possible by editing the
// file) is cut, and nothing else changes.
inline constexpr std::size_t kFaceNameLongest = 31;

// An empty value gives the built-in description. The numbers are read in
// order up to the first that cannot be read (the rest keep their built-in
// values); the face name is everything after the thirteenth comma.
FontDescription ParseFontDescription(std::string_view text);
std::string FormatFontDescription(const FontDescription& font);

// "FontColor": an unsigned decimal; anything unreadable is black.
std::uint32_t ParseFontColor(std::string_view text);

struct WindowPlacement {
  int left = 0;
  int top = 0;
  int width = 575;
  int height = 300;
  friend bool operator==(const WindowPlacement&, const WindowPlacement&) = default;
};

// Reads up to four numbers; missing or unreadable ones keep the defaults
// 0, 0, 575, 300.
WindowPlacement ParseWindowPlacement(std::string_view text);
std::string FormatWindowPlacement(const WindowPlacement& placement);

}  // namespace pellanor
