#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# SPDX-FileCopyrightText: 2026 The Pellanor developers

# The release is told in three places that must agree: the project's
# version, the newest entry of debian/changelog (a native package, so the
# same version with no Debian revision) and the newest release of the
# AppStream metainfo, whose date is the changelog entry's day in UTC.
# usage: release_test.sh SOURCE_DIR VERSION
set -euo pipefail
source_dir=$1 version=$2

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

changelog=$source_dir/debian/changelog
metainfo=$source_dir/packaging/org.pellanor.pellanor.metainfo.xml

changelog_version=$(sed -n '1s/^pellanor (\([^)]*\)).*/\1/p' "$changelog")
[[ $changelog_version == "$version" ]] ||
  fail "debian/changelog's newest entry is '$changelog_version', the project is $version"
changelog_when=$(sed -n '0,/^ -- /s/^ -- .*>  \(.*\)$/\1/p' "$changelog")
changelog_day=$(date -u -d "$changelog_when" +%F) || fail "debian/changelog's date '$changelog_when'"

release=$(grep -m1 -o '<release [^>]*>' "$metainfo") || fail "the metainfo names no release"
release_version=$(sed -n 's/.* version="\([^"]*\)".*/\1/p' <<<"$release")
release_day=$(sed -n 's/.* date="\([^"]*\)".*/\1/p' <<<"$release")
[[ $release_version == "$version" ]] ||
  fail "the metainfo's newest release is '$release_version', the project is $version"
[[ $release_day == "$changelog_day" ]] ||
  fail "the metainfo's newest release is of $release_day, debian/changelog's of $changelog_day"
echo "release $version of $release_day"
