#!/usr/bin/env python3
"""Assembles the built-in Direct3D 9 shader sources into bytecode hex.

Usage: python3 assemble.py file.asm [more.asm ...]
Prints the bytecode of each file as hexadecimal text (little-endian 32-bit
tokens), one line per file: the form KBuiltInShadersDX9.cpp keeps. No
dependencies beyond python3.

Source form:
  - the first line is the version: vs_3_0, ps_2_0 or ps_3_0;
  - `;` starts a comment; `include NAME` inserts the lines of NAME (a path
    relative to the including file);
  - `def c#, x, y, z, w` and `defi i#, x, y, z, w` define constants;
  - `dcl t#` / `dcl v#` / `dcl s#` (model-2 pixel inputs and 2D sampler),
    `dcl_2d s#`, `dcl_<usage>[index] v#|o#[.mask]` (position, normal,
    texcoord, color, ...);
  - instructions `op[_sat] dst[.mask], [-]src[.swizzle], ...` with registers
    r# v# c# t# s# i# o# oC#; `rep i#` / `endrep`.
The register read limits of the vertex and pixel models are checked (one
constant register per vertex instruction, at most two per pixel instruction,
one input register), and scalar operations need a single-component source.
"""

import os
import re
import struct
import sys

# opcode, number of source operands (destination not counted)
OPS = {
    'mov': (1, 1), 'add': (2, 2), 'mad': (4, 3), 'mul': (5, 2), 'rcp': (6, 1), 'rsq': (7, 1),
    'dp3': (8, 2), 'dp4': (9, 2), 'min': (10, 2), 'max': (11, 2), 'slt': (12, 2), 'sge': (13, 2),
    'lrp': (18, 3), 'm4x4': (20, 2), 'pow': (32, 2), 'nrm': (36, 1), 'cmp': (88, 3), 'texld': (66, 2),
}
DEF, DEFI, DCL, REP, ENDREP = 81, 48, 31, 38, 39
FIXED_OPERANDS = {'def': 5, 'defi': 5, 'dcl': 1, 'rep': 1, 'endrep': 0}
SCALAR_SOURCES = {'rcp', 'rsq', 'pow'}
VERTEX_ONLY = {'slt', 'sge', 'm4x4'}
PIXEL_ONLY = {'cmp', 'texld'}

REGISTER_TYPES = {'r': 0, 'v': 1, 'c': 2, 't': 3, 'o': 6, 'i': 7, 'oC': 8, 's': 10}
USAGES = {'position': 0, 'blendweight': 1, 'blendindices': 2, 'normal': 3, 'psize': 4, 'texcoord': 5,
          'tangent': 6, 'binormal': 7, 'color': 10, 'fog': 11, 'depth': 12}
SAMPLER_2D = 2
VERSIONS = {'vs_3_0': 0xFFFE0300, 'ps_2_0': 0xFFFF0200, 'ps_3_0': 0xFFFF0300}


class AsmError(Exception):
    pass


def register(name):
    m = re.match(r'(oC|r|v|c|t|s|i|o)(\d+)$', name)
    if not m:
        raise AsmError('bad register ' + name)
    kind, number = m.group(1), int(m.group(2))
    t = REGISTER_TYPES[kind]
    return kind, number, 0x80000000 | ((t & 7) << 28) | ((t >> 3) << 11) | number


def destination(tok, sat=False):
    name, _, mask = tok.partition('.')
    mask = mask or 'xyzw'
    if any(ch not in 'xyzw' for ch in mask):
        raise AsmError('bad write mask ' + tok)
    bits = sum(1 << 'xyzw'.index(ch) for ch in set(mask))
    return register(name)[2] | (bits << 16) | ((1 << 20) if sat else 0)


def source(tok):
    negate = tok.startswith('-')
    name, _, swizzle = tok.lstrip('-').partition('.')
    swizzle = swizzle or 'xyzw'
    if any(ch not in 'xyzw' for ch in swizzle) or len(swizzle) > 4:
        raise AsmError('bad swizzle ' + tok)
    swizzle = (swizzle + swizzle[-1] * 4)[:4]
    bits = sum('xyzw'.index(ch) << (2 * i) for i, ch in enumerate(swizzle))
    kind, number, token = register(name)
    return (kind, number, swizzle), token | (bits << 16) | ((1 << 24) if negate else 0)


def float_word(text):
    return struct.unpack('<I', struct.pack('<f', float(text)))[0]


def int_word(text):
    return int(text) & 0xFFFFFFFF


def check_read_limits(op, sources, vertex):
    constants = [(k, n) for (k, n, _) in sources if k == 'c']
    inputs = {(k, n) for (k, n, _) in sources if k in ('v', 't')}
    # Vertex instructions read one constant operand; pixel instructions two
    # distinct constant registers.
    if (len(constants) if vertex else len(set(constants))) > (1 if vertex else 2):
        raise AsmError('too many constant registers read')
    if len(inputs) > 1:
        raise AsmError('more than one input register read')
    if op in SCALAR_SOURCES and any(len(set(sw)) != 1 for (_, _, sw) in sources):
        raise AsmError(op + ' needs a single-component source')


def instruction(op, args, vertex, model):
    sat = op.endswith('_sat')
    op = op[:-4] if sat else op
    fixed = FIXED_OPERANDS.get('dcl' if op.startswith('dcl_') else op)
    if fixed is not None and len(args) != fixed:
        raise AsmError('%s takes %d operands' % (op, fixed))
    if op == 'def':
        return DEF, [destination(args[0])] + [float_word(a) for a in args[1:5]]
    if op == 'defi':
        return DEFI, [destination(args[0])] + [int_word(a) for a in args[1:5]]
    if op == 'rep':
        kind, _, token = register(args[0])
        if kind != 'i' or model < 3:
            raise AsmError('rep needs an integer register and model 3')
        return REP, [token | (0xE4 << 16)]
    if op == 'endrep':
        return ENDREP, []
    if op == 'dcl' or op.startswith('dcl_'):
        kind = args[0].partition('.')[0].rstrip('0123456789')
        usage = op[4:]
        if kind == 's':
            if usage not in ('', '2d'):
                raise AsmError('only 2D samplers are supported')
            return DCL, [0x80000000 | (SAMPLER_2D << 27), destination(args[0])]
        if usage == '':
            if model >= 3:
                raise AsmError('model 3 declarations name their usage')
            return DCL, [0x80000000, destination(args[0])]
        m = re.match(r'([a-z]+)(\d*)$', usage)
        if not m or m.group(1) not in USAGES:
            raise AsmError('unknown usage ' + usage)
        index = int(m.group(2) or 0)
        return DCL, [0x80000000 | USAGES[m.group(1)] | (index << 16), destination(args[0])]
    if op not in OPS:
        raise AsmError('unknown instruction ' + op)
    code, count = OPS[op]
    if (vertex and op in PIXEL_ONLY) or (not vertex and op in VERTEX_ONLY):
        raise AsmError(op + ' is not available to this shader kind')
    if len(args) - 1 != count:
        raise AsmError('%s takes %d sources' % (op, count))
    parsed = [source(a) for a in args[1:]]
    check_read_limits(op, [p[0] for p in parsed], vertex)
    return code, [destination(args[0], sat)] + [p[1] for p in parsed]


def source_lines(path):
    with open(path) as f:
        for number, raw in enumerate(f, 1):
            line = raw.split(';')[0].strip()
            if line.startswith('include '):
                yield from source_lines(os.path.join(os.path.dirname(path), line.split(None, 1)[1]))
            elif line:
                yield '%s:%d' % (path, number), line


def assemble(path):
    lines = list(source_lines(path))
    if not lines or lines[0][1] not in VERSIONS:
        raise AsmError('%s: the first line must be the version (%s)' % (path, ', '.join(VERSIONS)))
    version = lines[0][1]
    vertex, model = version.startswith('vs'), int(version[3])
    words = [VERSIONS[version]]
    for where, line in lines[1:]:
        op, _, rest = line.partition(' ')
        args = [a.strip() for a in rest.split(',')] if rest.strip() else []
        try:
            code, operands = instruction(op, args, vertex, model)
        except (AsmError, ValueError, IndexError) as e:
            raise AsmError('%s: %s: %s' % (where, line, e))
        words.append(code | (len(operands) << 24))
        words += operands
    words.append(0x0000FFFF)
    return ''.join(struct.pack('<I', w).hex() for w in words)


if __name__ == '__main__':
    if len(sys.argv) < 2:
        sys.exit('usage: python3 assemble.py file.asm [more.asm ...]')
    try:
        for name in sys.argv[1:]:
            print(assemble(name))
    except (AsmError, OSError) as e:
        sys.exit(str(e))
