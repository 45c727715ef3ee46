#!/bin/sh
# The real install, both ways, from a built tree: `cmake --install` into a
# temporary prefix, and the Debian package built by CPack and unpacked with
# dpkg-deb into a temporary root. Each installed binary must need only
# glibc's libraries, and runs in a project folder with a stand-in ruff on
# PATH and must print the expected fragment.
# Usage: package_test.sh BUILD_DIR VERSION
set -eu
build=$1
version=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/onramp-package-XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
  echo "package test: $*" >&2
  exit 1
}

# A project whose ruff reports one bugbear problem.
mkdir -p "$work/project"
sh "$(dirname "$0")/stand-in-ruff.sh" "$work/stand-in" script "echo '[{\"code\": \"B006\"}]'"
cat > "$work/expected-fragment" <<'FRAGMENT'
[tool.ruff]
lint.select = [ "ALL" ]
lint.ignore = [
  "COM812",  # incompatible with ruff format in 0.14
  "D203",    # incompatible to D211
  "D212",    # incompatible to D213
  "B",       # https://docs.astral.sh/ruff/rules/#flake8-bugbear-b
]
FRAGMENT

# Runs an installed binary in the project and checks what it prints.
check_runs() {
  (cd "$work/project" && PATH="$work/stand-in:/usr/bin:/bin" "$1" > "$work/out" 2> "$work/err") ||
    fail "$1 exited with status $?: $(cat "$work/err")"
  cmp -s "$work/out" "$work/expected-fragment" || fail "$1 printed: $(cat "$work/out")"
  grep -q "^This project has 1 problems" "$work/err" || fail "$1 summarised: $(cat "$work/err")"
}

check_man_page() {
  [ -s "$1" ] || fail "no man page at $1"
  if command -v groff > /dev/null 2>&1; then
    warnings=$(groff -man -ww -z "$1" 2>&1) || fail "groff could not read $1"
    [ -z "$warnings" ] || fail "groff warns about $1: $warnings"
  fi
}

# cmake --install
cmake --install "$build" --prefix "$work/prefix" > "$work/install.log" || fail "cmake --install: $(cat "$work/install.log")"
[ -x "$work/prefix/bin/ruff-onramp" ] || fail "cmake --install put no bin/ruff-onramp in place"
check_man_page "$work/prefix/share/man/man1/ruff-onramp.1"
sh "$(dirname "$0")/package/self_contained.sh" "$work/prefix/bin/ruff-onramp" || fail "the installed binary needs more than glibc"
check_runs "$work/prefix/bin/ruff-onramp"

# The Debian package
cpack --config "$build/CPackConfig.cmake" -B "$work/package" > "$work/cpack.log" 2>&1 || fail "cpack: $(cat "$work/cpack.log")"
deb=$(find "$work/package" -maxdepth 1 -name "ruff-onramp_${version}_*.deb")
[ -n "$deb" ] || fail "cpack made no ruff-onramp_${version}_*.deb: $(ls "$work/package")"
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
grep -q ' \./usr/share/man/man1/ruff-onramp\.1$' "$work/contents" || fail "no man page in the package"
dpkg-deb -x "$deb" "$work/root"
check_man_page "$work/root/usr/share/man/man1/ruff-onramp.1"
sh "$(dirname "$0")/package/self_contained.sh" "$work/root/usr/bin/ruff-onramp" || fail "the packaged binary needs more than glibc"
check_runs "$work/root/usr/bin/ruff-onramp"

echo "package test: cmake --install and $(basename "$deb") install a working ruff-onramp"
