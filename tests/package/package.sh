#!/usr/bin/env bash
# Installing as a user does it. `make install` into a prefix puts every file in place and
# `make uninstall` takes them away again, also after a `make deb` in between. The Debian
# package: `make deb` builds it, lintian finds nothing to warn of, dpkg installs it, bash loads
# its completions and man finds its pages, and dpkg removes every file again. It is installed
# into a root of its own (with a copy of this machine's package database, so that its
# dependencies are checked for real): the machine's own /usr is never touched, and two runs at
# once never meet.
#   package.sh SOURCE-FOLDER BUILD-FOLDER
set -euo pipefail
source_dir=$1
build=$2

for tool in dpkg dpkg-deb dpkg-query dpkg-shlibdeps cpack lintian man gzip; do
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
run_make() {
  if ! env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL \
    make -C "$source_dir" --no-print-directory "$@" BUILD="$build" JOBS=4 >"$work/make.log" 2>&1; then
    cat "$work/make.log" >&2
    fail "make $* failed"
  fi
}
installed_files=(bin/torvex bin/torvex-data share/man/man1/torvex.1.gz
  share/man/man1/torvex-data.1.gz share/bash-completion/completions/torvex
  share/bash-completion/completions/torvex-data share/doc/torvex/README.md
  share/doc/torvex/copyright share/doc/torvex/changelog.gz)

prefix=$work/prefix
run_make install PREFIX="$prefix"
for file in "${installed_files[@]}"; do
  [ -f "$prefix/$file" ] || fail "make install put no $file"
done
run_make deb
debs=("$build"/deb/torvex_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $build/deb: ${debs[*]}"
deb=${debs[0]}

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
version=$("$root/usr/bin/torvex-data" --version)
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
manifest=$build/release/install_manifest.txt
if grep -v "^$prefix/" "$manifest"; then fail "install_manifest.txt names files outside $prefix"; fi
run_make uninstall
left=$(find "$prefix" ! -type d -print)
[ -z "$left" ] || fail "left after make uninstall: $left"
[ ! -e "$prefix/share/doc/torvex" ] || fail "make uninstall left share/doc/torvex"
echo "ok"
