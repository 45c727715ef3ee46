# What a user might do with jq instead of ruff-onramp: count ruff's
# diagnostics per code (without "invalid-syntax") and find each code's rule
# family by longest prefix. Prints the number of problems and the families.
# Used by compare.sh as the jq baseline: jq -r -f families.jq
def prefixes:
  ["AIR", "ERA", "FAST", "YTT", "ANN", "ASYNC", "S", "BLE", "FBT", "B", "A", "COM", "C4", "CPY", "DTZ", "T10",
   "DJ", "EM", "EXE", "FIX", "FA", "INT", "ISC", "ICN", "LOG", "G", "INP", "PIE", "T20", "PYI", "PT", "Q", "RSE",
   "RET", "SLF", "SIM", "SLOT", "TID", "TD", "TC", "ARG", "PTH", "FLY", "I", "C90", "NPY", "PD", "N", "PERF", "E",
   "W", "DOC", "D", "F", "PGH", "PLC", "PLE", "PLR", "PLW", "UP", "FURB", "RUF", "TRY"]
  | sort_by(-length);

(reduce .[].code as $code ({}; .[$code] += 1) | del(.["invalid-syntax"])) as $counts
| ([$counts[]] | add // 0) as $problems
| [$counts | keys[] as $code | first(prefixes[] | select(. as $prefix | $code | startswith($prefix)))]
| unique
| "\($problems) \(join(" "))"
