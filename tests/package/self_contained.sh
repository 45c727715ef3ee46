#!/bin/sh
# Fails unless the ELF binary given needs no shared library but glibc's own
# (libc, libm and the rest of Debian's libc6, and the dynamic loader), so
# that it runs wherever the C library does and its package depends on libc6
# alone. Prints what it found either way.
# Usage: self_contained.sh BINARY
set -eu
binary=$1

# readelf -d lists a dynamically linked program's needs as
#  0x... (NEEDED)  Shared library: [libc.so.6]
dynamic=$(readelf -d "$binary") || {
  echo "self-contained check: readelf cannot read $binary" >&2
  exit 1
}
needed=$(printf '%s\n' "$dynamic" | sed -n 's/.*(NEEDED).*\[\(.*\)\].*/\1/p')
found=""
others=""
for library in $needed; do
  found="$found $library"
  case $library in
    # glibc's libraries, and its dynamic loader under each architecture's name
    libc.so.6 | libm.so.6 | libmvec.so.1 | libpthread.so.0 | libdl.so.2 | librt.so.1 | libresolv.so.2 | \
      libutil.so.1 | libanl.so.1 | ld-linux*.so.* | ld64.so.*) ;;
    *) others="$others $library" ;;
  esac
done
if [ -n "$others" ]; then
  echo "self-contained check: $binary needs more than glibc:$others" >&2
  exit 1
fi
echo "self-contained check: $binary needs only glibc:$found"
