#!/bin/sh
# `make install` and `make uninstall`: putting the files in place with a record of each one,
# and taking exactly those away again.
#
#   installed.sh install BUILD DEFAULT-PREFIX HOW
#   installed.sh uninstall BUILD DEFAULT-PREFIX
#
# DESTDIR and PREFIX come from the environment as they were typed (make puts the ones given on
# its command line there), so that a path with a blank or a quote is used as it stands; a
# PREFIX not given is DEFAULT-PREFIX, and a relative one is taken from the current folder.
#
# install runs CMake's install of BUILD, says what it put where (HOW says how BUILD was built),
# and records each file under BUILD/installed/, one record for each DESTDIR and PREFIX: the
# file's device, inode, size and time with its checksum, as the file lies on disk (DESTDIR
# included). uninstall picks the record that the DESTDIR and PREFIX given name (either may be
# left out while only one record fits) and removes each file that is still the very one the
# install made: a file put there since under the same name, even with the same bytes (a
# package's unpacking, another install), is kept with a line saying why, and so is one that a
# package owns. Then the record goes, and the folder of documents when it is empty.
set -eu

fail() {
  echo "$*" >&2
  exit 1
}

# The absolute form of a path, without following links ("" stays "").
absolute() {
  case $1 in
    '') echo '' ;;
    *) realpath -ms -- "$1" ;;
  esac
}

# Refuses a DESTDIR or PREFIX that cannot be used as given.
check_path() {
  name=$1 value=$2
  case $value in
    *'
'*) fail "$name holds a line break: nothing was done" ;;
  esac
}

settings() {
  default_prefix=$1
  destdir_given=${DESTDIR+yes} prefix_given=${PREFIX+yes}
  check_path DESTDIR "${DESTDIR-}"
  check_path PREFIX "${PREFIX-}"
  if [ "$prefix_given" = yes ] && [ -z "$PREFIX" ]; then fail "PREFIX is empty: nothing was done"; fi
  destdir=$(absolute "${DESTDIR-}")
  prefix=$(absolute "${PREFIX-$default_prefix}")
}

# The record of one DESTDIR and PREFIX.
record_of() {
  printf '%s\n%s\n' "$1" "$2" | sha256sum | cut -c1-16
}

identity() {
  stat -c '%d %i %s %.9Y' -- "$1"
}

install() {
  build=$1 how=$3
  settings "$2"
  manifest=$build/install_manifest.txt
  rm -f -- "$manifest"
  DESTDIR=$destdir cmake --install "$build" --prefix "$prefix" >"$build/install.log" ||
    fail "cmake --install failed: $(cat "$build/install.log")"
  echo "Installed $("$build/torvex" --version | head -n 1), the build in $build ($how)," \
    "with the prefix $prefix${destdir:+, staged in $destdir}:"
  mkdir -p "$build/installed"
  record=$build/installed/$(record_of "$destdir" "$prefix")
  printf 'destdir %s\nprefix %s\n' "$destdir" "$prefix" >"$record.new"
  while IFS= read -r file || [ -n "$file" ]; do
    [ -n "$file" ] || continue
    echo "  $destdir$file"
    sum=$(sha256sum <"$destdir$file")
    printf '%s %s  %s\n' "$(identity "$destdir$file")" "${sum%% *}" "$destdir$file" >>"$record.new"
  done <"$manifest"
  mv -f -- "$record.new" "$record"
  echo "make uninstall takes them away again."
}

# A word in single quotes for the shell.
quoted() {
  printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")"
}

# What make uninstall says to take one record's files away.
command_of() {
  destdir=$(sed -n '1s/^destdir //p' "$1")
  prefix=$(sed -n '2s/^prefix //p' "$1")
  echo "  make uninstall${destdir:+ DESTDIR=$(quoted "$destdir")} PREFIX=$(quoted "$prefix")"
}

# Whether any file of a record is still there.
any_left() {
  sed -n '3,$p' "$1" | while IFS= read -r line; do
    file=${line#* * * * *  }
    if [ -e "$file" ] || [ -L "$file" ]; then
      echo "$file"
      break
    fi
  done | grep -q .
}

# The one record that the DESTDIR and PREFIX given fit, or the reason there is none.
pick_record() {
  build=$1
  picked= count=0 all=0
  for record in "$build"/installed/*; do
    [ -f "$record" ] || continue
    if ! any_left "$record"; then
      echo "Forgetting the install under $(sed -n '2s/^prefix //p' "$record"): none of its files is left"
      rm -f -- "$record"
      continue
    fi
    all=$((all + 1))
    if [ "$destdir_given" = yes ] && [ "$(sed -n '1s/^destdir //p' "$record")" != "$destdir" ]; then
      continue
    fi
    if [ "$prefix_given" = yes ] && [ "$(sed -n '2s/^prefix //p' "$record")" != "$prefix" ]; then
      continue
    fi
    picked=$record
    count=$((count + 1))
  done
  [ "$all" -gt 0 ] || fail "Nothing to uninstall: make install from $build has put nothing in place"
  [ "$count" -ne 1 ] || return 0
  if [ "$count" -eq 0 ]; then
    where=${destdir_given:+DESTDIR=$destdir}
    where=$where${prefix_given:+${where:+ }PREFIX=$prefix}
    echo "make install from $build put nothing under $where: nothing was removed. It installed:" >&2
  else
    echo "make install from $build installed TORVEX in $count places; name one with DESTDIR" \
      "and PREFIX: nothing was removed." >&2
  fi
  for record in "$build"/installed/*; do [ ! -f "$record" ] || command_of "$record" >&2; done
  exit 1
}

# The package that owns an installed path, if any (only a live install can meet one).
owner() {
  [ -z "$destdir" ] && command -v dpkg-query >/dev/null 2>&1 || return 0
  for path in "$1" "$(readlink -f -- "$1")"; do
    # An absolute path without wildcards is looked up as it stands.
    pattern=$(printf '%s' "$path" | sed 's/[][*?\\]/\\&/g')
    found=$(dpkg-query -S -- "$pattern" 2>/dev/null | sed -n '1s/: .*//p') || continue
    if [ -n "$found" ]; then
      echo "$found"
      return 0
    fi
  done
}

uninstall() {
  build=$1
  settings "$2"
  pick_record "$build"
  destdir=$(sed -n '1s/^destdir //p' "$picked")
  sed -n '3,$p' "$picked" | while IFS= read -r line; do
    id=$(echo "$line" | cut -d' ' -f1-4)
    sum=$(echo "$line" | cut -d' ' -f5)
    file=${line#* * * * *  }
    if [ ! -e "$file" ] && [ ! -L "$file" ]; then continue; fi
    now=$(identity "$file")
    if [ -L "$file" ] || [ ! -f "$file" ] || [ "${now% * *}" != "${id% * *}" ]; then
      echo "Keeping $file: another file was put there since make install (a package's, say)"
      continue
    fi
    if [ "$now" != "$id" ] || [ "$(sha256sum <"$file")" != "$sum  -" ]; then
      echo "Keeping $file: it changed since make install put it there"
      continue
    fi
    package=$(owner "$file")
    if [ -n "$package" ]; then
      echo "Keeping $file: the package $package owns it"
      continue
    fi
    echo "Removing $file"
    rm -f -- "$file"
    case $file in */share/doc/torvex/*) rmdir -- "${file%/*}" 2>/dev/null || true ;; esac
  done
  rm -f -- "$picked"
}

command=$1
shift
case $command in
  install) install "$@" ;;
  uninstall) uninstall "$@" ;;
  *) fail "installed.sh: install or uninstall" ;;
esac
