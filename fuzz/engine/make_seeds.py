# Writes a few small archives as the fuzz corpus's starting points (run once; output in seeds/).
import bz2, os, shutil, struct, subprocess, tempfile, zlib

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

def crc_byte(c, b):
    return (zlib.crc32(bytes([b]), c ^ 0xFFFFFFFF) ^ 0xFFFFFFFF) & 0xFFFFFFFF

def encrypt(password, data, check):
    k = [0x12345678, 0x23456789, 0x34567890]
    def update(p):
        k[0] = crc_byte(k[0], p)
        k[1] = ((k[1] + (k[0] & 0xFF)) * 134775813 + 1) & 0xFFFFFFFF
        k[2] = crc_byte(k[2], k[1] >> 24)
    for ch in password:
        update(ch)
    out = bytearray()
    for p in bytes(range(11)) + bytes([check]) + data:
        t = (k[2] | 2) & 0xFFFF
        out.append(p ^ (((t * (t ^ 1)) >> 8) & 0xFF))
        update(p)
    return bytes(out)

def secret(name, data, password):
    e = entry(name, data)
    e["payload"] = encrypt(password, e["payload"], zlib.crc32(data) >> 24)
    e["flags"] = 1
    return e

os.makedirs("seeds", exist_ok=True)
text = b"<w:p><w:t>Hello salvage</w:t></w:p>" * 20
seeds = {
    "two_entries.zip": build([entry("word/document.xml", text), entry("a.txt", b"stored", 0)]),
    "prefixed.zip": build([entry("x.bin", bytes(range(256)) * 4)], prefix=b"STUB" * 8),
    "encrypted.zip": build([secret("s.txt", b"secret text " * 10, b"pw"), entry("p.txt", b"plain")]),
    "dirs.zip": build([entry("d/", b"", 0), entry("d/e/f.txt", b"f" * 100), entry("../up", b"u", 0)]),
}
for name, data in seeds.items():
    with open(os.path.join("seeds", name), "wb") as f:
        f.write(data)

# AES-encrypted archives, with the password the fuzz target answers, where 7-Zip is installed:
# a stored, a deflated and a bzip2 entry at each key size.
if shutil.which("7zz"):
    with tempfile.TemporaryDirectory() as work:
        for file_name, content in (("t.xml", text), ("s.txt", b"short")):
            with open(os.path.join(work, file_name), "wb") as f:
                f.write(content)
        for strength, method in (("AES128", "Copy"), ("AES192", "BZip2"), ("AES256", "Deflate")):
            archive = os.path.abspath(os.path.join("seeds", "aes_%s_%s.zip" % (strength, method)))
            if os.path.exists(archive):
                os.remove(archive)
            subprocess.run(["7zz", "a", "-tzip", "-mem=" + strength, "-mm=" + method, "-ppw",
                            archive, "t.xml", "s.txt"], cwd=work, check=True,
                           stdout=subprocess.DEVNULL)

# Bzip2 streams for the block search: one of several blocks, and two streams one after the other.
os.makedirs("bzip2_seeds", exist_ok=True)
rows = b"".join(b'<row r="%d"><c><v>%d</v></c></row>' % (i, i * 7919 % 100003) for i in range(9000))
for name, data in (("blocks.bz2", bz2.compress(rows, 1)),
                   ("two_streams.bz2", bz2.compress(b"first " * 50, 9) + bz2.compress(b"second", 1))):
    with open(os.path.join("bzip2_seeds", name), "wb") as f:
        f.write(data)

# Deflate64 streams (the payload of 7-Zip's entries) for the decoder's own target: large enough
# that the decoder's fast loop runs, with long matches and far distances.
if shutil.which("7zz"):
    os.makedirs("deflate64_seeds", exist_ok=True)
    with tempfile.TemporaryDirectory() as work:
        samples = {"rows": rows[:60000], "text": text * 40, "far": bytes(range(256)) * 300 + rows[:20000]}
        for name, content in samples.items():
            source = os.path.join(work, name)
            with open(source, "wb") as f:
                f.write(content)
            archive = os.path.join(work, name + ".zip")
            subprocess.run(["7zz", "a", "-tzip", "-mm=Deflate64", archive, source], check=True,
                           stdout=subprocess.DEVNULL)
            with open(archive, "rb") as f:
                made = f.read()
            size, name_length, extra_length = struct.unpack("<I4xHH", made[18:30])
            start = 30 + name_length + extra_length
            with open(os.path.join("deflate64_seeds", name + ".d64"), "wb") as f:
                f.write(made[start:start + size])

# Word-like parts whose deflate data are damaged inside (random bytes, zeros, ones), for the
# decoding that goes on past damage; and the same documents as raw streams for its own target.
import hashlib, io, random, zipfile
rng = random.Random(17)
syllables = ["ka", "lo", "mi", "ne", "ter", "sal", "vo", "ri", "den", "ma"]
os.makedirs("resync_seeds", exist_ok=True)
for number, (paragraphs, where, fill) in enumerate(
        ((150, 0.5, None), (300, 0.3, 0), (150, 0.7, 0xFF), (60, 0.5, None))):
    document = '<?xml version="1.0" encoding="UTF-8"?><w:document xmlns:w="w"><w:body>'
    for _ in range(paragraphs):
        words = " ".join(rng.choice(syllables) + rng.choice(syllables) for _ in range(rng.randint(2, 9)))
        document += ('<w:p w:rsidR="%08X"><w:r><w:rPr><w:sz w:val="2%d"/></w:rPr><w:t>%s</w:t></w:r></w:p>'
                     % (rng.getrandbits(32), rng.randrange(5), words))
    document += "</w:body></w:document>"
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types/>')
        archive.writestr("word/document.xml", document)
    made = bytearray(buffer.getvalue())
    info = zipfile.ZipFile(io.BytesIO(bytes(made))).getinfo("word/document.xml")
    name_length, extra_length = struct.unpack_from("<HH", made, info.header_offset + 26)
    start = info.header_offset + 30 + name_length + extra_length
    at = start + int(info.compress_size * where)
    for i in range(16):
        made[at + i] = rng.randrange(256) if fill is None else fill
    made = bytes(made)
    with open(os.path.join("seeds", hashlib.sha1(made).hexdigest()), "wb") as f:
        f.write(made)
    # The resync target: an even first byte, then the damaged stream as it stands.
    with open(os.path.join("resync_seeds", "part%d" % number), "wb") as f:
        f.write(b"\x00" + made[start:start + info.compress_size])
