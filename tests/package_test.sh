#!/bin/sh
# The real install, both ways, from a built tree: `cmake --install` into a
# temporary prefix, and the Debian package built by scripts/build-deb.sh (and
# from a fresh build tree, to the same bytes), checked by lintian and unpacked with
# dpkg-deb into a temporary root. Each installed binary
# must need only glibc's libraries, and runs in a project folder with a
# stand-in ruff on PATH and must print the expected fragment.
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

# cmake --install
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
[ -x "$work/prefix/bin/ruff-onramp" ] || fail "cmake --install put no bin/ruff-onramp in place"
check_man_page "$work/prefix/share/man/man1/ruff-onramp.1.gz"
check_doc "$work/prefix/share/doc/ruff-onramp"
sh "$(dirname "$0")/package/self_contained.sh" "$work/prefix/bin/ruff-onramp" || fail "the installed binary needs more than glibc"
check_runs "$work/prefix/bin/ruff-onramp"

# The Debian package
deb=$(sh "$source_dir/scripts/build-deb.sh" "$build" "$work/package" 2> "$work/deb.log") ||
  fail "build-deb.sh: $(cat "$work/deb.log")"
[ -f "$deb" ] || fail "build-deb.sh made no $deb"
# Reproducible: a fresh build tree of the same sources, configured with the same
# SOURCE_DATE_EPOCH, packages to the same bytes.
SOURCE_DATE_EPOCH=$(cat "$build/doc/source-date-epoch") cmake -S "$source_dir" -B "$work/build2" \
  -DCMAKE_BUILD_TYPE=Release > "$work/build2.log" 2>&1 &&
  cmake --build "$work/build2" --target ruff-onramp >> "$work/build2.log" 2>&1 ||
  fail "the second build failed: $(tail -n 20 "$work/build2.log")"
deb2=$(sh "$source_dir/scripts/build-deb.sh" "$work/build2" "$work/package2" 2> "$work/deb.log") ||
  fail "build-deb.sh of the second build: $(cat "$work/deb.log")"
cmp -s "$deb" "$deb2" || fail "two builds of the same sources give different packages: $(cmp "$deb" "$deb2")"
for field in Homepage Static-Built-Using; do
  [ -n "$(dpkg-deb -f "$deb" "$field")" ] || fail "the package has no $field field"
done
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
sh "$(dirname "$0")/package/self_contained.sh" "$work/root/usr/bin/ruff-onramp" || fail "the packaged binary needs more than glibc"
check_runs "$work/root/usr/bin/ruff-onramp"

echo "package test: cmake --install and $(basename "$deb") install a working ruff-onramp"
