# What a user might do with jq instead of ruff-onramp: count ruff's
# diagnostics per code (without "invalid-syntax") and find each code's rule
# family by longest prefix. Prints the number of problems and the families.
# Used by compare.sh as the jq baseline, with the family prefixes of the
# build's catalogue (<build>/catalogue.json):
#   jq -r --slurpfile catalogue BUILD/catalogue.json -f families.jq
def prefixes:
  $catalogue[0].families
  | sort_by(-length);

(reduce .[].code as $code ({}; .[$code] += 1) | del(.["invalid-syntax"])) as $counts
| ([$counts[]] | add // 0) as $problems
| [$counts | keys[] as $code | first(prefixes[] | select(. as $prefix | $code | startswith($prefix)))]
| unique
| "\($problems) \(join(" "))"
