#!/usr/bin/env bash
# Installing as a user does it. `make install` into a prefix puts every file in place and
# `make uninstall` takes exactly those away again, also after a `make deb` in between; a staged
# install (DESTDIR) is uninstalled from the stage, beside a live tree under the same PREFIX that
# stays whole. The Debian package: `make deb` builds it with the shared C++ libraries and
# Debian's hardening flags, twice to the same bytes, lintian finds nothing to warn of, dpkg
# installs it, bash loads its completions and man finds its pages, and dpkg removes every file
# again. It is installed into a root of its own (with a copy of this machine's package database,
# so that its dependencies are checked for real): the machine's own /usr is never touched, and
# two runs at once never meet.
#   package.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_dir=$1
build=$2

for tool in make cmake sha256sum; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# The outer make's job server is not this one's.
make_in() {
  env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL -u DESTDIR -u PREFIX \
    make -C "$source_dir" --no-print-directory "$@" JOBS=4 >"$work/make.log" 2>&1
}
run_make() {
  if ! make_in "$@" BUILD="$build"; then
    cat "$work/make.log" >&2
    fail "make $* failed"
  fi
}
installed_files=(bin/torvex bin/torvex-data share/man/man1/torvex.1.gz
  share/man/man1/torvex-data.1.gz share/bash-completion/completions/torvex
  share/bash-completion/completions/torvex-data share/doc/torvex/README.md
  share/doc/torvex/copyright share/doc/torvex/changelog.gz)
# Every file below a folder with its checksum, to tell that a tree stayed whole.
tree_sums() { (cd "$1" && find . ! -type d -exec sha256sum {} + | sort); }
files_in() { find "$1" ! -type d -print; }

# A staged install, beside a live tree under the same PREFIX: what uninstall removes is the
# stage's, never the live files, whether DESTDIR is given again or not.
live=$work/live
stage=$work/stage
for file in "${installed_files[@]}" bin/other-program; do
  mkdir -p "$live/${file%/*}"
  echo "the live $file" >"$live/$file"
done
live_before=$(tree_sums "$live")
run_make install DESTDIR="$stage" PREFIX="$live"
for file in "${installed_files[@]}"; do
  [ -f "$stage$live/$file" ] || fail "make install DESTDIR put no $file in the stage"
done
[ "$(tree_sums "$live")" = "$live_before" ] || fail "make install DESTDIR changed the live tree"
staged=$(tree_sums "$stage")
for wrong in "DESTDIR=$work/elsewhere" "DESTDIR=" "PREFIX=$work/other"; do
  if make_in uninstall BUILD="$build" "$wrong"; then fail "make uninstall $wrong was not refused"; fi
  grep -q "nothing was removed" "$work/make.log" || fail "make uninstall $wrong: $(cat "$work/make.log")"
  [ "$(tree_sums "$stage")" = "$staged" ] || fail "make uninstall $wrong removed staged files"
done
run_make uninstall
[ -z "$(files_in "$stage")" ] || fail "left in the stage after make uninstall: $(files_in "$stage")"
[ "$(tree_sums "$live")" = "$live_before" ] || fail "make uninstall touched the live tree"
# A file that changed since the install (a package put its own there, say) is not the install's.
run_make install DESTDIR="$stage" PREFIX="$live"
echo "another program's" >"$stage$live/bin/torvex"
run_make uninstall DESTDIR="$stage" PREFIX="$live"
[ "$(files_in "$stage")" = "$stage$live/bin/torvex" ] ||
  fail "make uninstall left or took the wrong files: $(files_in "$stage")"
grep -q "Keeping $stage$live/bin/torvex" "$work/make.log" || fail "no word of the kept file"
[ "$(tree_sums "$live")" = "$live_before" ] || fail "make uninstall touched the live tree"
if make_in uninstall BUILD="$build"; then fail "a second make uninstall found something to remove"; fi

prefix=$work/prefix
run_make install PREFIX="$prefix"
for file in "${installed_files[@]}"; do
  [ -f "$prefix/$file" ] || fail "make install put no $file"
done
for tool in dpkg dpkg-deb dpkg-query dpkg-shlibdeps cpack lintian man gzip readelf hardening-check git; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (the Debian package is not checked)"
    exit 77
  fi
done
# The time stamps of the package are those of the last commit.
epoch=$(git -C "$source_dir" log -1 --format=%ct)
run_make deb
debs=("$build"/deb/torvex_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $build/deb: ${debs[*]}"
deb=${debs[0]}

# The same sources give the same package, built anywhere else from scratch.
if ! make_in deb BUILD="$work/again"; then
  cat "$work/make.log" >&2
  fail "make deb in a second build folder failed"
fi
cmp -s "$deb" "$work/again/deb/${deb##*/}" || fail "two builds of the package differ"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
newest=$(find "$unpacked" -mindepth 1 -newermt "@$epoch" -print -quit)
[ -z "$newest" ] || fail "$newest is newer than the last commit"

# The programs link the shared libstdc++ and libgcc, and carry Debian's hardening: PIE, the
# stack protector, fortified functions, read-only relocations and immediate binding.
for program in torvex torvex-data; do
  needed=$(readelf -d "$unpacked/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in libstdc++.so.6 libgcc_s.so.1 libncursesw.so.6; do
    if [ "$program" = torvex-data ] && [ "$library" = libncursesw.so.6 ]; then continue; fi
    grep -qx "$library" <<<"$needed" || fail "$program does not link $library: $needed"
  done
  # (Control-flow protection is not among the flags of Debian 12's dpkg-buildflags.)
  hardening=$(hardening-check --nocfprotection "$unpacked/usr/bin/$program") ||
    fail "hardening-check $program: $hardening"
  for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
    "Read-only relocations" "Immediate binding"; do
    grep -q "^ $feature: yes" <<<"$hardening" || fail "$program: $hardening"
  done
done

# Errors and warnings both fail; the notes for information do not.
lintian --fail-on error,warning "$deb" 2>/dev/null || fail "lintian: $(lintian "$deb" 2>&1)"

root=$work/root
admin=$root/var/lib/dpkg
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
cp /var/lib/dpkg/status "$admin/status"
# The copy lists what is installed, but not its files: empty lists keep dpkg from warning.
dpkg-query --admindir="$admin" -W -f='${binary:Package}\n' |
  while IFS= read -r package; do : >"$admin/info/$package.list"; done
not_root=()
[ "$(id -u)" -eq 0 ] || not_root=(--force-not-root)
run_dpkg() { dpkg "${not_root[@]}" --root="$root" --log=/dev/null "$@"; }

run_dpkg -i "$deb" >"$work/install.log" 2>&1 || fail "dpkg -i: $(cat "$work/install.log")"
if grep -qi "warning\|error" "$work/install.log"; then fail "dpkg -i: $(cat "$work/install.log")"; fi
[ "$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' torvex)" = installed ] ||
  fail "torvex is not installed after dpkg -i"

# What the package put in place works from there.
version=$("$root/usr/bin/torvex-data" --version | head -n 1)
[ "$version" = "torvex-data $(dpkg-deb -f "$deb" Version)" ] || fail "torvex-data --version: $version"
"$root/usr/bin/torvex" --version >/dev/null || fail "torvex --version"
for page in torvex torvex-data; do
  found=$(MANPATH="$root/usr/share/man" man -w "$page")
  [ "$found" = "$root/usr/share/man/man1/$page.1.gz" ] || fail "man -w $page: $found"
done
for file in README.md copyright changelog.gz; do
  [ -f "$root/usr/share/doc/torvex/$file" ] || fail "no /usr/share/doc/torvex/$file"
done

# bash-completion finds the completions by the program's name, as when Tab is pressed; without
# bash-completion the file is loaded as it stands.
cat >"$work/complete.sh" <<'SCRIPT'
root=$1 program=$2
loader=/usr/share/bash-completion/bash_completion
if [ -f "$loader" ]; then
  export XDG_DATA_DIRS=$root/usr/share
  source "$loader"
  if declare -F _comp_load >/dev/null; then _comp_load "$program"; else _completion_loader "$program"; fi
else
  source "$root/usr/share/bash-completion/completions/$program"
fi
complete -p "$program"
SCRIPT
for program in torvex-data:_torvex_data torvex:_torvex; do
  name=${program%%:*}
  shown=$(bash --norc --noprofile "$work/complete.sh" "$root" "$name" 2>&1) || true
  [ "$shown" = "complete -F ${program#*:} $name" ] || fail "complete -p $name: $shown"
done

run_dpkg -r torvex >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
if grep -qi "warning\|error" "$work/remove.log"; then fail "dpkg -r: $(cat "$work/remove.log")"; fi
left=$(find "$root" -path "$admin" -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after dpkg -r: $left"
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' torvex 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "torvex is $status after dpkg -r"
# make uninstall removes what make install listed; the list must still be the prefix's, not
# the one of CPack's own install for the package.
manifest=$build/release/installed.txt
if sed -n '3,$p' "$manifest" | grep -v "  $prefix/"; then fail "installed.txt names files outside $prefix"; fi
run_make uninstall
left=$(find "$prefix" ! -type d -print)
[ -z "$left" ] || fail "left after make uninstall: $left"
[ ! -e "$prefix/share/doc/torvex" ] || fail "make uninstall left share/doc/torvex"
echo "ok"
