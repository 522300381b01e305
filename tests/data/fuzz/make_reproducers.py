#!/usr/bin/python3
"""Writes the smallest known reproducer of each way a crafted workbook once
cost the readers minutes, gigabytes or memory errors. The spreadsheet test
reads every file here (each must be refused, or read, within the reader's
budget), and the fuzz drivers start from these folders. Run again only to
change them (Python 3 alone):
    /usr/bin/python3 make_reproducers.py

xls/difat-loop.xls          a DIFAT sector that names itself as the next one
                            and lists the one FAT sector over and over
xls/empty-continues.xls     200,000 empty CONTINUE records between a shared
                            string table's head and its 100,000 strings (a
                            sound file: it must read, and quickly)
xls/formula-empty-text.xls  not a fault: a sound workbook whose formula's
                            stored result is an empty text
xls/shared-chain.xls        the root's stream and the workbook's on the same
                            sectors
xls/old-name-ffff.xls       an older-format (BIFF5) workbook with a directory
                            entry whose name is 0xFFFF bytes long
xls/old-sound.xls           not a fault: a sound older-format workbook
xls/old-long-record.xls     an older-format workbook with a record longer than
                            those formats allow
xlsx/strings-2m.xlsx        2.1 million empty shared strings in 11 KB
xlsx/deep.xlsx              100,000 nested elements in a sheet
xlsx/attributes.xlsx        3 elements of 20,000 attributes each
xlsx/empty-cells.xlsx       2.1 million empty cells, 8 to a row
"""
import os
import struct
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
END, FREE, FATSECT, DIFSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFC


def record(rtype, body=b""):
    return struct.pack("<HH", rtype, len(body)) + body


def dir_entry(name, kind, start, size, child=FREE, right=FREE, name_bytes=None):
    encoded = (name + "\0").encode("utf-16-le")
    entry = encoded.ljust(64, b"\0")
    entry += struct.pack("<HBB", len(encoded) if name_bytes is None else name_bytes, kind, 1)
    entry += struct.pack("<III", FREE, right, child) + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
    entry += struct.pack("<III", start, size, 0)
    assert len(entry) == 128
    return entry


def compound(streams, extra_entries=(), cutoff=4096, share=False):
    """A compound file (512-byte sectors) whose root holds `streams` (name,
    bytes), every stream in the main allocation table. `share`: the root's
    own stream (that of the small streams) runs over the first stream's
    sectors."""
    sectors, fat, starts = [], [], []
    for name, data in streams:
        data = data + b"\0" * (-len(data) % 512)
        first = len(sectors)
        for i in range(len(data) // 512):
            sectors.append(data[i * 512:(i + 1) * 512])
            fat.append(first + i + 1 if i + 1 < len(data) // 512 else END)
        starts.append(first if data else END)
    root_start, root_size = (starts[0], len(streams[0][1])) if share else (END, 0)
    entries = [dir_entry("Root Entry", 5, root_start, root_size, child=1)]
    for i, (name, data) in enumerate(streams):
        right = i + 2 if i + 1 < len(streams) + len(extra_entries) else FREE
        entries.append(dir_entry(name, 2, starts[i], len(data), right=right))
    entries += list(extra_entries)
    directory = b"".join(entries)
    directory += b"\0" * (-len(directory) % 512)
    dir_first = len(sectors)
    for i in range(len(directory) // 512):
        sectors.append(directory[i * 512:(i + 1) * 512])
        fat.append(dir_first + i + 1 if i + 1 < len(directory) // 512 else END)
    fat_count = (len(fat) + 1 + 127) // 128
    while fat_count * 128 < len(fat) + fat_count:
        fat_count += 1
    fat_first = len(sectors)
    fat += [FATSECT] * fat_count
    fat += [FREE] * (fat_count * 128 - len(fat))
    fat_bytes = struct.pack("<%dI" % len(fat), *fat)
    for i in range(fat_count):
        sectors.append(fat_bytes[i * 512:(i + 1) * 512])
    assert fat_count <= 109
    header = bytes.fromhex("d0cf11e0a1b11ae1") + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, fat_count, dir_first, 0, cutoff, END, 0, END, 0)
    difat = [fat_first + i for i in range(fat_count)] + [FREE] * (109 - fat_count)
    header += struct.pack("<109I", *difat)
    assert len(header) == 512
    return bytearray(header + b"".join(sectors)), fat_first


def biff8(strings, continues_before=0, cells=None):
    """A BIFF8 workbook stream: one sheet whose column A holds `strings`
    (through the shared string table), `continues_before` empty CONTINUE
    records between the table's head and its strings; or whose cell records
    are `cells`."""
    bof = lambda kind: record(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 0x0206))
    sst = record(0x00FC, struct.pack("<II", len(strings), len(strings)))
    sst += record(0x003C) * continues_before
    chunk = b""
    for s in strings:
        piece = struct.pack("<HB", len(s), 0) + s.encode("latin-1")
        if len(chunk) + len(piece) > 8224:
            sst += record(0x003C, chunk)
            chunk = b""
        chunk += piece
    if chunk:
        sst += record(0x003C, chunk)
    name = b"Contacts"
    boundsheet_len = 4 + 8 + len(name)
    globals_ = bof(0x0005) + record(0x0022, struct.pack("<H", 0))
    sheet_at = len(globals_) + boundsheet_len + len(sst) + 4
    globals_ += record(0x0085, struct.pack("<IBBBB", sheet_at, 0, 0, len(name), 0) + name) + sst + record(0x000A)
    assert len(globals_) == sheet_at
    if cells is None:
        cells = b"".join(record(0x00FD, struct.pack("<HHHI", r, 0, 15, r)) for r in range(min(len(strings), 3)))
    return globals_ + bof(0x0010) + cells + record(0x000A)


def biff5(rows, long_record=False):
    """An older-format (BIFF5) workbook stream: one sheet of text cells."""
    bof = lambda kind: record(0x0809, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))
    name = b"Sheet1"
    globals_ = bof(0x0005) + record(0x0042, struct.pack("<H", 1252)) + record(0x0022, struct.pack("<H", 0))
    if long_record:
        globals_ += record(0x005C, b"x" * 4000)
    sheet_at = len(globals_) + 4 + 6 + 1 + len(name) + 4
    globals_ += record(0x0085, struct.pack("<IBBB", sheet_at, 0, 0, len(name)) + name) + record(0x000A)
    assert len(globals_) == sheet_at
    sheet = bof(0x0010) + record(0x0200, struct.pack("<HHHHH", 0, len(rows), 0, 1, 0))
    for r, text in enumerate(rows):
        t = text.encode("latin-1")
        sheet += record(0x0204, struct.pack("<HHHH", r, 0, 15, len(t)) + t)
    stream = globals_ + sheet + record(0x000A)
    return stream + b"\0" * max(0, 4096 - len(stream))  # past the small-stream cut-off


def label(row, col, index):
    return record(0x00FD, struct.pack("<HHHI", row, col, 15, index))


def formula(row, col, kind, value=0, text=None):
    """A formula cell (="" as its expression) whose stored result is of
    `kind`: 0 a text (in the STRING record after it), 1 a truth value,
    2 an error, 3 an empty text."""
    result = bytes([kind, 0, value, 0, 0, 0, 0xFF, 0xFF])
    body = struct.pack("<HHH", row, col, 15) + result + struct.pack("<HIH", 0, 0, 3) + b"\x17\x00\x00"
    out = record(0x0006, body)
    if text is not None:
        out += record(0x0207, struct.pack("<HB", len(text), 0) + text.encode("latin-1"))
    return out


def formula_results():
    """Firstname | Lastname | MobilePhone, then Sara | ="" | ="0912"&""."""
    strings = ["Firstname", "Lastname", "MobilePhone", "Sara"]
    cells = label(0, 0, 0) + label(0, 1, 1) + label(0, 2, 2) + label(1, 0, 3)
    cells += formula(1, 1, 3) + formula(1, 2, 0, text="0912")
    return compound([("Workbook", biff8(strings, cells=cells))], cutoff=0)[0]


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(bytes(data))


def difat_loop():
    data, fat_first = compound([("Workbook", biff8(["Firstname", "Sara", "Nikoo"]))], cutoff=0)
    self_sector = (len(data) - 512) // 512
    data += struct.pack("<127I", *([fat_first] * 127)) + struct.pack("<I", self_sector)
    struct.pack_into("<II", data, 0x44, self_sector, 1)
    return data


MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xlsx(name, sheet_rows, shared=None):
    with zipfile.ZipFile(os.path.join(HERE, name), "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("[Content_Types].xml", '<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>')
        z.writestr("_rels/.rels", f'<?xml version="1.0"?><Relationships xmlns="{RELS}"><Relationship Id="rId1" '
                                  f'Type="{DOC}/officeDocument" Target="xl/workbook.xml"/></Relationships>')
        z.writestr("xl/workbook.xml", f'<?xml version="1.0"?><workbook xmlns="{MAIN}" xmlns:r="{DOC}"><sheets>'
                                      '<sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>')
        z.writestr("xl/_rels/workbook.xml.rels",
                   f'<?xml version="1.0"?><Relationships xmlns="{RELS}">'
                   f'<Relationship Id="rId1" Type="{DOC}/worksheet" Target="worksheets/sheet1.xml"/>'
                   f'<Relationship Id="rId2" Type="{DOC}/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
        z.writestr("xl/worksheets/sheet1.xml",
                   f'<?xml version="1.0"?><worksheet xmlns="{MAIN}"><sheetData>{sheet_rows}</sheetData></worksheet>')
        if shared is not None:
            z.writestr("xl/sharedStrings.xml", f'<?xml version="1.0"?><sst xmlns="{MAIN}">{shared}</sst>')


ONE_ROW = '<row r="1"><c r="A1" t="inlineStr"><is><t>Firstname</t></is></c></row>'

if __name__ == "__main__":
    write("xls/difat-loop.xls", difat_loop())
    write("xls/formula-empty-text.xls", formula_results())
    strings = ["Firstname", "Sara", "Nikoo"] + ["s%d" % (i % 10) for i in range(100000)]
    write("xls/empty-continues.xls", compound([("Workbook", biff8(strings, continues_before=200000))])[0])
    stream = biff8(["Firstname", "Sara"])
    write("xls/shared-chain.xls", compound([("Workbook", stream)], share=True, cutoff=0)[0])
    write("xls/old-name-ffff.xls",
          compound([("Book", biff5(["Firstname", "Sara"]))],
                   extra_entries=[dir_entry("X", 2, END, 0, name_bytes=0xFFFF)])[0])
    write("xls/old-sound.xls", compound([("Book", biff5(["Firstname", "Sara"]))])[0])
    write("xls/old-long-record.xls", compound([("Book", biff5(["Firstname", "Sara"], long_record=True))])[0])
    xlsx("xlsx/strings-2m.xlsx", ONE_ROW, "<si/>" * 2100000)
    xlsx("xlsx/deep.xlsx", ONE_ROW + "<x>" * 100000 + "</x>" * 100000)
    attrs = "".join(' a%d="1"' % i for i in range(20000))
    xlsx("xlsx/attributes.xlsx", ONE_ROW + ("<x%s/>" % attrs) * 3)
    xlsx("xlsx/empty-cells.xlsx", ONE_ROW + ("<row>" + "<c/>" * 8 + "</row>") * 262500)
