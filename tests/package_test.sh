#!/bin/sh
# The real install, both ways, from a built tree: `cmake --install` into a
# temporary prefix, and the Debian package built by scripts/build-deb.sh, as it
# ships: from a Release build (the tree itself when it is one, else a fresh
# Release tree), and again from another fresh Release tree, to the same bytes;
# checked by lintian and unpacked with dpkg-deb into a temporary root. Each
# installed binary must need only glibc's libraries, and runs in a project
# folder with a stand-in ruff on PATH and must print the expected fragment.
# The project's address is written in one place, pyproject.toml's Homepage:
# the package's Homepage field and its copyright file's Source must be that,
# or both left out when it has none, in the tree's state and in both states.
# Usage: package_test.sh BUILD_DIR VERSION
set -eu
test_name=package_test
build=$1
. "$(dirname "$0")/package/common.sh"
common_init "$(dirname "$0")/.." "$2" "$build/ruff-onramp"

# The compressed man page: groff has no warning about it, and at 80 columns
# no line is wider.
check_man_page() {
  [ -s "$1" ] || fail "no man page at $1"
  if command -v groff > /dev/null 2>&1; then
    warnings=$(gzip -dc "$1" | groff -man -ww -z 2>&1) || fail "groff could not read $1"
    [ -z "$warnings" ] || fail "groff warns about $1: $warnings"
  fi
  if command -v man > /dev/null 2>&1; then
    wide=$(MANWIDTH=80 man -l "$1" | awk 'length > 80') || fail "man could not show $1"
    [ -z "$wide" ] || fail "lines of $1 are wider than 80 columns: $wide"
  fi
}

# Debian's documentation files, as lintian wants them.
check_doc() {
  grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$1/copyright" ||
    fail "no machine-readable copyright file in $1"
  gzip -dc "$1/changelog.gz" | head -n 1 | grep -q "^ruff-onramp ($version) " ||
    fail "the changelog in $1 does not start with version $version"
}

# The project's address in pyproject.toml FILE: its Homepage under [project.urls], or nothing.
homepage_of() {
  "$python" -c 'import sys, tomllib; print(tomllib.load(open(sys.argv[1], "rb"))["project"].get("urls", {}).get("Homepage", ""))' "$1" ||
    fail "cannot read $1"
}

# check_address WHAT HOMEPAGE CONTROL COPYRIGHT: the control file's Homepage field and the
# copyright file's Source (in its first paragraph) are HOMEPAGE, and both are absent when it
# is empty.
check_address() {
  for pair in "Homepage $3" "Source $4"; do
    field=${pair%% *}
    file=${pair#* }
    lines=$(sed -n "/^\$/q; /^$field:/p" "$file")
    if [ -z "$2" ]; then
      [ -z "$lines" ] || fail "$1: pyproject.toml has no Homepage, yet $file has: $lines"
    else
      [ "$lines" = "$field: $2" ] || fail "$1: $file should have '$field: $2', has '$lines'"
    fi
  done
}

homepage=$(homepage_of "$source_dir/pyproject.toml")

# cmake --install
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
[ -x "$work/prefix/bin/ruff-onramp" ] || fail "cmake --install put no bin/ruff-onramp in place"
check_man_page "$work/prefix/share/man/man1/ruff-onramp.1.gz"
check_doc "$work/prefix/share/doc/ruff-onramp"
check_address "cmake --install" "$homepage" "$build/doc/control" "$work/prefix/share/doc/ruff-onramp/copyright"
sh "$(dirname "$0")/package/self_contained.sh" "$work/prefix/bin/ruff-onramp" || fail "the installed binary needs more than glibc"
check_runs "$work/prefix/bin/ruff-onramp"

# A fresh build tree of the sources, configured as the package ships (Release), with the
# tree's compiler and the same SOURCE_DATE_EPOCH: DIR.
release_tree() {
  compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  SOURCE_DATE_EPOCH=$(cat "$build/doc/source-date-epoch") cmake -S "$source_dir" -B "$1" \
    -DCMAKE_BUILD_TYPE=Release ${compiler:+"-DCMAKE_CXX_COMPILER=$compiler"} > "$1.log" 2>&1 &&
    cmake --build "$1" --target ruff-onramp >> "$1.log" 2>&1 ||
    fail "the Release build in $1 failed: $(tail -n 20 "$1.log")"
}

# The Debian package, from the tree when it is a Release build, else from a fresh one.
packaged=$build
if [ "$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")" != Release ]; then
  packaged=$work/build1
  release_tree "$packaged"
fi
deb=$(sh "$source_dir/scripts/build-deb.sh" "$packaged" "$work/package" 2> "$work/deb.log") ||
  fail "build-deb.sh: $(cat "$work/deb.log")"
[ -f "$deb" ] || fail "build-deb.sh made no $deb"
# Reproducible: another fresh Release tree of the same sources packages to the same bytes.
release_tree "$work/build2"
deb2=$(sh "$source_dir/scripts/build-deb.sh" "$work/build2" "$work/package2" 2> "$work/deb.log") ||
  fail "build-deb.sh of the second build: $(cat "$work/deb.log")"
cmp -s "$deb" "$deb2" || fail "two builds of the same sources give different packages: $(cmp "$deb" "$deb2")"
[ -n "$(dpkg-deb -f "$deb" Static-Built-Using)" ] || fail "the package has no Static-Built-Using field"
[ "$(dpkg-deb -f "$deb" Section)" = python ] || fail "the package's section is not python"
[ "$(dpkg-deb -f "$deb" Package)" = ruff-onramp ] || fail "the package is not named ruff-onramp"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "the package version is not $version"
depends=$(dpkg-deb -f "$deb" Depends)
case $depends in
  *,* | *"|"*) fail "the package depends on more than libc6: $depends" ;;
  "libc6 (>= "*")") ;;
  *) fail "the package depends on more than libc6: $depends" ;;
esac
dpkg-deb -c "$deb" > "$work/contents"
grep -q ' \./usr/bin/ruff-onramp$' "$work/contents" || fail "no usr/bin/ruff-onramp in the package"
grep -q ' \./usr/share/man/man1/ruff-onramp\.1\.gz$' "$work/contents" || fail "no compressed man page in the package"
command -v lintian > /dev/null 2>&1 || fail "lintian is not installed (scripts/ensure-test-deps.sh installs it)"
# lintian unpacks into TMPDIR: the work folder, so nothing stays behind.
TMPDIR=$work lintian --fail-on error --display-info "$deb" > "$work/lintian.log" 2>&1 || fail "lintian: $(cat "$work/lintian.log")"
grep -E '^[EWI]: ' "$work/lintian.log" || true
dpkg-deb -x "$deb" "$work/root"
check_man_page "$work/root/usr/share/man/man1/ruff-onramp.1.gz"
check_doc "$work/root/usr/share/doc/ruff-onramp"
dpkg-deb -f "$deb" > "$work/deb-control"
check_address "the package" "$homepage" "$work/deb-control" "$work/root/usr/share/doc/ruff-onramp/copyright"

# Both states of the address, whichever the sources are in: a copy of them without
# [project.urls], and one with a Homepage, each configured; the Debian files follow.
copy_source "$work/address"
awk '/^\[project\.urls\]/ { skip = 1; next } /^\[/ { skip = 0 } !skip' "$source_dir/pyproject.toml" \
  > "$work/address/pyproject.toml"
for address in "" https://example.org/ruff-onramp; do
  if [ -n "$address" ]; then
    printf '\n[project.urls]\nHomepage = "%s"\n' "$address" >> "$work/address/pyproject.toml"
  fi
  [ "$(homepage_of "$work/address/pyproject.toml")" = "$address" ] || fail "the copy's pyproject.toml is not as meant"
  rm -rf "$work/address-build"
  cmake -S "$work/address" -B "$work/address-build" > "$work/address.log" 2>&1 ||
    fail "configuring with Homepage '$address' failed: $(tail -n 20 "$work/address.log")"
  check_address "configured with Homepage '$address'" "$address" "$work/address-build/doc/control" \
    "$work/address-build/doc/copyright"
done
sh "$(dirname "$0")/package/self_contained.sh" "$work/root/usr/bin/ruff-onramp" || fail "the packaged binary needs more than glibc"
check_runs "$work/root/usr/bin/ruff-onramp"

echo "package test: cmake --install and $(basename "$deb") install a working ruff-onramp"
