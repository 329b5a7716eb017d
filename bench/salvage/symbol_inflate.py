"""A raw deflate decoder in plain Python that keeps every symbol it decodes: where its bits lie,
and which output bytes it gives. Slow, and meant for measurements on sound streams only: a damaged
stream makes it raise."""

LENGTH_BASE = [3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15, 17, 19, 23, 27, 31, 35, 43, 51, 59, 67, 83, 99,
               115, 131, 163, 195, 227, 258]
LENGTH_EXTRA = [0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0]
DISTANCE_BASE = [1, 2, 3, 4, 5, 7, 9, 13, 17, 25, 33, 49, 65, 97, 129, 193, 257, 385, 513, 769,
                 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577]
DISTANCE_EXTRA = [0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11,
                  12, 12, 13, 13]
CODE_LENGTH_ORDER = [16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15]


class Symbol:
    """One decoded symbol: bits [first_bit, end_bit) of the stream give output bytes
    [out, out + length); a copy reads them `distance` bytes back (0 for a literal or a block's
    end). Stored bytes count as one literal each."""
    __slots__ = ("first_bit", "end_bit", "out", "length", "distance")

    def __init__(self, first_bit, end_bit, out, length, distance):
        self.first_bit, self.end_bit = first_bit, end_bit
        self.out, self.length, self.distance = out, length, distance


class _Bits:
    def __init__(self, data):
        self.data = data

    def Take(self, at, count):
        value = 0
        for k in range(count):
            value |= ((self.data[(at + k) >> 3] >> ((at + k) & 7)) & 1) << k
        return value, at + count


def _Code(lengths):
    """The canonical code of `lengths`, as {(length, code): symbol}."""
    count = [0] * 16
    for length in lengths:
        if length:
            count[length] += 1
    code, first = 0, [0] * 17
    for length in range(1, 16):
        code = (code + count[length - 1]) << 1
        first[length] = code
    table = {}
    for symbol, length in enumerate(lengths):
        if length:
            table[length, first[length]] = symbol
            first[length] += 1
    return table


def _Decode(bits, at, table):
    code = 0
    for length in range(1, 16):
        code = (code << 1) | ((bits.data[at >> 3] >> (at & 7)) & 1)
        at += 1
        if (length, code) in table:
            return table[length, code], at
    raise ValueError("no such code at bit %d" % at)


_FIXED_LITERALS = _Code([8] * 144 + [9] * 112 + [7] * 24 + [8] * 8)
_FIXED_DISTANCES = _Code([5] * 30)


def _DynamicCodes(bits, at):
    literal_count, at = bits.Take(at, 5)
    distance_count, at = bits.Take(at, 5)
    length_count, at = bits.Take(at, 4)
    code_lengths = [0] * 19
    for k in range(length_count + 4):
        code_lengths[CODE_LENGTH_ORDER[k]], at = bits.Take(at, 3)
    code_length_code = _Code(code_lengths)
    lengths = []
    while len(lengths) < literal_count + 257 + distance_count + 1:
        symbol, at = _Decode(bits, at, code_length_code)
        if symbol < 16:
            lengths.append(symbol)
        elif symbol == 16:
            repeat, at = bits.Take(at, 2)
            lengths += [lengths[-1]] * (repeat + 3)
        elif symbol == 17:
            repeat, at = bits.Take(at, 3)
            lengths += [0] * (repeat + 3)
        else:
            repeat, at = bits.Take(at, 7)
            lengths += [0] * (repeat + 11)
    split = literal_count + 257
    return _Code(lengths[:split]), _Code(lengths[split:]), at


def Inflate(data):
    """(output bytes, symbols, blocks) of the raw deflate stream `data`. Each block is (its first
    bit, the bit after its header, the index of its first symbol, the index after its last)."""
    bits, at, out, symbols, blocks = _Bits(data), 0, bytearray(), [], []
    final = 0
    while not final:
        if blocks:
            blocks[-1][3] = len(symbols)
        blocks.append([at, at, len(symbols), len(symbols)])
        final, at = bits.Take(at, 1)
        kind, at = bits.Take(at, 2)
        if kind == 0:
            at = (at + 7) & ~7
            length, at = bits.Take(at, 16)
            at += 16  # the length's complement
            blocks[-1][1] = at
            for _ in range(length):
                symbols.append(Symbol(at, at + 8, len(out), 1, 0))
                out.append(data[at >> 3])
                at += 8
            continue
        if kind == 1:
            literals, distances = _FIXED_LITERALS, _FIXED_DISTANCES
        elif kind == 2:
            literals, distances, at = _DynamicCodes(bits, at)
        else:
            raise ValueError("block kind 3 at bit %d" % at)
        blocks[-1][1] = at
        while True:
            first = at
            symbol, at = _Decode(bits, at, literals)
            if symbol < 256:
                symbols.append(Symbol(first, at, len(out), 1, 0))
                out.append(symbol)
                continue
            if symbol == 256:
                symbols.append(Symbol(first, at, len(out), 0, 0))
                break
            extra, at = bits.Take(at, LENGTH_EXTRA[symbol - 257])
            length = LENGTH_BASE[symbol - 257] + extra
            code, at = _Decode(bits, at, distances)
            extra, at = bits.Take(at, DISTANCE_EXTRA[code])
            distance = DISTANCE_BASE[code] + extra
            symbols.append(Symbol(first, at, len(out), length, distance))
            for _ in range(length):
                out.append(out[-distance])
    blocks[-1][3] = len(symbols)
    return bytes(out), symbols, [tuple(block) for block in blocks]
