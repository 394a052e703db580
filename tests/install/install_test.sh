#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# Installs the build into a folder of its own, as a package build does, and
# checks what lands there: exactly the files of a Debian desktop program,
# programs that answer --version (and pellanor --help) without a display,
# icons of the size their folder names, documentation whose links lead
# somewhere, a menu entry that offers the demo, and man pages that are
# gzipped, render without warnings and name the data folder the build was
# configured for.
# usage: install_test.sh CMAKE BUILD_DIR VERSION GUI(ON|OFF) DATA_FOLDER
set -euo pipefail
cmake_command=$1 build_dir=$2 version=$3 gui=$4 data_folder=$5
source_dir=$(cd "$(dirname "$0")/../.." && pwd)

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

icon_sizes=(16 22 24 32 48 64 128 256)
expected=(
  bin/pellanor-data bin/pellanor-sim
  share/pellanor/DAILY.TPL share/pellanor/HISTORY.TPL
  share/man/man1/pellanor-data.1.gz share/man/man1/pellanor-sim.1.gz
  share/doc/pellanor/README.md
)
docs=()
for doc in "$source_dir"/docs/*.md "$source_dir"/docs/*.png; do
  docs+=("docs/$(basename "$doc")")
  expected+=("share/doc/pellanor/docs/$(basename "$doc")")
done
if [[ $gui == ON ]]; then
  expected+=(
    bin/pellanor share/man/man1/pellanor.1.gz
    share/applications/org.pellanor.pellanor.desktop
    share/metainfo/org.pellanor.pellanor.metainfo.xml
    share/icons/hicolor/scalable/apps/pellanor.svg
  )
  for size in "${icon_sizes[@]}"; do
    expected+=("share/icons/hicolor/${size}x${size}/apps/pellanor.png")
  done
fi

# Nothing missing, nothing else (no libraries, headers or test programs).
diff -u <(printf '%s\n' "${expected[@]}" | sort) <(cd "$prefix" && find . -type f | sed 's|^\./||' | sort) ||
  fail "the installed files differ from the expected ones (- expected, + installed)"

programs=(pellanor-data pellanor-sim)
[[ $gui == ON ]] && programs+=(pellanor)
for program in "${programs[@]}"; do
  [[ -x $prefix/bin/$program ]] || fail "bin/$program is not executable"
  answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/$program" --version) ||
    fail "$program --version failed"
  [[ ${answer%%$'\n'*} == "$program $version" ]] || fail "$program --version said '$answer'"
  grep -qx 'License GPL-3.0-or-later: GNU GPL version 3 or later <https://gnu.org/licenses/gpl.html>.' \
    <<<"$answer" || fail "$program --version names no licence: '$answer'"
done
if [[ $gui == ON ]]; then
  for option in --help -h; do
    answer=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/pellanor" "$option") ||
      fail "pellanor $option failed without a display"
    [[ $answer == "usage: pellanor "*"--demo"*"--version"* ]] || fail "pellanor $option said '$answer'"
  done
fi

for template in DAILY.TPL HISTORY.TPL; do
  cmp -s "$prefix/share/pellanor/$template" "$source_dir/resources/$template" ||
    fail "share/pellanor/$template is not the one in resources/"
done

for doc in README.md "${docs[@]}"; do
  cmp -s "$prefix/share/doc/pellanor/$doc" "$source_dir/$doc" ||
    fail "share/doc/pellanor/$doc is not the one in the source tree"
done
# Every page and picture the documents link to is installed beside them.
for doc in README.md "${docs[@]}"; do
  [[ $doc == *.md ]] || continue
  folder=$prefix/share/doc/pellanor/$(dirname "$doc")
  while read -r target; do
    [[ -e $folder/$target ]] || fail "$doc links to $target, which is not installed"
  done < <(grep -o '](\(docs/\)\?[^)#:]*\.\(md\|png\)' "$prefix/share/doc/pellanor/$doc" | sed 's/^](//' | sort -u)
done

if [[ $gui == ON ]]; then
  entry=$prefix/share/applications/org.pellanor.pellanor.desktop
  # The demo is an action of the menu entry.
  grep -qx 'Actions=demo;' "$entry" || fail "the menu entry names no demo action"
  sed -n '/^\[Desktop Action demo\]$/,/^\[/p' "$entry" | grep -qx 'Exec=pellanor --demo' ||
    fail "the demo action does not start pellanor --demo"
fi

# A PNG's width and height are the big-endian words at bytes 16 and 20.
if [[ $gui == ON ]]; then
  for size in "${icon_sizes[@]}"; do
    png=$prefix/share/icons/hicolor/${size}x${size}/apps/pellanor.png
    read -r -a bytes < <(od -An -tu1 -j16 -N8 "$png")
    width=$(((bytes[0] << 24) | (bytes[1] << 16) | (bytes[2] << 8) | bytes[3]))
    height=$(((bytes[4] << 24) | (bytes[5] << 16) | (bytes[6] << 8) | bytes[7]))
    [[ $width == "$size" && $height == "$size" ]] ||
      fail "the ${size}x${size} icon is ${width}x${height}"
  done
fi

for page in "$prefix"/share/man/man1/*.1.gz; do
  name=$(basename "$page" .1.gz)
  gzip -t "$page" || fail "$name.1.gz is no gzip file"
  zcat "$page" | grep -q "^\.TH .* \"Pellanor $version\"" || fail "$name(1) does not carry version $version"
  left=$(zcat "$page" | grep -o '@[A-Za-z_]*@' | sort -u | tr '\n' ' ') || true
  [[ -z $left ]] || fail "$name(1) keeps the unconfigured $left"
  if zcat "$page" | grep -q 'DAILY\.TPL'; then
    zcat "$page" | grep -qF "$data_folder/DAILY.TPL" || fail "$name(1) does not name $data_folder/DAILY.TPL"
  fi
  if command -v man >/dev/null; then
    warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
    [[ -z $warnings ]] || fail "$name(1) renders with warnings: $warnings"
  fi
done
echo "installed and checked: ${#expected[@]} files"
