#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# No program loads libraries from where it is started or from beside
# itself. The loader reads an empty run-path entry as the current folder, so
# `pellanor` started in a folder holding a libcsv.so.3 of someone else's
# would run that; a relative entry or $ORIGIN follows the program wherever
# it is copied. Programs in the build tree may name absolute folders;
# installed programs carry no run path at all, their libraries being in the
# system's folders.
# usage: runpath_test.sh CMAKE BUILD_DIR GUI(ON|OFF)
set -euo pipefail
cmake_command=$1 build_dir=$2 gui=$3

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# Every ELF file below a folder that the loader may run or load.
elf_files() {
  find "$1" -type f \( -perm -u+x -o -name '*.so*' \) -print0 |
    while IFS= read -r -d '' file; do
      [[ $(head -c4 "$file" | od -An -c | tr -d ' ') == '177ELF' ]] && printf '%s\n' "$file"
    done
}

# The run-path entries of a file, one a line, as "RUNPATH entry" or
# "RPATH entry" (an empty entry is an empty field after the kind).
run_paths() {
  readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\1 \2/p' |
    while read -r kind list; do
      local entries
      # The added ':' keeps a last empty entry, which read would drop.
      IFS=: read -r -a entries <<<"$list:"
      for entry in "${entries[@]}"; do printf '%s %s\n' "$kind" "$entry"; done
    done
}

programs=(tools/cli/pellanor-data tools/sim/pellanor-sim)
[[ $gui == ON ]] && programs+=(pellanor)
for program in "${programs[@]}"; do
  [[ -x $build_dir/$program ]] || fail "$program is not built"
done

checked=0
while IFS= read -r file; do
  checked=$((checked + 1))
  while read -r kind entry; do
    if [[ -z $entry ]]; then
      fail "${file#"$build_dir"/} has an empty $kind entry, which means the current folder"
    elif [[ $entry != /* || $entry == *'$ORIGIN'* || $entry == *'${ORIGIN}'* ]]; then
      fail "${file#"$build_dir"/} has the $kind entry '$entry', which is not an absolute folder"
    fi
  done < <(run_paths "$file" | sort -u)
done < <(elf_files "$build_dir")

"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null
installed=0
while IFS= read -r file; do
  installed=$((installed + 1))
  while read -r kind entry; do
    fail "the installed ${file#"$prefix"/} carries the $kind entry '$entry'"
  done < <(run_paths "$file" | sort -u)
done < <(elf_files "$prefix")
((installed >= ${#programs[@]})) || fail "only $installed programs were installed"

((failures == 0)) || exit 1
echo "no empty, relative or \$ORIGIN run path in $checked built files; none in $installed installed"
