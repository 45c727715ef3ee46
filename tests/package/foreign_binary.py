#!/usr/bin/env python3
"""What a macOS or Windows executable needs of the system that runs it, read from its bytes.

    foreign_binary.py BINARY

Nothing here can run these binaries, so the wheels test checks them by what this prints, one
fact a line:

  format macho | pe
  arch x86_64 | arm64
  minos X.Y            Mach-O: the oldest macOS (LC_BUILD_VERSION or LC_VERSION_MIN_MACOSX)
  dylib PATH           Mach-O: each library it links (LC_LOAD_DYLIB and its weak and
                       re-exported kinds)
  weak NAME            Mach-O: each weakly imported symbol (undefined, N_WEAK_REF), which is
                       null on a macOS that lacks it
  signature none | ok PAGES | bad WHAT
                       Mach-O: the code signature; "ok" when every page hash of its code
                       directory matches the file's bytes (arm64 macOS runs nothing else),
                       "bad" naming the first page that does not or the part unreadable
  dll NAME             PE: each DLL it imports
"""
import hashlib
import struct
import sys

MH_MAGIC_64 = 0xFEEDFACF
MACHO_CPUS = {0x01000007: "x86_64", 0x0100000C: "arm64"}
LC_SYMTAB = 0x2
LC_DYLIBS = {0xC, 0x80000018, 0x8000001F, 0x20}  # load, weak, re-export, lazy
LC_VERSION_MIN_MACOSX = 0x24
LC_BUILD_VERSION = 0x32
LC_CODE_SIGNATURE = 0x1D
N_STAB, N_TYPE, N_UNDF, N_EXT, N_WEAK_REF = 0xE0, 0x0E, 0x0, 0x01, 0x0040
CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CS_HASHES = {1: hashlib.sha1, 2: hashlib.sha256}
PE_MACHINES = {0x8664: "x86_64", 0xAA64: "arm64"}


def c_string(data, offset):
    return data[offset:data.index(b"\0", offset)].decode()


def macos_release(packed):
    return f"{packed >> 16}.{(packed >> 8) & 0xFF}"


# The signature's blobs are big-endian, unlike the rest of the file. Page i of the code
# directory hashes the file's bytes [i * page, (i + 1) * page), the last page cut at codeLimit.
def signature(data, offset, size):
    if offset + size > len(data):
        return "signature bad outside-the-file"
    magic, _, count = struct.unpack_from(">III", data, offset)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return "signature bad superblob"
    for index in range(count):
        _, blob = struct.unpack_from(">II", data, offset + 12 + 8 * index)
        start = offset + blob
        if struct.unpack_from(">I", data, start)[0] != CSMAGIC_CODEDIRECTORY:
            continue
        (hash_offset, _, _, code_slots, code_limit, hash_size, hash_type, _, page_shift) = struct.unpack_from(
            ">IIIIIBBBB", data, start + 16)
        if hash_type not in CS_HASHES or code_slots == 0:
            return "signature bad code-directory"
        page = 1 << page_shift
        hashes = start + hash_offset
        for slot in range(code_slots):
            chunk = data[slot * page:min((slot + 1) * page, code_limit)]
            stored = data[hashes + slot * hash_size:hashes + (slot + 1) * hash_size]
            if CS_HASHES[hash_type](chunk).digest()[:hash_size] != stored:
                return f"signature bad page {slot}"
        return f"signature ok {code_slots}"
    return "signature bad no-code-directory"


def macho(data):
    _, cpu, _, _, ncmds, _, _, _ = struct.unpack_from("<IIIIIIII", data, 0)
    facts = ["format macho", "arch " + MACHO_CPUS.get(cpu, hex(cpu))]
    signed = "signature none"
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", data, offset)
        if cmd == LC_BUILD_VERSION:
            facts.append("minos " + macos_release(struct.unpack_from("<I", data, offset + 12)[0]))
        elif cmd == LC_VERSION_MIN_MACOSX:
            facts.append("minos " + macos_release(struct.unpack_from("<I", data, offset + 8)[0]))
        elif cmd in LC_DYLIBS:
            facts.append("dylib " + c_string(data, offset + struct.unpack_from("<I", data, offset + 8)[0]))
        elif cmd == LC_SYMTAB:
            symbols, count, strings, _ = struct.unpack_from("<IIII", data, offset + 8)
            for index in range(count):
                name, kind, _, desc, _ = struct.unpack_from("<IBBHQ", data, symbols + 16 * index)
                if not kind & N_STAB and kind & N_TYPE == N_UNDF and kind & N_EXT and desc & N_WEAK_REF:
                    facts.append("weak " + c_string(data, strings + name))
        elif cmd == LC_CODE_SIGNATURE:
            signed = signature(data, *struct.unpack_from("<II", data, offset + 8))
        offset += size
    return facts + [signed]


def pe(data):
    header = struct.unpack_from("<I", data, 0x3C)[0]
    if data[header:header + 4] != b"PE\0\0":
        sys.exit("not a PE image")
    machine, sections, _, _, _, optional_size, _ = struct.unpack_from("<HHIIIHH", data, header + 4)
    optional = header + 24
    if struct.unpack_from("<H", data, optional)[0] != 0x20B:
        sys.exit("not a PE32+ image")
    import_rva = struct.unpack_from("<I", data, optional + 112 + 8)[0]  # data directory 1
    table = [struct.unpack_from("<IIII", data, optional + optional_size + 40 * index + 8)
             for index in range(sections)]

    def file_offset(rva):
        for virtual_size, address, raw_size, raw in table:
            if address <= rva < address + max(virtual_size, raw_size):
                return rva - address + raw
        sys.exit(f"RVA {rva:#x} is in no section")

    facts = ["format pe", "arch " + PE_MACHINES.get(machine, hex(machine))]
    entry = file_offset(import_rva) if import_rva else None
    while entry is not None:
        name = struct.unpack_from("<IIIII", data, entry)[3]
        if name == 0:
            break
        facts.append("dll " + c_string(data, file_offset(name)))
        entry += 20
    return facts


def main(path):
    data = open(path, "rb").read()
    if data[:4] == struct.pack("<I", MH_MAGIC_64):
        facts = macho(data)
    elif data[:2] == b"MZ":
        facts = pe(data)
    else:
        sys.exit(f"{path}: neither a thin 64-bit Mach-O nor a PE image (it starts {data[:4].hex()})")
    print("\n".join(facts))


if __name__ == "__main__":
    main(sys.argv[1])
