#!/bin/sh
# The version of a build and the time its files carry, from the commit it is built from.
#
#   version.sh SOURCE-FOLDER RELEASE
#
# prints three lines: version=, epoch= and commit=. A build of the commit tagged vRELEASE is
# RELEASE itself; any other commit's is RELEASE+gitDATE.TIME.HASH (1.1+git20261225.235311.6ed6769)
# with the commit's time in UTC, so that a package of a later commit upgrades an earlier one,
# also on the same day. The commit is git's when SOURCE-FOLDER is the top of a checkout; in a
# tarball made by git archive, packaging/commit names it (export-subst fills it in). Without
# either the version is RELEASE, and the time that of the newest entry of packaging/changelog.in.
set -eu
source_dir=$1
release=$2

epoch= hash= tags=
top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null || true)
if [ -n "$top" ] && [ "$(cd "$top" && pwd -P)" = "$(cd "$source_dir" && pwd -P)" ]; then
  epoch=$(git -C "$source_dir" log -1 --format=%ct)
  hash=$(git -C "$source_dir" log -1 --format=%H)
  tags=$(git -C "$source_dir" tag --points-at HEAD)
else
  # "EPOCH HASH REFS" from git archive; the unexpanded line of a checkout starts with $Format.
  line=$(cat "$source_dir/packaging/commit")
  case $line in
    [0-9]*)
      epoch=${line%% *}
      line=${line#* }
      hash=${line%% *}
      # "HEAD -> main, tag: v1.1, ..."
      tags=$(printf '%s\n' "${line#"$hash"}" | tr ',' '\n' | sed -n 's/^ *tag: //p')
      ;;
  esac
fi

if [ -z "$epoch" ]; then
  entry=$(sed -n 's/^ -- .*>  //p' "$source_dir/packaging/changelog.in" | head -n 1)
  echo "version=$release"
  echo "epoch=$(date -u -d "$entry" +%s)"
  echo "commit="
  exit 0
fi
short=$(printf '%.7s' "$hash")
if printf '%s\n' "$tags" | grep -qx "v$release"; then
  version=$release
else
  version=$release+git$(date -u -d "@$epoch" +%Y%m%d.%H%M%S).$short
fi
echo "version=$version"
echo "epoch=$epoch"
echo "commit=$short"
