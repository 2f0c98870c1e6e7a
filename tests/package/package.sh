#!/usr/bin/env bash
# Installing as a user does it. `make install` puts every file in place with folders 0755 under
# any umask, into a stage whose name holds a blank, and says what it installed; `make uninstall`
# takes exactly those files away again, and keeps a file put in place since (even a copy of the
# same bytes, as a package's unpacking makes one), a file that changed and a file that a package
# owns. Each DESTDIR and PREFIX has its own record; a staged install is uninstalled from the
# stage, beside a live tree under the same PREFIX that stays whole. The version carries the
# commit, from git and from a tarball of git archive. The Debian package: `make deb` builds it
# with the shared C++ libraries and Debian's hardening flags, to the same bytes under umask 022
# and 077 in two folders (every folder 0755, fixed modes in the ar headers), lintian finds
# nothing to warn of, dpkg installs it, bash loads its completions (restore <TAB> offers the
# backups, under failglob too) and man finds its pages, and dpkg removes every file again. It is
# installed into a root of its own (with a copy of this machine's package database, so that its
# dependencies are checked for real): the machine's own /usr is never touched, and two runs at
# once never meet.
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

# The version the programs and the package carry.
release=$(sed -n 's/^project(torvex VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")
version=$(sh "$source_dir/packaging/version.sh" "$source_dir" "$release" | sed -n 's/^version=//p')

# Every folder below a folder 0755 and every file 0644 or 0755, as a package has them.
check_modes() {
  local wrong
  wrong=$(find "$1" -mindepth 1 \( -type d ! -perm 0755 \) -o \( -type f ! -perm 0644 ! -perm 0755 \) \
    -printf '%m %p\n')
  [ -z "$wrong" ] || fail "$2: $wrong"
}

# A staged install, beside a live tree under the same PREFIX: what uninstall removes is the
# stage's, never the live files, whether DESTDIR is given again or not. The stage's name holds a
# blank, which is used as it stands; the installer's umask does not reach the folders.
live=$work/live
stage="$work/stage dir"
for file in "${installed_files[@]}" bin/other-program; do
  mkdir -p "$live/${file%/*}"
  echo "the live $file" >"$live/$file"
done
live_before=$(tree_sums "$live")
(umask 077 && run_make install DESTDIR="$stage" PREFIX="$live")
for file in "${installed_files[@]}"; do
  [ -f "$stage$live/$file" ] || fail "make install DESTDIR put no $file in the stage: $(files_in "$work")"
  grep -qxF "  $stage$live/$file" "$work/make.log" || fail "make install did not name $file: $(cat "$work/make.log")"
done
if command -v dpkg-buildflags >/dev/null 2>&1; then
  grep -qF "Installed TORVEX $version, the build in $build/release (curses, libstdc++ and libgcc linked in, with the hardening flags of dpkg-buildflags" "$work/make.log" ||
    fail "make install does not say how its build was made: $(cat "$work/make.log")"
fi
check_modes "$stage" "make install under umask 077"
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
if make_in uninstall BUILD="$build"; then fail "a second make uninstall found something to remove"; fi

# A file put in place since the install is not the install's, even with the same bytes and time
# (a package's unpacking writes a new file and renames it over the old), and neither is one
# that changed.
run_make install DESTDIR="$stage" PREFIX="$live"
for file in "${installed_files[@]}"; do
  cp -p "$stage$live/$file" "$stage$live/$file.new"
  mv -f "$stage$live/$file.new" "$stage$live/$file"
done
staged=$(tree_sums "$stage")
run_make uninstall DESTDIR="$stage" PREFIX="$live"
[ "$(tree_sums "$stage")" = "$staged" ] || fail "make uninstall removed files put there since"
for file in "${installed_files[@]}"; do
  grep -qF "Keeping $stage$live/$file: another file was put there since make install" "$work/make.log" ||
    fail "no word of keeping $file: $(cat "$work/make.log")"
done
rm -rf "$stage"
run_make install DESTDIR="$stage" PREFIX="$live"
echo "another program's" >>"$stage$live/bin/torvex"
run_make uninstall DESTDIR="$stage" PREFIX="$live"
[ "$(files_in "$stage")" = "$stage$live/bin/torvex" ] ||
  fail "make uninstall left or took the wrong files: $(files_in "$stage")"
grep -qF "Keeping $stage$live/bin/torvex: it changed since make install put it there" \
  "$work/make.log" || fail "no word of the kept file: $(cat "$work/make.log")"
[ "$(tree_sums "$live")" = "$live_before" ] || fail "make uninstall touched the live tree"

# Each DESTDIR and PREFIX has a record of its own: with two installs, uninstall asks which one
# and then takes each away in turn.
rm -rf "$stage"
run_make install DESTDIR="$stage" PREFIX="$live"
run_make install DESTDIR="$stage" PREFIX="$work/second"
if make_in uninstall BUILD="$build"; then fail "make uninstall chose one of two installs"; fi
grep -q "in 2 places; name one" "$work/make.log" || fail "make uninstall of two: $(cat "$work/make.log")"
run_make uninstall PREFIX="$work/second"
[ -z "$(find "$stage$work/second" ! -type d)" ] || fail "make uninstall PREFIX left files"
[ -f "$stage$live/bin/torvex" ] || fail "make uninstall PREFIX took the other install's files"
run_make uninstall
[ -z "$(files_in "$stage")" ] || fail "the first install is not uninstalled: $(files_in "$stage")"
if make_in install BUILD="$build" PREFIX=""; then fail "make install PREFIX= was not refused"; fi
[ -z "$(files_in "$stage")" ] || fail "make install PREFIX= installed: $(files_in "$stage")"

prefix=$work/prefix
run_make install PREFIX="$prefix"
for file in "${installed_files[@]}"; do
  [ -f "$prefix/$file" ] || fail "make install put no $file"
done

# However little memory a command is given, it is done or ends with one line and status 1,
# never with an abort (the release programs: the test build's sanitizers cannot run under a
# memory limit). A limit too small for the system's loader is not the programs' to tell.
limited=$work/limited
"$prefix/bin/torvex-data" init --demo "$limited" >/dev/null
printf 'date,Demo Growth Fund\n2026-11-30,50.99\n' >"$work/p.csv"
"$prefix/bin/torvex-data" import --prices "$work/p.csv" "$limited" >/dev/null
out_of_memory=0
# Every 100 KiB from below what the loader needs to above what the commands need: the tables
# the programs build before main run out too.
for kb in $(seq 5000 100 8000); do
  for words in "undo --dry-run" check "restore --latest --dry-run" undo torvex; do
    status=0
    if [ "$words" = torvex ]; then
      (cd "$limited" && ulimit -v $kb && exec "$prefix/bin/torvex") </dev/null >/dev/null \
        2>"$work/err" || status=$?
    else
      # shellcheck disable=SC2086
      (ulimit -v $kb && exec "$prefix/bin/torvex-data" $words "$limited") >/dev/null \
        2>"$work/err" || status=$?
    fi
    said=$(cat "$work/err")
    case $status in
      0) ;;
      1) [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$words in $kb KiB: $said"
         [[ $said == torvex*": out of memory: the limit of $kb KiB"* ]] && out_of_memory=1 ;;
      # The loader's own words: a library it cannot map, or no room for the first thread's TLS.
      127) [[ $said == *"error while loading shared libraries"* ||
              $said == "cannot allocate TLS data structures for initial thread" ]] ||
             fail "$words in $kb KiB: $said" ;;
      *) fail "$words in $kb KiB: exit status $status: $said" ;;
    esac
  done
done
[ $out_of_memory -eq 1 ] || fail "no command ran out of memory under any of the limits"
for tool in dpkg dpkg-deb dpkg-query dpkg-shlibdeps cpack lintian man gzip readelf hardening-check git ar; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed (the Debian package is not checked)"
    exit 77
  fi
done
# The version: the release and, between releases, the commit's time and hash after it, as
# git gives them in a checkout and packaging/commit in a tarball that git archive made; without
# either, the release alone.
[[ $version =~ ^${release//./\\.}(\+git[0-9]{8}\.[0-9]{6}\.[0-9a-f]{7})?$ ]] || fail "version: $version"
mkdir "$work/tarball"
git -C "$source_dir" archive HEAD packaging | tar -x -C "$work/tarball"
from_tarball=$(sh "$work/tarball/packaging/version.sh" "$work/tarball" "$release" | sed -n 's/^version=//p')
[ "$from_tarball" = "$version" ] || fail "the version from git archive: $from_tarball, not $version"
echo '$Format:%ct %H %D$' >"$work/tarball/packaging/commit"
plain=$(sh "$work/tarball/packaging/version.sh" "$work/tarball" "$release")
[[ $plain =~ ^version=${release//./\\.}$'\n'epoch=[0-9]+$'\n'commit=$ ]] || fail "without a commit: $plain"

# The time stamps of the package are those of the last commit.
epoch=$(git -C "$source_dir" log -1 --format=%ct)
(umask 022 && run_make deb)
debs=("$build"/deb/torvex_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "not one package in $build/deb: ${debs[*]}"
deb=${debs[0]}
[ "${deb##*/}" = "torvex_${version}_$(dpkg --print-architecture).deb" ] || fail "the package is $deb"

# The same sources give the same package, built anywhere else from scratch, under another umask,
# time zone and locale.
if ! (umask 077 && TZ=Pacific/Kiritimati LC_ALL=C.UTF-8 make_in deb BUILD="$work/again"); then
  cat "$work/make.log" >&2
  fail "make deb in a second build folder failed"
fi
cmp -s "$deb" "$work/again/deb/${deb##*/}" || fail "two builds of the package differ"
unpacked=$work/unpacked
dpkg-deb -x "$deb" "$unpacked"
newest=$(find "$unpacked" -mindepth 1 -newermt "@$epoch" -print -quit)
[ -z "$newest" ] || fail "$newest is newer than the last commit"
check_modes "$unpacked" "the package"
members=$(ar tv "$deb" | cut -c1-13)
[ "$members" = "$(printf 'rw-r--r-- 0/0%.0s\n' 1 2 3)" ] || fail "the package's members: $(ar tv "$deb")"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package's version: $(dpkg-deb -f "$deb" Version)"
# The newest changelog entry is the package's version; the copyright file is machine-readable.
changelog=$(gzip -dc "$unpacked/usr/share/doc/torvex/changelog.gz")
[ "$(sed -n '1s/^torvex (\([^)]*\)).*/\1/p' <<<"$changelog")" = "$version" ] ||
  fail "the changelog starts: $(head -n 1 <<<"$changelog")"
grep -qxF "torvex ($release) unstable; urgency=medium" <<<"$changelog" || fail "no entry of $release"
head -n 1 "$unpacked/usr/share/doc/torvex/copyright" |
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in Debian's format"

# The programs link the shared libstdc++ and libgcc, and carry Debian's hardening: PIE, the
# stack protector, fortified functions, read-only relocations and immediate binding. What make
# install installs carries the same hardening.
for program in torvex torvex-data; do
  needed=$(readelf -d "$unpacked/usr/bin/$program" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  for library in libstdc++.so.6 libgcc_s.so.1 libncursesw.so.6; do
    if [ "$program" = torvex-data ] && [ "$library" = libncursesw.so.6 ]; then continue; fi
    grep -qx "$library" <<<"$needed" || fail "$program does not link $library: $needed"
  done
  for binary in "$unpacked/usr/bin/$program" "$build/release/$program"; do
    # (Control-flow protection is not among the flags of Debian 12's dpkg-buildflags.)
    hardening=$(hardening-check --nocfprotection "$binary") || fail "hardening-check: $hardening"
    for feature in "Position Independent Executable" "Stack protected" "Fortify Source functions" \
      "Read-only relocations" "Immediate binding"; do
      grep -q "^ $feature: yes" <<<"$hardening" || fail "$hardening"
    done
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

# torvex-data restore <TAB> in a data folder offers its backups (the one the import took) and
# its folders, and prints nothing else, under failglob and nullglob too.
data=$work/data
"$root/usr/bin/torvex-data" init --demo "$data" >/dev/null
printf 'date,Demo Growth Fund\n2026-11-30,99.5\n' >"$data/p.csv"
"$root/usr/bin/torvex-data" import "$data" --prices "$data/p.csv" >/dev/null
backup=$(cd "$data/backups" && ls)
[[ $backup =~ ^0001_[0-9]{4}-[0-9]{2}-[0-9]{2}_[0-9]{6}$ ]] || fail "the import's backup: $backup"
cat >"$work/restore.sh" <<'SCRIPT'
root=$1
shopt -s $2
source "$root/usr/share/bash-completion/completions/torvex-data"
COMP_WORDS=(torvex-data restore "")
COMP_CWORD=2
_torvex_data
printf '%s\n' "${COMPREPLY[@]}" | sort
SCRIPT
for shopt in failglob nullglob extglob; do
  offered=$(cd "$data" && bash --norc --noprofile "$work/restore.sh" "$root" $shopt 2>&1)
  [ "$offered" = "$(printf '%s\nbackups' "$backup")" ] || fail "restore <TAB> under $shopt: $offered"
done

run_dpkg -r torvex >"$work/remove.log" 2>&1 || fail "dpkg -r: $(cat "$work/remove.log")"
if grep -qi "warning\|error" "$work/remove.log"; then fail "dpkg -r: $(cat "$work/remove.log")"; fi
left=$(find "$root" -path "$admin" -prune -o ! -type d -print)
[ -z "$left" ] || fail "left after dpkg -r: $left"
status=$(dpkg-query --admindir="$admin" -W -f='${db:Status-Status}' torvex 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = not-installed ] || fail "torvex is $status after dpkg -r"
# make uninstall removes what make install listed; the list must still be the prefix's, not
# the one of CPack's own install for the package.
# make uninstall removes what make install listed and no file that a package owns (here one
# that a stand-in for dpkg-query says the package torvex owns); the record must still be the
# prefix's, not the one of CPack's own install for the package.
records=("$build"/release/installed/*)
[ ${#records[@]} -eq 1 ] || fail "not one record of make install: ${records[*]}"
if sed -n '3,$p' "${records[0]}" | grep -v "  $prefix/"; then fail "the record names files outside $prefix"; fi
mkdir "$work/owned"
cat >"$work/owned/dpkg-query" <<SCRIPT
#!/bin/sh
[ "\$1 \$2 \$3" = "-S -- $prefix/share/doc/torvex/README.md" ] || exit 1
echo "torvex: \$3"
SCRIPT
chmod +x "$work/owned/dpkg-query"
PATH=$work/owned:$PATH run_make uninstall
grep -qxF "Keeping $prefix/share/doc/torvex/README.md: the package torvex owns it" "$work/make.log" ||
  fail "no word of the file a package owns: $(cat "$work/make.log")"
left=$(find "$prefix" ! -type d -print)
[ "$left" = "$prefix/share/doc/torvex/README.md" ] || fail "left after make uninstall: $left"
echo "ok"
