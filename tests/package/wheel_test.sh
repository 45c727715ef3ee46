#!/bin/sh
# Builds the sdist and the wheel offline, checks the wheel's tag, contents and version, and
# runs ruff-onramp installed from it into a fresh venv.
# Usage: wheel_test.sh SOURCE_DIR VERSION (VERSION: CMake's PROJECT_VERSION)
set -eu
test_name=wheel_test
. "$(dirname "$0")/common.sh"
common_init "$@"
"$python" -c 'import build, setuptools, wheel, venv' 2> /dev/null ||
  skip_without python3-build python3-setuptools python3-wheel python3-venv

copy_source "$work/source"
# Without arguments build makes the sdist, then the wheel from the unpacked sdist: a file the
# build needs and the sdist lacks fails here.
"$python" -m build --no-isolation --outdir "$work/dist" "$work/source" > "$work/build.log" 2>&1 ||
  fail "python3 -m build failed: $(tail -n 40 "$work/build.log")"

tag=$(expected_wheel_tag)
wheel=$work/dist/ruff_onramp-$version-$tag.whl
[ -f "$wheel" ] || fail "no $(basename "$wheel") among: $(ls "$work/dist")"
sdist=$(find "$work/dist" -maxdepth 1 -name "ruff[-_]onramp-$version.tar.gz")
[ -n "$sdist" ] || fail "no sdist of version $version among: $(ls "$work/dist")"

# Every entry of the wheel with its permissions, then the fields of its WHEEL and METADATA.
"$python" - "$wheel" "$version" > "$work/wheel-listing" <<'PYTHON'
import sys, zipfile
wheel, version = sys.argv[1], sys.argv[2]
with zipfile.ZipFile(wheel) as archive:
    for entry in archive.infolist():
        print("entry", oct(entry.external_attr >> 16 & 0o777), entry.filename)
    binary = archive.read(f"ruff_onramp-{version}.data/scripts/ruff-onramp")
    print("binary-magic", binary[:4].hex())
    for name in ("WHEEL", "METADATA"):
        text = archive.read(f"ruff_onramp-{version}.dist-info/{name}").decode()
        for line in text.split("\n\n", 1)[0].splitlines():
            print(name, line)
PYTHON
data=ruff_onramp-$version.data
grep -qx "entry 0o755 $data/scripts/ruff-onramp" "$work/wheel-listing" ||
  fail "no executable $data/scripts/ruff-onramp in the wheel: $(cat "$work/wheel-listing")"
grep -qx "binary-magic 7f454c46" "$work/wheel-listing" || fail "the wheel's ruff-onramp is no ELF binary"
grep -qx "entry 0o644 $data/data/share/man/man1/ruff-onramp.1" "$work/wheel-listing" ||
  fail "no man page in the wheel: $(cat "$work/wheel-listing")"
others=$(grep '^entry ' "$work/wheel-listing" | cut -d' ' -f3 |
  grep -v -e "^$data/scripts/ruff-onramp\$" -e "^$data/data/share/man/man1/ruff-onramp\.1\$" \
    -e "^ruff_onramp-$version\.dist-info/") || true
[ -z "$others" ] || fail "the wheel carries more than the binary and the man page: $others"
grep -qx "WHEEL Tag: $tag" "$work/wheel-listing" || fail "the WHEEL file has another tag than $tag"
grep -qx "WHEEL Root-Is-Purelib: false" "$work/wheel-listing" || fail "the wheel says it is pure"
grep -qx "METADATA Name: ruff-onramp" "$work/wheel-listing" || fail "the wheel is not named ruff-onramp"
grep -qx "METADATA Version: $version" "$work/wheel-listing" || fail "the wheel's version is not $version"
if grep -q "^METADATA Requires-Dist:" "$work/wheel-listing"; then
  fail "the wheel requires other packages: $(grep "^METADATA Requires-Dist:" "$work/wheel-listing")"
fi

# pip installs the binary into the venv's bin/ and the man page under its share/, and removes both.
"$python" -m venv "$work/venv"
"$work/venv/bin/python" -m pip install "$wheel" > "$work/pip.log" 2>&1 ||
  fail "pip install of the wheel failed: $(cat "$work/pip.log")"
[ -x "$work/venv/bin/ruff-onramp" ] || fail "pip put no bin/ruff-onramp into the venv"
# The manylinux tag promises a binary that needs nothing but glibc.
sh "$(dirname "$0")/self_contained.sh" "$work/venv/bin/ruff-onramp" > "$work/self-contained.log" 2>&1 ||
  fail "$(cat "$work/self-contained.log")"
[ -s "$work/venv/share/man/man1/ruff-onramp.1" ] || fail "pip put no share/man/man1/ruff-onramp.1 into the venv"
check_runs "$work/venv/bin/ruff-onramp"
"$work/venv/bin/python" -m pip uninstall -y ruff-onramp > "$work/pip.log" 2>&1 ||
  fail "pip uninstall failed: $(cat "$work/pip.log")"
[ ! -e "$work/venv/bin/ruff-onramp" ] || fail "pip uninstall left bin/ruff-onramp"
[ ! -e "$work/venv/share/man/man1/ruff-onramp.1" ] || fail "pip uninstall left the man page"

echo "wheel test: $(basename "$sdist") and $(basename "$wheel") build, install and run"
