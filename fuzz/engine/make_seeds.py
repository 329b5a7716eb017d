# Writes a few small archives as the fuzz corpus's starting points (run once; output in seeds/).
import os, struct, zlib

def entry(name, data, method=8, flags=0):
    payload = zlib.compress(data)[2:-4] if method == 8 else data
    return dict(name=name.encode(), data=data, payload=payload, method=method, flags=flags)

def build(entries, prefix=b""):
    out = bytearray(prefix)
    central = bytearray()
    for e in entries:
        off = len(out) - len(prefix)
        crc = zlib.crc32(e["data"]) & 0xFFFFFFFF
        out += struct.pack("<IHHHIIIIHH", 0x04034B50, 20, e["flags"], e["method"], 0x5A8C6000, crc,
                           len(e["payload"]), len(e["data"]), len(e["name"]), 0) + e["name"] + e["payload"]
        central += struct.pack("<IBBHHHIIIIHHHHHII", 0x02014B50, 30, 3, 20, e["flags"], e["method"],
                               0x5A8C6000, crc, len(e["payload"]), len(e["data"]), len(e["name"]),
                               0, 0, 0, 0, 0, off) + e["name"]
    cd = len(out) - len(prefix)
    out += central
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, len(entries), len(entries), len(central), cd, 0)
    return bytes(out)

os.makedirs("seeds", exist_ok=True)
text = b"<w:p><w:t>Hello salvage</w:t></w:p>" * 20
seeds = {
    "two_entries.zip": build([entry("word/document.xml", text), entry("a.txt", b"stored", 0)]),
    "prefixed.zip": build([entry("x.bin", bytes(range(256)) * 4)], prefix=b"STUB" * 8),
    "dirs.zip": build([entry("d/", b"", 0), entry("d/e/f.txt", b"f" * 100), entry("../up", b"u", 0)]),
}
for name, data in seeds.items():
    with open(os.path.join("seeds", name), "wb") as f:
        f.write(data)
