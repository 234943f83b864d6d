#!/usr/bin/env python3
"""Writes the seed inputs of the controls fuzz target into fuzz/corpus/controls:
form byte, 16-bit document length, document, then 4-byte events. Inputs that
fuzzing found faults with (spring_overshoot) are committed there as found."""
import os
import struct

HERE = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', 'corpus', 'controls')


def pack(doc, events, form=0):
    body = doc.encode()
    return bytes([form]) + struct.pack('<H', len(body)) + body + b''.join(bytes(e) for e in events)


def at(x, y):
    return (x + 8) // 4, (y + 8) // 3


def click(x, y, code=0):
    a, b = at(x, y)
    return [(0, a, b, 0), (1, a, b, code), (2, a, b, code % 3)]


def drag(x0, y0, x1, y1):
    a0, b0 = at(x0, y0)
    a1, b1 = at(x1, y1)
    return [(0, a0, b0, 0), (1, a0, b0, 0), (0, (a0 + a1) // 2, (b0 + b1) // 2, 0), (0, a1, b1, 0), (2, a1, b1, 0)]


seeds = {
    'clicks': pack('', click(20, 20) + click(20, 60) + click(60, 60) + click(20, 100) + click(100, 140) +
                   click(310, 15) + click(310, 120) + [(9, 0, 0, 0)] * 30 + click(450, 130) + click(150, 460)),
    'drags': pack('', drag(20, 140, 250, 140) + drag(310, 60, 310, 190) + drag(450, 150, 450, 100) +
                  drag(700, 150, 700, 50) + [(10, 0, 0, 16)] * 40 + drag(200, 310, 1000, 700)),
    'typing': pack('', click(450, 20) + [(4, 0, 0, ord(c)) for c in 'hello world'] +
                   [(7, 0, 0, 1), (5, 0, 0, 0), (5, 0, 0, 0), (7, 0, 0, 0), (4, 0, 0, 3), (4, 0, 0, 24),
                    (8, 0, 0, 9)] + [(0, 0, 0, 0)] * 0 + [(4, 0, 0, 22), (4, 0, 0, 26), (4, 0, 0, 26),
                                                          (5, 0, 0, 7), (14, 0, 0, 0)] +
                   [(4, 0, 0, ord(c)) for c in 'narrowbox']),
    'extra_doc': pack("<Dialog name='x' align='center,middle' width='100' height='50'><Button name='b' width='50' "
                      "height='20'/><Checkbox width='10' height='10'/></Dialog>",
                      click(470, 365) + [(15, 0, 0, 0), (10, 0, 0, 0)]),
    'values': pack('', [(11, 0, 0, 1), (11, 5, 200, 0), (12, 1, 0, 0), (12, 6, 30, 1), (12, 7, 90, 2),
                        (12, 4, 10, 3), (13, 0, 0, 0), (13, 9, 1, 2), (13, 0, 0, 1), (10, 0, 0, 10)]),
}
for name, data in seeds.items():
    with open(os.path.join(HERE, name), 'wb') as f:
        f.write(data)
