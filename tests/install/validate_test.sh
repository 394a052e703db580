#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# The menu entry and the AppStream metainfo, installed, pass the validators
# software centres and distributions use (offline). Skipped (77) when
# desktop-file-utils or appstream is not installed.
# usage: validate_test.sh CMAKE BUILD_DIR
set -euo pipefail
cmake_command=$1 build_dir=$2

for tool in desktop-file-validate appstreamcli; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: skipped"
    exit 77
  fi
done

prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
"$cmake_command" --install "$build_dir" --prefix "$prefix" >/dev/null

desktop-file-validate "$prefix"/share/applications/org.pellanor.pellanor.desktop
appstreamcli validate --no-net "$prefix"/share/metainfo/org.pellanor.pellanor.metainfo.xml
# The tree as a whole: the metainfo's launchable names an installed desktop
# entry, whose icon is installed.
appstreamcli validate-tree --no-net "$prefix"
