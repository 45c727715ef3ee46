#!/bin/sh
# Writes DIR/ruff, the stand-in for ruff that every test puts on PATH: a shell
# script whose body is BODY. MODE is the kind of file it is: "script" (an
# executable #!/bin/sh script), "not-executable" (the same without execute
# permission) or "no-shebang" (executable, BODY alone with no #!/bin/sh line
# first: the system cannot run it unless BODY starts with a #! line of its own).
# Usage: stand-in-ruff.sh DIR MODE BODY
set -eu
[ $# -eq 3 ] || { echo "usage: stand-in-ruff.sh DIR MODE BODY" >&2; exit 2; }
dir=$1
mode=$2
body=$3
mkdir -p "$dir"
case $mode in
  script | not-executable) printf '#!/bin/sh\n%s\n' "$body" > "$dir/ruff" ;;
  no-shebang) printf '%s\n' "$body" > "$dir/ruff" ;;
  *) echo "stand-in-ruff.sh: unknown mode '$mode'" >&2; exit 2 ;;
esac
if [ "$mode" = not-executable ]; then
  chmod 644 "$dir/ruff"
else
  chmod 755 "$dir/ruff"
fi
