#!/usr/bin/env python3
"""Differential check of the intake's verdicts against Python's json module.

Generates ruff-like outputs and mutations of them, has intake_verdict (the
C++ reader) judge each, and judges each again with an independent model:
Python's json module made strict (NaN and Infinity refused), duplicate "code"
members found through object_pairs_hook, and the record-shape rules (a
top-level array; each element an object with exactly one string member
"code" or a null "code" beside exactly one string "name" of a rule name's
shape, or a one-element array holding a string). The bytes are decoded with
errors="replace" first, as the tool replaces ill-formed UTF-8 inside strings
by U+FFFD before reading a code.

The intake is stricter than json.loads in three documented ways (see
fuzz/README.md): lone UTF-16 surrogate escapes, exponents beyond INT_MAX and
nesting deeper than 1000 levels. Inputs where only such a rule tells the two
apart are counted per rule; any other disagreement, and any difference in the
codes and counts of an accepted output, fails the run.
"""

import argparse
import json
import os
import random
import re
import subprocess
import sys
import tempfile
from collections import Counter

INT_MAX = 2**31 - 1
RULE_NAME = re.compile(r"[a-z0-9-]{1,128}")
MAX_DEPTH = 1000

CODES = [
    "B006", "E501", "F401", "PLR0913", "ASYNC100", "D100", "invalid-syntax", "X100", "B+006", "RUF65536",
    "", "caf\u00e9", "\U0001f600", "B\u0030\u00306", "Invalid-Syntax", "A" * 200, "x" + "\u00e9" * 100,
]
# The most of a code the intake keeps; a longer one is cut there, where a
# character ends.
MOST_CODE_BYTES = 128
KEYS = [
    "code", "code", "code", "Code", "message", "filename", "fix", "location", "url", "cell", "noqa_row", "c\u00f6de",
    "name", "name",
]
# Names that a record whose code is null may carry: rule names, and what is none.
NAMES = [
    "pytest-fixture-autouse", "invalid-syntax", "empty-percent-format-cell", "a" * 128, "a" * 129, "", "Not-A-Name",
    "x y", "caf\u00e9", "rule_name", "e501",
]
STRING_PIECES = [
    "a", "B006", " ", "\"", "\\", "/", "\b", "\f", "\n", "\r", "\t", "\x01", "\x1f", "\x7f", "\u00e9", "\u20ac",
    "\U0001f600", "\ufeff", "\ufffd",
]
TOKENS = [
    b"[", b"]", b"{", b"}", b",", b":", b'"', b"\\", b"\\u", b"\\ud800", b"\\udc00", b"\\ud83d\\ude00", b"\\u00zz",
    b"true", b"false", b"null", b"tru", b"nul", b"NaN", b"Infinity", b"-Infinity", b"-", b"0", b"01", b"1.", b".5",
    b"1e", b"1e+", b"1e2147483647", b"1e2147483648", b"1e99999999999", b"-0.0e-5", b"18446744073709551616",
    b'"code"', b'{"code":"B006"}', b'["E501"]', b"\xef\xbb\xbf", b"\xc3\xa9", b"\xc3", b"\xff", b"\xed\xa0\x80",
    b"\x00", b"\x0c", b" ", b"\n", b"\t", b"\r", b"/*", b"'",
]


# ---------------------------------------------------------------- generation

def gen_string(rng):
    parts = []
    for _ in range(rng.randrange(0, 6)):
        roll = rng.random()
        if roll < 0.55:
            parts.append(json.dumps(rng.choice(STRING_PIECES))[1:-1])  # escaped
        elif roll < 0.8:
            piece = rng.choice(STRING_PIECES)
            if ord(piece[0]) >= 0x20 and piece not in ('"', "\\"):
                parts.append(piece)  # raw
        elif roll < 0.9:
            parts.append("\\u%04x" % rng.choice([0x41, 0xe9, 0xd83d, 0xde00, 0xd800, 0xdc00, 0xfffe, 0]))
        else:
            parts.append(rng.choice(["\\ud83d\\ude00", "\\uD83D\\uDE00", "\\u0063"]))
    return ('"' + "".join(parts) + '"').encode("utf-8", "surrogatepass")


def gen_number(rng):
    return rng.choice([
        b"0", b"-0", b"7", b"-12", b"3.25", b"-0.5e+3", b"1E-400", b"1e308", b"123456789012345678901234567890",
        b"0.000000000000000000000000000001", b"1e2147483647", b"1e-2147483648", b"1.5e2147483600",
    ])


def gen_value(rng, depth):
    roll = rng.random()
    if depth > 4 or roll < 0.35:
        return rng.choice([gen_string(rng), gen_number(rng), b"true", b"false", b"null"])
    if roll < 0.65:
        return b"[" + b",".join(gen_value(rng, depth + 1) for _ in range(rng.randrange(0, 4))) + b"]"
    members = [gen_string(rng) + b":" + gen_value(rng, depth + 1) for _ in range(rng.randrange(0, 4))]
    return b"{" + b",".join(members) + b"}"


def ws(rng):
    return rng.choice([b"", b"", b"", b" ", b"\n  ", b"\t", b"\r\n"])


def gen_record(rng):
    if rng.random() < 0.25:
        return b"[" + ws(rng) + json.dumps(rng.choice(CODES)).encode() + ws(rng) + b"]"
    members = []
    for _ in range(rng.randrange(0, 5)):
        key = rng.choice(KEYS)
        if key == "code" and rng.random() < 0.9:
            value = json.dumps(rng.choice(CODES)).encode()
        elif key == "name" and rng.random() < 0.8:
            value = json.dumps(rng.choice(NAMES)).encode()
        else:
            value = gen_value(rng, 2)
        members.append(json.dumps(key).encode() + ws(rng) + b":" + ws(rng) + value)
    if rng.random() < 0.7:
        code = b"null" if rng.random() < 0.15 else json.dumps(rng.choice(CODES)).encode()
        members.insert(rng.randrange(0, len(members) + 1), b'"code": ' + code)
    return b"{" + (b"," + ws(rng)).join(members) + b"}"


def gen_output(rng):
    roll = rng.random()
    if roll < 0.05:
        depth = rng.randrange(995, 1006)
        return b'[{"code":"B006","x":' + b"[" * (depth - 2) + b"]" * (depth - 2) + b"}]"
    if roll < 0.08:
        return gen_value(rng, 0)
    records = [gen_record(rng) for _ in range(rng.randrange(0, 7))]
    return ws(rng) + b"[" + ws(rng) + (b"," + ws(rng)).join(records) + ws(rng) + b"]" + ws(rng)


def mutate(rng, data):
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(0, len(data) + 1)
        roll = rng.random()
        if roll < 0.3:
            data = data[:at] + rng.choice(TOKENS) + data[at:]
        elif roll < 0.5 and data:
            end = min(len(data), at + rng.randrange(1, 6))
            data = data[:at] + data[end:]
        elif roll < 0.65 and at < len(data):
            data = data[:at] + bytes([rng.randrange(256)]) + data[at + 1:]
        elif roll < 0.75:
            data = data[:at]
        elif roll < 0.9 and data:
            start = rng.randrange(0, len(data))
            data = data[:at] + data[start:start + rng.randrange(1, 12)] + data[at:]
        else:
            data = data[:at] + rng.choice(TOKENS) + data[at + rng.randrange(0, 4):]
    return data


# --------------------------------------------------------------------- model

class Pairs(list):
    """An object as its members in order, duplicates kept."""


class Model:
    """Judges one output; `notes` collects the documented rules that apply."""

    def __init__(self):
        self.notes = set()

    def _float(self, text):
        match = re.search(r"[eE]([+-]?)(\d+)$", text)
        if match:
            exponent = int(match.group(2))
            digits = len(re.sub(r"[^0-9]", "", text[: match.start()]))
            if exponent > INT_MAX:
                self.notes.add("exponent beyond INT_MAX")
            elif exponent > INT_MAX - digits:
                self.notes.add("exponent at INT_MAX")
        return float(text)

    @staticmethod
    def _refuse(name):
        raise ValueError("not JSON: " + name)

    def _walk(self, value, depth):
        """Depth of `value` and whether any string in it holds a lone surrogate."""
        if isinstance(value, str):
            if any(0xD800 <= ord(c) <= 0xDFFF for c in value):
                self.notes.add("lone surrogate escape")
            return depth
        if isinstance(value, Pairs):
            deepest = depth + 1
            for key, member in value:
                self._walk(key, depth + 1)
                deepest = max(deepest, self._walk(member, depth + 1))
            return deepest
        if isinstance(value, list):
            return max([depth + 1] + [self._walk(element, depth + 1) for element in value])
        return depth

    def judge(self, data):
        """None for a rejected output, else the list of [code bytes, count] in first-seen order, then
        ["name:" + rule name, count] for the records whose code is null, in first-seen order."""
        text = data.decode("utf-8", errors="replace")
        try:
            value = json.loads(text, parse_constant=self._refuse, object_pairs_hook=Pairs, parse_float=self._float)
        except (ValueError, RecursionError):
            return None
        if self._walk(value, 0) > MAX_DEPTH:
            self.notes.add("nesting deeper than 1000")
        if not isinstance(value, list) or isinstance(value, Pairs):
            return None
        tally = Counter()
        order = []
        names = Counter()
        name_order = []
        for record in value:
            if isinstance(record, Pairs):
                codes = [member for key, member in record if key == "code"]
                if len(codes) == 1 and codes[0] is None:
                    # Read by its name: exactly one string "name", of a rule name's shape.
                    found = [member for key, member in record if key == "name" and isinstance(member, str)]
                    if len(found) != 1 or not RULE_NAME.fullmatch(found[0]):
                        return None
                    if found[0] not in names:
                        name_order.append(found[0])
                    names[found[0]] += 1
                    continue
                if len(codes) != 1 or not isinstance(codes[0], str):
                    return None
                code = codes[0]
            elif isinstance(record, list) and len(record) == 1 and isinstance(record[0], str):
                code = record[0]
            else:
                return None
            encoded = code.encode("utf-8", "surrogatepass")
            if len(encoded) > MOST_CODE_BYTES:
                encoded = encoded[:MOST_CODE_BYTES].decode("utf-8", "ignore").encode("utf-8")
            if encoded not in tally:
                order.append(encoded)
            tally[encoded] += 1
        return [[code, tally[code]] for code in order] + [["name:" + name, names[name]] for name in name_order]


# ---------------------------------------------------------------------- run

def intake_verdicts(verdict, folder):
    result = subprocess.run([verdict, folder], check=True, capture_output=True)
    verdicts = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        name, kind, *rest = line.split("\t")
        if kind == "ok":
            verdicts[name] = [
                ["name:" + bytes.fromhex(field[5:].split(" ")[0]).decode() if field.startswith("name:")
                 else bytes.fromhex(field.split(" ")[0]), int(field.split(" ")[1])]
                for field in rest
            ]
        else:
            verdicts[name] = "error: " + " ".join(rest)
    return verdicts


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--verdict", required=True, help="the intake_verdict binary")
    parser.add_argument("--count", type=int, default=20000)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="folder to copy disagreeing inputs into")
    args = parser.parse_args()
    sys.setrecursionlimit(20000)
    rng = random.Random(args.seed)

    documented = Counter()
    disagreements = []
    verdict_counts = Counter()
    batch = 2000
    for first in range(0, args.count, batch):
        with tempfile.TemporaryDirectory(prefix="onramp-differential-") as folder:
            inputs = {}
            for i in range(first, min(first + batch, args.count)):
                data = gen_output(rng)
                if rng.random() < 0.6:
                    data = mutate(rng, data)
                name = "%08d" % i
                inputs[name] = data
                with open(os.path.join(folder, name), "wb") as out:
                    out.write(data)
            verdicts = intake_verdicts(args.verdict, folder)
            for name, data in inputs.items():
                model = Model()
                expected = model.judge(data)
                got = verdicts[name]
                intake_accepts = not isinstance(got, str)
                verdict_counts["accepted" if intake_accepts else "rejected"] += 1
                if intake_accepts and expected is not None and got == expected and not model.notes:
                    continue
                if not intake_accepts and expected is None:
                    continue
                if not intake_accepts and model.notes:
                    # Python accepts; one of the intake's stricter rules applies.
                    documented[" and ".join(sorted(model.notes))] += 1
                    continue
                if intake_accepts and model.notes == {"exponent at INT_MAX"} and got == expected:
                    continue  # at the edge either verdict is right
                disagreements.append((name, data, got, expected, sorted(model.notes)))
                if args.keep:
                    os.makedirs(args.keep, exist_ok=True)
                    with open(os.path.join(args.keep, name), "wb") as out:
                        out.write(data)

    print("seed %d, %d outputs: %d accepted and %d rejected by the intake" %
          (args.seed, args.count, verdict_counts["accepted"], verdict_counts["rejected"]))
    for note, count in sorted(documented.items()):
        print("  %6d rejected by the intake only, as documented: %s" % (count, note))
    for name, data, got, expected, notes in disagreements[:20]:
        print("DISAGREEMENT %s: %r\n  intake: %r\n  model:  %r %s" % (name, data[:300], got, expected, notes))
    print("%d disagreements" % len(disagreements))
    return 1 if disagreements else 0


if __name__ == "__main__":
    sys.exit(main())
