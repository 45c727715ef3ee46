#!/bin/sh
# The published wheels, built by scripts/build-wheels.sh from a copy of the checkout: one each
# for manylinux_2_17 and musllinux_1_2, x86_64 and aarch64. Each one's tag, in its file name
# and its WHEEL file, is the one auditwheel show finds for it. pip installs the x86_64 ones
# (manylinux into a fresh venv; musllinux, which pip takes for no platform of a glibc machine,
# with --platform into a folder), and they must print what the reference build prints, on a
# project with a stand-in ruff and on the example project with native ruff. The aarch64
# binaries run under qemu's user mode emulation on the example project with a stand-in ruff
# and must print what the x86_64 ones print. zig, auditwheel and native ruff come from the
# package index, qemu and the aarch64 C library from Debian's qemu-user-static and
# libc6-arm64-cross: without any of them the test skips, and fails under CI=true.
# Usage: wheels_test.sh SOURCE_DIR VERSION REFERENCE_BINARY
set -eu
test_name=wheels_test
. "$(dirname "$0")/common.sh"
common_init "$@"
qemu=$(command -v qemu-aarch64-static) || skip_without qemu-user-static
aarch64_glibc=/usr/aarch64-linux-gnu
[ -e "$aarch64_glibc/lib/ld-linux-aarch64.so.1" ] || skip_without libc6-arm64-cross
newest=$(sh "$source_dir/scripts/native-ruff.sh" --pins | tail -n 1)
native=$(sh "$source_dir/scripts/native-ruff.sh" --bin "$newest") ||
  skip "native ruff $newest is not installed (scripts/native-ruff.sh installs it from the package index)"

copy_source "$work/source"
status=0
sh "$work/source/scripts/build-wheels.sh" "$work/dist" > "$work/build.log" 2>&1 || status=$?
[ "$status" -eq 75 ] && skip_without_index "zig and auditwheel (scripts/pins/wheel-tools.txt)"
[ "$status" -eq 0 ] || fail "scripts/build-wheels.sh failed: $(tail -n 40 "$work/build.log")"
tools=$(sh "$source_dir/scripts/python-tools.sh" --installed "$source_dir/scripts/pins/wheel-tools.txt")
[ -f "$work/dist/ruff_onramp-$version.tar.gz" ] || fail "no sdist of version $version among: $(ls "$work/dist")"
for file in LICENSE licenses/NOTICE; do
  tar -tzf "$work/dist/ruff_onramp-$version.tar.gz" "ruff_onramp-$version/$file" > /dev/null 2>&1 ||
    fail "the sdist carries no $file"
done

# The example project, and a stand-in ruff that reports problems of several families there.
example=$work/source/examples/legacy-app
sh "$source_dir/tests/stand-in-ruff.sh" "$work/fixed-ruff" script \
  "echo '[{\"code\": \"B006\"}, {\"code\": \"E501\"}, {\"code\": \"ANN001\"}, {\"code\": \"D100\"}, {\"code\": \"PTH123\"}]'"
(cd "$example" && PATH="$native:/usr/bin:/bin" "$reference" > "$work/native-expected" 2> /dev/null) ||
  fail "the reference $reference fails on the example project with native ruff"
(cd "$example" && PATH="$work/fixed-ruff:/usr/bin:/bin" "$reference" > "$work/fixed-expected" 2> /dev/null) ||
  fail "the reference $reference fails on the example project with the stand-in ruff"

# pip for the installs with --platform, which put the files into a folder of their own.
"$python" -m venv "$work/pip"

# Runs PROGRAM... in the example project with the ruff of BIN_DIR; what it prints goes to OUT.
run_example() {
  bin_dir=$1
  out=$2
  shift 2
  (cd "$example" && PATH="$bin_dir:/usr/bin:/bin" "$@" > "$out" 2> "$work/err") ||
    fail "$* exited with status $? on the example project: $(cat "$work/err")"
}

found=""
for wheel in "$work/dist"/*.whl; do
  name=$(basename "$wheel")
  tag=${name#"ruff_onramp-$version-py3-none-"}
  tag=${tag%.whl}
  found="$found $tag"
  arch=${tag#*linux_*_*_}

  # The platform tag: the file name's, the WHEEL file's, auditwheel's.
  "$tools/auditwheel" show --json "$wheel" > "$work/show.json" 2> "$work/show.log" ||
    fail "auditwheel show $name failed: $(cat "$work/show.log")"
  "$python" - "$wheel" "$version" "$work/show.json" > "$work/tags" <<'PYTHON' || fail "cannot read $name"
import json, sys, zipfile
wheel, version, show = sys.argv[1:]
with zipfile.ZipFile(wheel) as archive:
    fields = archive.read(f"ruff_onramp-{version}.dist-info/WHEEL").decode().splitlines()
    print("wheel", " ".join(line.split(": ", 1)[1] for line in fields if line.startswith("Tag: ")))
    binary = archive.read(f"ruff_onramp-{version}.data/scripts/ruff-onramp")
    print("machine", {62: "x86_64", 183: "aarch64"}.get(int.from_bytes(binary[18:20], "little"), "other"))
    names = archive.namelist()
    licenses = [f"ruff_onramp-{version}.dist-info/licenses/{name}" for name in ("LICENSE", "licenses/NOTICE")]
    print("licenses", "yes" if all(name in names for name in licenses) else "missing")
print("auditwheel", json.load(open(show))["overall_tag"])
PYTHON
  grep -qx "wheel py3-none-$tag" "$work/tags" || fail "$name: its WHEEL file says $(sed -n 's/^wheel //p' "$work/tags")"
  grep -qx "auditwheel $tag" "$work/tags" || fail "$name: auditwheel show says $(sed -n 's/^auditwheel //p' "$work/tags")"
  grep -qx "machine $arch" "$work/tags" || fail "$name: its binary is for $(sed -n 's/^machine //p' "$work/tags")"
  grep -qx "licenses yes" "$work/tags" || fail "$name: carries no LICENSE and licenses/NOTICE"

  # Installed by pip; each x86_64 one runs natively, each aarch64 one under qemu.
  rm -rf "$work/install"
  case $tag in
    manylinux_*_x86_64)
      "$python" -m venv "$work/install"
      "$work/install/bin/python" -m pip install --no-index --no-deps "$wheel" > "$work/pip.log" 2>&1 ||
        fail "pip install $name into a venv failed: $(cat "$work/pip.log")"
      ;;
    *)
      "$work/pip/bin/python" -m pip install --no-index --no-deps --only-binary :all: --platform "$tag" \
        --target "$work/install" \
        "$wheel" > "$work/pip.log" 2>&1 || fail "pip install --platform $tag $name failed: $(cat "$work/pip.log")"
      ;;
  esac
  program=$work/install/bin/ruff-onramp
  [ -x "$program" ] || fail "pip put no bin/ruff-onramp in place from $name"
  case $tag in
    *_x86_64)
      check_runs "$program"
      run_example "$native" "$work/out" "$program"
      cmp -s "$work/out" "$work/native-expected" ||
        fail "$name: with native ruff $newest on the example project it printed: $(cat "$work/out")"
      run_example "$work/fixed-ruff" "$work/fixed-$tag" "$program"
      ;;
    manylinux_*_aarch64) run_example "$work/fixed-ruff" "$work/fixed-$tag" "$qemu" -L "$aarch64_glibc" "$program" ;;
    musllinux_*_aarch64) run_example "$work/fixed-ruff" "$work/fixed-$tag" "$qemu" "$program" ;;
  esac
  cmp -s "$work/fixed-$tag" "$work/fixed-expected" ||
    fail "$name: on the example project with the stand-in ruff it printed: $(cat "$work/fixed-$tag")"
done

expected=" manylinux_2_17_aarch64 manylinux_2_17_x86_64 musllinux_1_2_aarch64 musllinux_1_2_x86_64"
[ "$found" = "$expected" ] || fail "the wheels built are for$found, not for$expected"
echo "wheels test: ruff-onramp $version for$found: tagged as auditwheel shows, installed by pip, and all print the same"
