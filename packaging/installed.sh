#!/bin/sh
# What `make install` put in place, and `make uninstall` taking exactly that away again.
#
#   installed.sh record LIST MANIFEST DESTDIR PREFIX
#   installed.sh remove LIST DESTDIR-GIVEN DESTDIR PREFIX-GIVEN PREFIX
#
# record writes LIST: the DESTDIR and PREFIX of the install, then a line per file that CMake's
# MANIFEST names, with its checksum, as the file lies on disk (DESTDIR included: CMake's own
# list leaves it out, so that it names the live files of a staged install).
# remove deletes each file of LIST that still holds what was installed, under the DESTDIR and
# PREFIX of the install; a DESTDIR or PREFIX given that differs from them refuses, and a file
# changed since (another install, a package) is kept and named. Then LIST goes.
set -eu

record() {
  list=$1 manifest=$2 destdir=$3 prefix=$4
  {
    printf 'destdir %s\n' "$destdir"
    printf 'prefix %s\n' "$prefix"
    while IFS= read -r file || [ -n "$file" ]; do
      [ -n "$file" ] && sha256sum -- "$destdir$file"
    done <"$manifest"
  } >"$list.new"
  mv -f -- "$list.new" "$list"
}

remove() {
  list=$1 destdir_given=$2 destdir=$3 prefix_given=$4 prefix=$5
  if [ ! -f "$list" ]; then
    echo "Nothing to uninstall: $list is missing (make install writes it)" >&2
    exit 1
  fi
  installed_destdir=$(sed -n '1s/^destdir //p' "$list")
  installed_prefix=$(sed -n '2s/^prefix //p' "$list")
  if [ "$destdir_given" = yes ] && [ "$destdir" != "$installed_destdir" ]; then
    echo "make install used DESTDIR=$installed_destdir, not DESTDIR=$destdir: nothing was removed" >&2
    exit 1
  fi
  if [ "$prefix_given" = yes ] && [ "$prefix" != "$installed_prefix" ]; then
    echo "make install used PREFIX=$installed_prefix, not PREFIX=$prefix: nothing was removed" >&2
    exit 1
  fi
  sed -n '3,$p' "$list" | while IFS= read -r line; do
    sum=${line%% *}
    file=${line#*  }
    [ -f "$file" ] || [ -L "$file" ] || continue
    if [ -L "$file" ] || [ "$(sha256sum <"$file")" != "$sum  -" ]; then
      echo "Keeping $file: it changed since make install put it there"
      continue
    fi
    echo "Removing $file"
    rm -f -- "$file"
    case $file in */share/doc/torvex/*) rmdir -- "${file%/*}" 2>/dev/null || true ;; esac
  done
  rm -f -- "$list"
}

command=$1
shift
case $command in
  record) record "$@" ;;
  remove) remove "$@" ;;
  *) echo "installed.sh: record or remove" >&2; exit 2 ;;
esac
