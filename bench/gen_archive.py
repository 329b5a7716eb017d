#!/usr/bin/env python3
"""Makes the archives for the extraction benchmarks: big.zip (about 300 MB, thousands of entries
of mixed sizes and compressibility), many.zip (100,000 small entries, so it needs the 64-bit end
records) and many65k.zip (65,000 small entries, plain end record).

Usage: gen_archive.py [DATA_DIR]   (default /tmp/docsalv-bench)
The contents are drawn from fixed seeds, so every run makes the same archives.
"""

import os
import random
import sys
import zipfile

WORD_COUNT = 6000
TEXT_POOL_BYTES = 8 << 20


def MakeWords(rng):
    letters = "etaoinshrdlcumwfgypbvkjxqz"
    weights = [12, 9, 8, 8, 7, 7, 6, 6, 6, 4, 4, 3, 3, 2, 2, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1]
    words = set()
    while len(words) < WORD_COUNT:
        length = rng.choice([1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 7, 8, 9, 11])
        words.add("".join(rng.choices(letters, weights, k=length)))
    return sorted(words)


def MakeTextPool(rng):
    """Pseudo-prose: words drawn with a Zipf-like weighting, so it compresses like real text."""
    words = MakeWords(rng)
    weights = [1.0 / (rank + 1) for rank in range(len(words))]
    lines = []
    size = 0
    while size < TEXT_POOL_BYTES:
        line = " ".join(rng.choices(words, weights, k=rng.randint(4, 18)))
        line = line.capitalize() + rng.choice([".", ".", ".", ",", ";", "?"]) + "\n"
        lines.append(line)
        size += len(line)
    return "".join(lines).encode("ascii")


def TextBytes(rng, pool, size):
    """A slice of the pool that starts at a random place; long texts wrap around."""
    out = bytearray()
    while len(out) < size:
        start = rng.randrange(0, len(pool) - 1)
        out += pool[start:start + (size - len(out))]
    return bytes(out)


def LogUniform(rng, low, high):
    return int(round(low * (high / low) ** rng.random()))


def Add(archive, name, data, stored):
    info = zipfile.ZipInfo(name, date_time=(2024, 5, 17, 12, 0, 0))
    info.compress_type = zipfile.ZIP_STORED if stored else zipfile.ZIP_DEFLATED
    info.external_attr = 0o644 << 16
    archive.writestr(info, data, compresslevel=6)


def MakeBig(path, rng, pool):
    entries = []
    # Small files: mostly text, some random (already compressed media), some stored.
    for index in range(4000):
        kind = rng.choices(["text", "random", "stored-text", "stored-random"], [70, 18, 7, 5])[0]
        folder = "docs/part%02d/sec%d" % (index % 40, index % 7)
        entries.append(("%s/file%05d.%s" % (folder, index, "bin" if "random" in kind else "txt"),
                        kind, LogUniform(rng, 100, 64 << 10)))
    # Medium files, half text and half incompressible.
    for index in range(320):
        kind = rng.choice(["text", "random", "text", "random", "stored-random"])
        entries.append(("media/m%03d/item%04d.%s" % (index % 16, index, "dat" if "random" in kind else "log"),
                        kind, LogUniform(rng, 64 << 10, 2 << 20)))
    # A few large entries: a big text log, random data deflated and stored, a stored text dump.
    entries += [
        ("large/server.log", "text", 48 << 20),
        ("large/backup.img", "random", 32 << 20),
        ("large/video.raw", "stored-random", 32 << 20),
        ("large/dump.sql", "stored-text", 20 << 20),
    ]
    rng.shuffle(entries)
    with zipfile.ZipFile(path, "w", allowZip64=True) as archive:
        for name, kind, size in entries:
            if "random" in kind:
                data = rng.randbytes(size)
            else:
                data = TextBytes(rng, pool, size)
            Add(archive, name, data, kind.startswith("stored"))
    return len(entries)


def MakeMany(path, rng, pool, count):
    with zipfile.ZipFile(path, "w") as archive:
        for index in range(count):
            name = "d%03d/f%06d.txt" % (index // 1000, index)
            Add(archive, name, TextBytes(rng, pool, rng.randint(20, 2000)), False)
    return count


def main():
    data_dir = sys.argv[1] if len(sys.argv) > 1 else "/tmp/docsalv-bench"
    os.makedirs(data_dir, exist_ok=True)
    rng = random.Random(20240517)
    pool = MakeTextPool(rng)
    makers = (
        ("big.zip", MakeBig, 1),
        # More than 65,535 entries: the writer adds the 64-bit end records.
        ("many.zip", lambda path, rng, pool: MakeMany(path, rng, pool, 100000), 2),
        # The most a plain end record can count, for readers without the 64-bit records.
        ("many65k.zip", lambda path, rng, pool: MakeMany(path, rng, pool, 65000), 3),
    )
    for name, maker, seed in makers:
        path = os.path.join(data_dir, name)
        if os.path.exists(path):
            print("%s exists, kept" % path)
            continue
        count = maker(path + ".part", random.Random(seed), pool)
        os.replace(path + ".part", path)
        print("%s: %d entries, %.1f MB" % (path, count, os.path.getsize(path) / 1e6))


if __name__ == "__main__":
    main()
