#!/usr/bin/env python3
"""Independent ZIP work for the archive tests, done with Python's zipfile.

  zip_tool.py make ARCHIVE  reads JSON {"comment_hex": ..., "entries": [{"name_hex", "data_hex",
                            "method": 0 or 8, "comment_hex", "extra_hex", "unicode_path"}],
                            "streamed": bool} and writes a new archive (streamed: with a data
                            descriptor after each entry); a name that is not ASCII is stored as
                            its bytes with the UTF-8 flag clear unless the entry says "utf8":
                            true. "unicode_path": {"name_hex", "version", "crc_of_hex"} adds an
                            Info-ZIP Unicode Path field (0x7075) after the extra field, bound to
                            the bytes crc_of_hex (the stored name when left out).
  zip_tool.py list ARCHIVE  prints JSON {"comment_hex", "first_bad", "entries": [{"name_hex",
                            "flag_bits", "method", "external_attr", "create_system", "date_time",
                            "crc", "data_hex", "comment_hex", "unicode_path_hex"}]}; first_bad is
                            the first entry whose data fails its CRC check (null when all pass);
                            encrypted entries are listed without their data; unicode_path_hex is
                            the UTF-8 name of the central header's Unicode Path field of version 1
                            whose CRC is that of the stored name, null when there is none.
"""

import io
import json
import struct
import sys
import zipfile
import zlib

UNICODE_PATH_ID = 0x7075


class RawNameInfo(zipfile.ZipInfo):
    """An entry whose name goes to the archive as the given bytes, UTF-8 flag clear."""

    def __init__(self, raw_name):
        super().__init__(raw_name.decode("cp437"))
        self.raw_name = raw_name

    def _encodeFilenameFlags(self):
        return self.raw_name, self.flag_bits


class Unseekable(io.RawIOBase):
    """A file that cannot seek back, so that zipfile writes a data descriptor after each entry."""

    def __init__(self, target):
        self.target = target

    def writable(self):
        return True

    def write(self, data):
        return self.target.write(data)


def make(path):
    spec = json.load(sys.stdin)
    with open(path, "wb") as output, zipfile.ZipFile(
            Unseekable(output) if spec.get("streamed") else output, "w") as archive:
        archive.comment = bytes.fromhex(spec.get("comment_hex", ""))
        for entry in spec["entries"]:
            raw_name = bytes.fromhex(entry["name_hex"])
            if entry.get("utf8"):
                info = zipfile.ZipInfo(raw_name.decode("utf-8"))
            else:
                info = RawNameInfo(raw_name)
            info.date_time = (2015, 6, 30, 12, 34, 56)
            info.compress_type = entry.get("method", 8)
            info.comment = bytes.fromhex(entry.get("comment_hex", ""))
            info.extra = bytes.fromhex(entry.get("extra_hex", ""))
            if "unicode_path" in entry:
                info.extra += unicode_path_field(raw_name, entry["unicode_path"])
            archive.writestr(info, bytes.fromhex(entry["data_hex"]))


def unicode_path_field(raw_name, spec):
    name = bytes.fromhex(spec["name_hex"])
    bound_to = bytes.fromhex(spec["crc_of_hex"]) if "crc_of_hex" in spec else raw_name
    return struct.pack("<HHBI", UNICODE_PATH_ID, 5 + len(name), spec.get("version", 1),
                       zlib.crc32(bound_to)) + name


def unicode_path(info):
    """The UTF-8 name of a sound Unicode Path field of the central header, or None."""
    extra = info.extra
    while len(extra) >= 4:
        block, size = struct.unpack("<HH", extra[:4])
        data = extra[4:4 + size]
        if block == UNICODE_PATH_ID:
            if len(data) >= 5 and data[0] == 1 and \
                    struct.unpack("<I", data[1:5])[0] == zlib.crc32(raw_name(info)):
                return data[5:]
            return None
        extra = extra[4 + size:]
    return None


def raw_name(info):
    return info.filename.encode("utf-8" if info.flag_bits & 0x800 else "cp437")


def list_archive(path):
    with zipfile.ZipFile(path) as archive:
        result = {"comment_hex": archive.comment.hex(), "first_bad": None, "entries": []}
        for info in archive.infolist():
            data = b""
            if not info.flag_bits & 0x1:  # no password is ever given
                try:
                    data = archive.read(info)
                except (zipfile.BadZipFile, OSError):
                    result["first_bad"] = result["first_bad"] or info.filename
            result["entries"].append({
                "name_hex": raw_name(info).hex(),
                "flag_bits": info.flag_bits,
                "method": info.compress_type,
                "external_attr": info.external_attr,
                "create_system": info.create_system,
                "date_time": list(info.date_time),
                "crc": info.CRC,
                "data_hex": data.hex(),
                "comment_hex": info.comment.hex(),
                "unicode_path_hex": None if unicode_path(info) is None else unicode_path(info).hex(),
            })
    json.dump(result, sys.stdout)


if __name__ == "__main__":
    {"make": make, "list": list_archive}[sys.argv[1]](sys.argv[2])
