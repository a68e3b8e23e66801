#!/usr/bin/env python3
"""Deterministic databases for the RONDAX benchmarks.

Writes NAME.HDR, NAME.INX and NAME.DTA in the flat-file layout that rondax
reads (see src/db):

  NAME.HDR  text with CR LF line ends: per field a name line and a length line.
  NAME.DTA  fixed-length records of (sum of the field lengths + 1) bytes, the
            fields blank-padded side by side, then one CR byte.
  NAME.INX  one entry per record in sort order: the first two characters of
            every field (2 bytes per field), then the 16-bit little-endian
            record number counted from 1; closed by a trailer entry of the
            same size whose byte 0 is '\\' and byte 2 the 0-based sort field
            (0xFF: unsorted).

Every database has 8 fields and 120-byte records. The same arguments always
give the same bytes (a private splitmix64 generator, no dependence on the
Python version's random module).

  gen_bench_db.py summary  PATH/NAME [--shuffle] [--by-custno] [--amount10]
                           [--records N] [--csv FILE]
      65,535 sales records sorted by REGION, STATE, CITY: 5 regions, 50
      states, about 3,000 cities (report groups). --shuffle stores the data
      records in a random order (the index still walks them sorted).
      --by-custno: the same records sorted by CUSTNO instead (index and
      data file), so that a report on REGION STATE CITY needs --sort.
      --amount10 makes AMOUNT 10 characters long (NOTES one shorter), the
      field that the --sum case adds up. --records N writes the first N of
      them instead (the same states and cities), sorted the same way.
      --csv FILE also writes the records in index order as comma-separated
      text, one line each, the values with their blanks cut (for tools that
      read CSV).
  gen_bench_db.py keyed    PATH/NAME [--keys spread|numeric]
      65,535 order records, each with its own CUSTNO, sorted by CUSTNO.
  gen_bench_db.py related  PATH/NAME [--keys spread|numeric]
      65,535 customer records with the same CUSTNO values (same name and
      length as in the keyed database), index sorted by CUSTNO, data
      records in entry order (random with respect to the key).

--keys spread (default): random 6-character keys of A-Z0-9, so that the
two leading key characters fall into about 1,300 different pairs.
--keys numeric: "000001".."065535", so that all keys share a handful of
leading pairs (the worst case for a lookup grouped by two key characters).
"""

import argparse
import os
import sys

RECORDS = 65535
MASK64 = (1 << 64) - 1


class SplitMix:
    def __init__(self, seed):
        self.state = seed & MASK64

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK64
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK64
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK64
        return z ^ (z >> 31)

    def below(self, n):
        return self.next() % n

    def choice(self, items):
        return items[self.below(len(items))]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


SYLLABLES = ["ash", "bel", "cor", "dun", "el", "fair", "glen", "har", "ivy", "kel",
             "lin", "mar", "nor", "oak", "pen", "quin", "ros", "sal", "tor", "wes",
             "bro", "cam", "dal", "fer", "gar", "hol", "kings", "lan", "mil", "ston"]
SUFFIXES = ["ton", "ville", "field", "burg", "ford", "port", "dale", "wood", "by", "ham"]
FIRST = ["Ann", "Bob", "Carl", "Dora", "Emil", "Faye", "Gus", "Hana", "Ivan", "Jill",
         "Kurt", "Lena", "Marc", "Nina", "Otto", "Pia", "Rolf", "Sara", "Tom", "Vera"]
LAST = ["Adams", "Baker", "Clark", "Dixon", "Evans", "Fisher", "Grant", "Hughes",
        "Irwin", "Jones", "Keller", "Lewis", "Moore", "Nolan", "Owens", "Price",
        "Quinn", "Reed", "Stone", "Turner", "Vance", "Walsh", "Young", "Zimmer"]
PRODUCTS = ["Widget", "Gadget", "Sprocket", "Flange", "Gasket", "Bracket",
            "Spindle", "Bearing", "Coupling", "Valve", "Nozzle", "Hinge"]
WORDS = ["rush", "net 30", "call first", "repeat", "backorder", "paid", "gift",
         "fragile", "samples", "promo"]


def city_name(rng):
    name = rng.choice(SYLLABLES) + rng.choice(SYLLABLES[:20]) + rng.choice(SUFFIXES)
    return name[:16].capitalize()


def pad(text, length):
    data = text.encode("ascii")[:length]
    return data + b" " * (length - len(data))


def write_database(path, fields, records, sort_field, order=None):
    """fields: [(name, length)]; records: list of value tuples in index
    order; order: data-file slot (0-based) of each record, None = same."""
    lengths = [length for _, length in fields]
    record_length = sum(lengths) + 1
    assert record_length == 120, record_length
    hdr = b"".join(pad(name, len(name)) + b"\r\n" + str(length).encode() + b"\r\n"
                   for name, length in fields)
    slots = order if order is not None else list(range(len(records)))
    data = [b""] * len(records)
    index = bytearray()
    for values, slot in zip(records, slots):
        padded = [pad(v, n) for v, n in zip(values, lengths)]
        data[slot] = b"".join(padded) + b"\r"
        for p in padded:
            index += p[:2]
        number = slot + 1
        index += bytes((number & 0xFF, number >> 8))
    trailer = bytearray(2 * len(fields) + 2)
    trailer[0] = ord("\\")
    trailer[2] = sort_field
    index += trailer
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path + ".HDR", "wb") as f:
        f.write(hdr)
    with open(path + ".DTA", "wb") as f:
        f.write(b"".join(data))
    with open(path + ".INX", "wb") as f:
        f.write(index)


def summary(path, shuffle, by_custno=False, amount_length=9, count=RECORDS, csv=None):
    rng = SplitMix(4)
    regions = ["North", "South", "East", "West", "Central"]
    states = []  # (region, code, [cities])
    used = set()
    for r in range(50):
        while True:
            code = chr(65 + rng.below(26)) + chr(65 + rng.below(26))
            if code not in used:
                used.add(code)
                break
        cities = sorted({city_name(rng) for _ in range(60)})
        states.append((regions[r % 5], code, cities))
    rows = []
    for _ in range(count):
        region, code, cities = rng.choice(states)
        rows.append((region, code, rng.choice(cities),
                     "%06d" % rng.below(1000000),
                     rng.choice(PRODUCTS) + " " + str(rng.below(100)),
                     "%5d" % (1 + rng.below(500)),
                     "%*.2f" % (amount_length, rng.below(10000000) / 100),
                     rng.choice(WORDS) if rng.below(3) == 0 else ""))
    rows.sort(key=lambda v: (v[0].lower(), v[1].lower(), v[2].lower()))
    sort_field = 0
    if by_custno:
        rows.sort(key=lambda v: v[3])
        sort_field = 3
    fields = [("REGION", 10), ("STATE", 2), ("CITY", 16), ("CUSTNO", 6),
              ("PRODUCT", 20), ("QTY", 5), ("AMOUNT", amount_length), ("NOTES", 60 - amount_length)]
    order = None
    if shuffle:
        order = list(range(count))
        rng.shuffle(order)
    write_database(path, fields, rows, sort_field, order)
    if csv is not None:
        with open(csv, "w", newline="") as f:
            for values in rows:
                f.write(",".join(v.strip() for v in values) + "\n")


def customer_keys(style):
    if style == "numeric":
        return ["%06d" % (i + 1) for i in range(RECORDS)]
    rng = SplitMix(7)
    alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
    keys = set()
    while len(keys) < RECORDS:
        keys.add("".join(alphabet[rng.below(36)] for _ in range(6)))
    return sorted(keys)


def keyed(path, style):
    rng = SplitMix(11)
    rows = []
    for n, key in enumerate(customer_keys(style)):
        rows.append((key, "%08d" % (n + 1), "199%d%02d%02d" % (rng.below(10), 1 + rng.below(12), 1 + rng.below(28)),
                     rng.choice(PRODUCTS), "%5d" % (1 + rng.below(500)),
                     "%9.2f" % (rng.below(10000000) / 100),
                     rng.choice(["open", "shipped", "billed", "closed"]),
                     rng.choice(WORDS) if rng.below(3) == 0 else ""))
    fields = [("CUSTNO", 6), ("ORDERNO", 8), ("DATE", 8), ("PRODUCT", 20),
              ("QTY", 5), ("AMOUNT", 9), ("STATUS", 10), ("NOTES", 53)]
    write_database(path, fields, rows, 0)


def related(path, style):
    rng = SplitMix(13)
    rows = []
    for key in customer_keys(style):
        rows.append((key, rng.choice(FIRST) + " " + rng.choice(LAST),
                     "%d %s Street" % (1 + rng.below(999), rng.choice(LAST)),
                     city_name(rng), chr(65 + rng.below(26)) + chr(65 + rng.below(26)),
                     "%05d" % rng.below(100000),
                     "(%03d) %03d-%04d" % (200 + rng.below(800), rng.below(1000), rng.below(10000)),
                     rng.choice(WORDS) if rng.below(4) == 0 else ""))
    fields = [("CUSTNO", 6), ("NAME", 24), ("STREET", 24), ("CITY", 16),
              ("STATE", 2), ("ZIP", 5), ("PHONE", 14), ("NOTES", 28)]
    # Customers were entered over time: the data file is in entry order, the
    # index in key order.
    order = list(range(RECORDS))
    rng.shuffle(order)
    write_database(path, fields, rows, 0, order)


def main(argv):
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("kind", choices=["summary", "keyed", "related"])
    parser.add_argument("path", help="directory and base name, e.g. /tmp/b/SALES")
    parser.add_argument("--shuffle", action="store_true")
    parser.add_argument("--by-custno", action="store_true")
    parser.add_argument("--amount10", action="store_true")
    parser.add_argument("--keys", choices=["spread", "numeric"], default="spread")
    parser.add_argument("--records", type=int, default=RECORDS,
                        help="summary only: how many records (1 to 65,535)")
    parser.add_argument("--csv", help="summary only: also write the records as CSV here")
    args = parser.parse_args(argv)
    if args.kind == "summary":
        if not 1 <= args.records <= RECORDS:
            parser.error("--records must be 1 to %d" % RECORDS)
        summary(args.path, args.shuffle, args.by_custno, 10 if args.amount10 else 9,
                args.records, args.csv)
    elif args.kind == "keyed":
        keyed(args.path, args.keys)
    else:
        related(args.path, args.keys)


if __name__ == "__main__":
    main(sys.argv[1:])
