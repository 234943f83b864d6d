#!/usr/bin/env python3
"""Writes the seed corpus of fuzz_social_inbox: a stored inbox blob, a remote
inbox map and one remote message, in UBJSON. Run from this folder."""

import struct


def ubj(value):
    if isinstance(value, bool):
        return b"T" if value else b"F"
    if isinstance(value, int):
        return b"l" + struct.pack(">i", value)
    if isinstance(value, float):
        return b"d" + struct.pack(">f", value)
    if isinstance(value, str):
        raw = value.encode()
        return b"S" + b"i" + bytes([len(raw)]) + raw
    if isinstance(value, list):
        return b"[" + b"".join(ubj(v) for v in value) + b"]"
    if isinstance(value, dict):
        out = b"{"
        for key, item in value.items():
            raw = key.encode()
            out += b"i" + bytes([len(raw)]) + raw + ubj(item)
        return out + b"}"
    raise TypeError(value)


SEEDS = {
    "blob.ubj": {"version": 1, "items": [{"id": 2, "type": 6, "sender": "u1", "count": 5},
                                          {"id": 1, "type": 1, "sender": "u2", "sender_name": "Ann"}]},
    "remote_inbox.ubj": {"m1": {"sender": "u2", "type": "coins", "data": {"count": 3}},
                         "m2": {"sender": "u3", "type": "life_request"}},
    "message.ubj": {"sender": "u4", "type": "stars", "data": {"count": 1}},
    # A NaN in the data: the message still reads back the same from its value.
    "nan_data.ubj": {"sender": "u5", "type": "coins", "data": {"bonus": float("nan")}},
}

for name, value in SEEDS.items():
    with open(name, "wb") as f:
        f.write(ubj(value))
