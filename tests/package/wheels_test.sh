#!/bin/sh
# The published wheels, built by scripts/build-wheels.sh from a copy of the checkout: one each
# for manylinux_2_17 and musllinux_1_2, x86_64 and aarch64, for win_amd64 and win_arm64, and for
# macosx_11_0_arm64 and macosx_10_15_x86_64. Each carries LICENSE and licenses/NOTICE, its
# WHEEL file says the tag its file name has, and its binary is where ruff's own wheels keep
# theirs (.data/scripts/ruff-onramp, .exe on Windows). A Linux wheel's tag is the one auditwheel
# show finds for it. pip installs the x86_64 ones (manylinux into a fresh venv; musllinux, which
# pip takes for no platform of a glibc machine, with --platform into a folder), and they must
# print what the reference build prints, on a project with a stand-in ruff and on the example
# project with native ruff. The aarch64 binaries run under qemu's user mode emulation on the
# example project with a stand-in ruff and must print what the x86_64 ones print.
# The win_amd64 wheel's program runs under wine with ruff's own ruff.exe on the example project
# and a standard-library copy, and must print what the reference build prints with native ruff
# (tests/windows/windows_test.sh native). Nothing here runs a Mach-O or an arm64 Windows binary,
# so the macOS and Windows binaries are also checked from their bytes (foreign_binary.py): a
# Mach-O binary for the tag's processor and macOS release, linking /usr/lib/libSystem.B.dylib
# alone, with no weak imports, and on arm64 with a code signature whose every page hash
# matches; a PE image for
# the tag's processor that imports KERNEL32 and the Universal C Runtime's DLLs alone. pip
# installs each with --platform into a folder, the same bytes as the wheel's.
# zig, auditwheel and native ruff come from the package index, qemu and the aarch64 C library
# from Debian's qemu-user-static and libc6-arm64-cross: without any of them the test skips,
# and fails under CI=true.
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

# The facts of a Windows or macOS binary, one a line, into OUT.
foreign_facts() {
  "$python" "$source_dir/tests/package/foreign_binary.py" "$1" > "$2" || fail "cannot read the binary of $name"
}

# Checks the Mach-O binary of a macosx_MAJOR_MINOR_ARCH wheel: that macOS release, that
# processor, libSystem alone, no weak import, and on arm64 a valid signature.
check_macos() {
  release=${tag#macosx_}
  release=$(echo "${release%_"$arch"}" | tr _ .)
  foreign_facts "$1" "$work/facts"
  for fact in "format macho" "arch $arch" "minos $release"; do
    grep -qx "$fact" "$work/facts" || fail "$name: its binary is not '$fact': $(cat "$work/facts")"
  done
  grep '^dylib ' "$work/facts" > "$work/dylibs" || true
  [ "$(cat "$work/dylibs")" = "dylib /usr/lib/libSystem.B.dylib" ] ||
    fail "$name: its binary links more or less than /usr/lib/libSystem.B.dylib: $(cat "$work/dylibs")"
  ! grep '^weak ' "$work/facts" > "$work/weak" ||
    fail "$name: its binary imports weakly, null on a macOS older than the one that has them: $(cat "$work/weak")"
  case $arch in
    arm64)
      grep -q '^signature ok ' "$work/facts" ||
        fail "$name: arm64 macOS runs only a signed binary, and its $(grep '^signature' "$work/facts")"
      # The check of the signature itself: one byte of the first page changed must fail it.
      "$python" -c 'import sys; data = bytearray(open(sys.argv[1], "rb").read()); data[100] ^= 1; open(sys.argv[2], "wb").write(data)' \
        "$1" "$work/changed"
      foreign_facts "$work/changed" "$work/changed-facts"
      grep -qx 'signature bad page 0' "$work/changed-facts" ||
        fail "$name: with a byte of its first page changed, its signature reads as $(grep '^signature' "$work/changed-facts")"
      ;;
    *) grep -qx 'signature none' "$work/facts" || grep -q '^signature ok ' "$work/facts" ||
         fail "$name: its $(grep '^signature' "$work/facts")" ;;
  esac
}

# Checks the PE image of a win_ARCH wheel: that processor, and imports of KERNEL32 and the
# Universal C Runtime alone (so no C++ runtime DLL, and not the old msvcrt.dll).
check_windows() {
  foreign_facts "$1" "$work/facts"
  for fact in "format pe" "arch $arch"; do
    grep -qx "$fact" "$work/facts" || fail "$name: its binary is not '$fact': $(cat "$work/facts")"
  done
  ! grep '^dll ' "$work/facts" | grep -vix 'dll kernel32\.dll' | grep -vi '^dll api-ms-win-crt-[a-z0-9-]*\.dll$' > "$work/dlls" ||
    fail "$name: its binary imports DLLs besides KERNEL32 and the UCRT's: $(cat "$work/dlls")"
  grep -qix 'dll kernel32.dll' "$work/facts" && grep -qi '^dll api-ms-win-crt-runtime-' "$work/facts" ||
    fail "$name: its binary does not import KERNEL32 and the UCRT: $(cat "$work/facts")"
}

found=""
for wheel in "$work/dist"/*.whl; do
  name=$(basename "$wheel")
  tag=${name#"ruff_onramp-$version-py3-none-"}
  tag=${tag%.whl}
  found="$found $tag"
  case $tag in
    *linux_*) arch=${tag#*linux_*_*_} binary=ruff-onramp ;;
    macosx_*_arm64) arch=arm64 binary=ruff-onramp ;;
    macosx_*_x86_64) arch=x86_64 binary=ruff-onramp ;;
    win_amd64) arch=x86_64 binary=ruff-onramp.exe ;;
    win_arm64) arch=arm64 binary=ruff-onramp.exe ;;
    *) fail "$name: a tag no wheel is to have" ;;
  esac

  # The platform tag: the file name's, the WHEEL file's, and for Linux auditwheel's.
  "$python" - "$wheel" "$version" "$binary" "$work/binary" > "$work/tags" <<'PYTHON' || fail "cannot read $name"
import sys, zipfile
wheel, version, binary, out = sys.argv[1:]
with zipfile.ZipFile(wheel) as archive:
    fields = archive.read(f"ruff_onramp-{version}.dist-info/WHEEL").decode().splitlines()
    print("wheel", " ".join(line.split(": ", 1)[1] for line in fields if line.startswith("Tag: ")))
    data = archive.read(f"ruff_onramp-{version}.data/scripts/{binary}")
    open(out, "wb").write(data)
    if data[:4] == b"\x7fELF":
        print("machine", {62: "x86_64", 183: "aarch64"}.get(int.from_bytes(data[18:20], "little"), "other"))
    names = archive.namelist()
    licenses = [f"ruff_onramp-{version}.dist-info/licenses/{name}" for name in ("LICENSE", "licenses/NOTICE")]
    print("licenses", "yes" if all(name in names for name in licenses) else "missing")
PYTHON
  grep -qx "wheel py3-none-$tag" "$work/tags" || fail "$name: its WHEEL file says $(sed -n 's/^wheel //p' "$work/tags")"
  grep -qx "licenses yes" "$work/tags" || fail "$name: carries no LICENSE and licenses/NOTICE"
  case $tag in
    *linux_*)
      "$tools/auditwheel" show --json "$wheel" > "$work/show.json" 2> "$work/show.log" ||
        fail "auditwheel show $name failed: $(cat "$work/show.log")"
      shown=$("$python" -c 'import json, sys; print(json.load(open(sys.argv[1]))["overall_tag"])' "$work/show.json")
      [ "$shown" = "$tag" ] || fail "$name: auditwheel show says $shown"
      grep -qx "machine $arch" "$work/tags" || fail "$name: its binary is for $(sed -n 's/^machine //p' "$work/tags")"
      ;;
    macosx_*) check_macos "$work/binary" ;;
    win_*) check_windows "$work/binary" ;;
  esac
  # The win_amd64 wheel's own program, under wine with ruff's own ruff.exe, prints what the
  # Linux build prints with native ruff, on the example project and a standard-library copy.
  if [ "$tag" = win_amd64 ]; then
    cp "$work/binary" "$work/ruff-onramp.exe"
    status=0
    ONRAMP_WINDOWS_PROGRAM="$work/ruff-onramp.exe" sh "$source_dir/tests/windows/windows_test.sh" native \
      "$source_dir" "$work/windows" "$reference" > "$work/windows.log" 2>&1 || status=$?
    [ "$status" -eq 77 ] && skip "the win_amd64 program cannot run here: $(tail -n 1 "$work/windows.log")"
    [ "$status" -eq 0 ] || fail "$name: under wine: $(tail -n 20 "$work/windows.log")"
    sed -n 's/^windows_native: /wheels test: the win_amd64 program under wine: /p' "$work/windows.log"
  fi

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
  program=$work/install/bin/$binary
  [ -f "$program" ] || fail "pip put no bin/$binary in place from $name"
  case $tag in
    macosx_* | win_*)
      cmp -s "$program" "$work/binary" || fail "pip put another bin/$binary in place from $name than it holds"
      continue
      ;;
  esac
  [ -x "$program" ] || fail "pip put no executable bin/ruff-onramp in place from $name"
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

expected=" macosx_10_15_x86_64 macosx_11_0_arm64 manylinux_2_17_aarch64 manylinux_2_17_x86_64 musllinux_1_2_aarch64"
expected="$expected musllinux_1_2_x86_64 win_amd64 win_arm64"
[ "$found" = "$expected" ] || fail "the wheels built are for$found, not for$expected"
echo "wheels test: ruff-onramp $version for$found: tagged as built for, installed by pip; the Linux ones print the same," \
  "the Windows and macOS binaries need only their systems' own libraries"
