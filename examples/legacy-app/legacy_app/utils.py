import re
import subprocess

SKU_PATTERN = re.compile("^[A-Z]{3}-\d{4}$")

cache = {}


def isValidSku(sku):
    return SKU_PATTERN.match(sku) != None


def parse_price(Value):
    if type(Value) == str:
        Value = Value.replace("$", "").replace(",", "")
    try:
        return float(Value)
    except Exception as e:
        return None


def memo(key, compute):
    global cache
    if not key in cache:
        cache[key] = compute()
    return cache[key]


normalize = lambda s: s.strip().lower()


def git_revision():
    out = subprocess.check_output("git rev-parse --short HEAD", shell=True)
    return out.decode().strip()


def chunks(seq, n):
    for i in range(0, len(seq), n):
        yield seq[i:i+n]


def merge_dicts(a, b):
    result = dict()
    for k in a:
        result[k] = a[k]
    for k in b:
        result[k] = b[k]
    return result
