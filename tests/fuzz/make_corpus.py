#!/usr/bin/env python3
"""Writes the seed corpus of the fuzz targets (tests/fuzz/corpus/<target>/).

Each seed is a well-formed input of its target or an input that once broke
the program; the names say which. Run it again after changing a target's
input layout. The files it writes are checked in; scripts/fuzz adds what the
fuzzer finds to a work copy, never to them.
"""
import io
import os
import struct
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
CORPUS = os.path.join(HERE, "corpus")


def write(target, name, data):
    folder = os.path.join(CORPUS, target)
    os.makedirs(folder, exist_ok=True)
    if isinstance(data, str):
        data = data.encode("utf-8")
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def u16(v):
    return struct.pack(">H", v)


def i32(v):
    return struct.pack(">i", v)


def f32(v):
    return struct.pack(">f", v)


# ---------------------------------------------------------------- camera

def datagram(port, data):
    return bytes([port]) + u16(len(data)) + data


def record_frame(width, raw=7000):
    """Datagrams of one 80x60 or 160x120 frame: 12 records of 164 bytes each."""
    slots = 60 if width == 80 else 240
    out = []
    for first in range(0, slots, 12):
        d = bytearray(164 * 12)
        if width == 80:
            d[0], d[1] = 0, first
        else:
            d[0], d[1] = first // 60, first % 60
        d[2:4] = u16(27318 + 2500)
        for k in range(12):
            for x in range(80):
                d[k * 164 + 4 + 2 * x:k * 164 + 6 + 2 * x] = u16(raw + first + k + x)
        out.append(datagram(0, bytes(d)))
    return out


def wide_frame():
    """Datagrams of one 384x288 frame, headers only: the rows read as zero
    past a datagram's end, which the target's frame path must take too."""
    out = []
    for i in range(144):
        k = 144 - i
        out.append(datagram(0, bytes([0, 0, 0, 0, 0, 0, k, 144])))
    return out


def reply(text):
    if isinstance(text, str):
        text = text.encode("latin-1")
    return datagram(1, text)


def jpeg(width, height):
    """A baseline grey JPEG of one 8x8 block whose frame header may claim
    any size: every further block is missing."""
    q = b"\xff\xdb" + u16(67) + b"\x00" + bytes([1] * 64)
    sof = b"\xff\xc0" + u16(11) + b"\x08" + u16(height) + u16(width) + b"\x01" + b"\x01\x11\x00"
    dc = b"\xff\xc4" + u16(20) + b"\x00" + bytes([1] + [0] * 15) + b"\x00"
    ac = b"\xff\xc4" + u16(20) + b"\x10" + bytes([1] + [0] * 15) + b"\x00"
    sos = b"\xff\xda" + u16(8) + b"\x01" + b"\x01\x00" + b"\x00\x3f\x00"
    return b"\xff\xd8" + q + sof + dc + ac + sos + b"\x3f" + b"\xff\xd9"


def chunk(frame_id, index, last, data):
    return datagram(2, b"\x00\x00\x00\x00" + u16(frame_id) + bytes([index, last]) + data)


def camera():
    t = "camera"
    write(t, "frame-80x60", bytes([0]) + b"".join(record_frame(80)))
    write(t, "frame-160x120-inspection", bytes([1 | 8]) + b"".join(record_frame(160)))
    write(t, "frame-384x288-twice", bytes([2]) + b"".join(wide_frame() * 2))
    replies = [
        "A1", "RI12,-7,3\0", "QC00M04I\x05", "QC00M03I\xfb", "QC00M05I    -01.57",
        "QC00M02I5C", "QC00M08I", "QC00M15I\x01", b"QC00M16I\x00\xff\x38\xff\x9c\x09\xc4",
        "QC00M21I31,10,20,30,40,805,1205,2,7", "QC00M23I00042", "QC00C08I\x02",
        "QC00C07I\x01", "QC00C04IN",
    ]
    write(t, "replies-then-frame", bytes([0]) + b"".join(reply(r) for r in replies)
          + b"".join(record_frame(80)))
    # Replies whose numbers do not fit an int, or make the offset infinite.
    write(t, "reply-offset-999999999", bytes([0]) + reply("QC00M05O999999999")
          + b"".join(record_frame(80)))
    write(t, "reply-offset-9e38", bytes([0]) + reply("QC00M05I     9e38") + b"".join(record_frame(80)))
    # An ROI from the network with corners far outside the frame.
    write(t, "reply-roi-corners-2000000000", bytes([0])
          + reply("QC00M21I01,0,0,2000000000,2000000000,800,1200,0,0")
          + reply("QC00M21I11,-2000000000,-5,5,2000000000,800,1200,2,0")
          + b"".join(record_frame(80)))
    small = jpeg(8, 8)
    write(t, "visible-one-chunk", bytes([0]) + b"".join(record_frame(80))
          + chunk(1, 0, 0, small) + datagram(3, b""))
    # The chunks of one image come last first; three chunks, the JPEG in the first.
    write(t, "visible-three-chunks", bytes([2]) + chunk(7, 2, 2, small) + chunk(7, 1, 2, b"\0" * 64)
          + chunk(7, 0, 2, b"\0" * 64) + b"".join(wide_frame()))
    # One small JPEG whose header claims 20000 x 20000.
    write(t, "visible-claims-20000x20000", bytes([0]) + b"".join(record_frame(80))
          + chunk(1, 0, 0, jpeg(20000, 20000)) + datagram(3, b"") + datagram(3, b""))
    # A mirror camera of a source that has no visible camera.
    write(t, "mirror-without-visible", bytes([0 | 4]) + b"".join(record_frame(80)))
    # Datagrams of a frame repeated after it completed.
    frame = record_frame(80)
    write(t, "duplicated-datagrams", bytes([0]) + b"".join(frame) + b"".join(frame[-2:]))
    # The cameras linked again for a smaller sensor after a larger frame.
    write(t, "relink-smaller", bytes([1]) + b"".join(record_frame(160)) + datagram(4, b"\x00")
          + datagram(3, b""))


# ---------------------------------------------------------------- plant links

def modbus(unit, roi, kind, transaction=1):
    return u16(transaction) + u16(0) + u16(6) + bytes([unit, 3, roi, kind]) + u16(1)


def message(modbus_read, data):
    return bytes([0 if modbus_read else 1]) + u16(len(data)) + data


def plantlinks():
    t = "plantlinks"
    head = f32(21.5) + f32(88.25) + f32(40.0) + b"\x01" + bytes([3, 1, 5])
    reads = [modbus(1, 0, k) for k in range(3)] + [
        modbus(1, 25, 0), modbus(1, 0, 3), modbus(0, 0, 0), modbus(201, 0, 0), modbus(2, 0, 1),
        modbus(1, 0, 1)[:11], modbus(1, 0, 1) + modbus(1, 0, 2)]
    write(t, "register-reads", head + b"".join(message(True, r) for r in reads))
    line = bytearray(134)
    line[0] = 1
    line[5] = 1
    line[8] = 1
    write(t, "input-line-cycle", head + message(False, bytes(line)) + message(False, b"\x01\x00" * 3))
    for name, value in (("nan", float("nan")), ("inf", float("inf")), ("1e30", 1e30),
                        ("-1e30", -1e30)):
        write(t, "roi-result-" + name, f32(value) * 3 + b"\x01" + bytes([0, 0, 1])
              + message(True, modbus(1, 0, 0)) + message(True, modbus(1, 0, 1))
              + message(True, modbus(1, 0, 2)) + message(False, bytes(line)))


# ---------------------------------------------------------------- settings

MAIN = """[SET]
GROUP1=1공장
GROUP2=Warehouse
EVENTCNT=2
AUTOLINK=1
COLOR=2
FONTSIZE=1
NUVAT=1
SIMENS_COUNT=5

[ETC]
VIEW=2

[CAM0]
IP=127.0.0.2
PORT=15000
TYPE=80
DUAL=1
POS=Boiler 1
OPTION_P=2
OPTION_M=1
OPTION_LV=1
AUTO=0
MANUAL_L=20
MANUAL_H=90
ENABLE_0=1
MODE_0=0
LV1_0=60.0
LV2_0=90.0
SX_0=10
SY_0=7
EX_0=40
EY_0=30
ENABLE_1=1
MODE_1=2
SX_1=40
SY_1=30
EX_1=40
EY_1=30
MASK_0=1,20,15,24,19
MASKCNT=1

[CAM1]
IP=127.0.0.2
TYPE=384
COPY=1

[CAM]
NAME=Boiler 1
ROICNT=2
DT_LIM=5
ENABLE_0=1
MODE_0=1
LV1_0=60
LV2_0=90
SX_0=10
SY_0=7
EX_0=40
EY_0=30
DT_0=3.5

[EVENT0]
CAM=0
NAME=Boiler 1
DATE=20261217
TIME=081500
PATH=/data/20261217/CAM1/EVENT/081500
ROI=1
TEMP=93.5

[EVENT1]
CAM=1
NAME=Kiln
DATE=20261217
TIME=081501
PATH=/data/20261217/CAM2/EVENT/081501
ROI=0
TEMP=-12.0
"""


def settings():
    t = "settings"
    write(t, "all-files", MAIN)
    write(t, "cp949", "[SET]\nGROUP1=1공장\n[CAM0]\nPOS=보일러\nTYPE=160\n".encode("cp949"))
    write(t, "crlf-bom-case", "\ufeff[set]\r\nEventCnt=1\r\n[event0]\r\ncam=3\r\n")
    # A mask far outside the frame kills the live grid at every start.
    write(t, "mask-corner-2000000000", "[CAM0]\nTYPE=80\nMASK_0=1,0,0,5,2000000000\nMASKCNT=1\n")
    # Emissivity 0 and a manual range beyond every raw value.
    write(t, "emissivity-0", "[CAM0]\nTYPE=160\nOPTION_EP=0\n")
    write(t, "manual-high-1e7", "[CAM0]\nTYPE=80\nAUTO=0\nMANUAL_H=1e7\n")
    # An event ring entry whose camera number overflows once shown.
    write(t, "event-cam-2147483647", "[SET]\nEVENTCNT=1\n[EVENT0]\nCAM=2147483647\nDATE=1\nTIME=2\n")
    # A recording's ROI whose corner the review scales far out of the picture.
    write(t, "recording-ey-2000000000", "[CAM]\nENABLE_0=1\nSX_0=0\nSY_0=0\nEX_0=5\nEY_0=2000000000\n")
    write(t, "recording-ey-400000000", "[CAM]\nENABLE_0=1\nSX_0=0\nSY_0=0\nEX_0=5\nEY_0=400000000\n")


# ---------------------------------------------------------------- recordings

def recording_input(options, x, y, ini, values, width=160, height=120):
    if isinstance(ini, str):
        ini = ini.encode("utf-8")
    head = struct.pack("<hhH", width, height, 13)
    body = b"".join(struct.pack("<h", v) for v in values)
    return bytes([options]) + u16(x) + u16(y) + u16(len(ini)) + ini + head + body


def recording():
    t = "recording"
    w, h = 80, 60
    frames = []
    for f in range(3):
        frames += [250 + (x + y + 10 * f) % 400 for y in range(h) for x in range(w)]
    # Temperatures below zero are stored as 9000 + tenths.
    frames[:20] = [9000 + 55] * 20
    ini = "[CAM]\nNAME=Dryer\nROICNT=2\nENABLE_0=1\nSX_0=1\nSY_0=1\nEX_0=40\nEY_0=30\n" \
          "ENABLE_1=1\nMODE_1=2\nSX_1=5\nSY_1=5\nEX_1=5\nEY_1=5\n"
    write(t, "three-frames-80x60", recording_input(2 | 8, 300, 100, ini, frames, w, h))
    write(t, "partial-frame", recording_input(0, 0, 0, "", frames[: w * h + 17], w, h))
    write(t, "no-header", bytes([0]) + u16(0) + u16(0) + u16(0) + b"\x50\x00")
    write(t, "size-negative", recording_input(0, 0, 0, "", [1, 2, 3], -80, 60))
    write(t, "size-huge", recording_input(0, 0, 0, "", [1, 2, 3], 32767, 32767))
    roi = "[CAM]\nENABLE_0=1\nSX_0=0\nSY_0=0\nEX_0=5\nEY_0=%d\n"
    write(t, "ini-ey-2000000000", recording_input(0, 300, 100, roi % 2000000000, frames[: w * h], w, h))
    write(t, "ini-ey-400000000", recording_input(0, 300, 100, roi % 400000000, frames[: w * h], w, h))


# ---------------------------------------------------------------- cells

def cell_input(setup, layout, cell, visible, options, alignment, masks, rois, pixels=b""):
    out = bytes([setup, layout]) + u16(cell[0]) + u16(cell[1]) + u16(visible[0]) + u16(visible[1])
    out += i32(options["color"]) + i32(options["font"])
    out += i32(options["a"]) + i32(options["p"]) + i32(options["m"]) + i32(options["lv"])
    out += bytes([options["auto"]]) + f32(options["low"]) + f32(options["high"])
    out += i32(options["level"]) + i32(options["watchdog"])
    out += b"".join(i32(v) for v in alignment)
    for enable, rect in masks:
        out += bytes([enable]) + b"".join(i32(v) for v in rect)
    for r in rois:
        out += bytes([r[0]]) + b"".join(i32(v) for v in r[1:6]) + f32(r[6]) + f32(r[7])
        out += f32(r[8]) + f32(r[9]) + f32(r[10]) + b"".join(i32(v) for v in r[11:15])
    return out + pixels


def cells():
    t = "cell"
    options = dict(color=0, font=1, a=0, p=2, m=1, lv=1, auto=1, low=20.0, high=80.0, level=1,
                   watchdog=0)
    masks = [(1, (20, 15, 24, 19))] + [(0, (0, 0, 0, 0))] * 9
    rois = [(1, 0, 10, 7, 40, 30, 60.0, 90.0, 71.5, 20.0, 40.0, 12, 9, 30, 20),
            (1, 2, 40, 30, 40, 30, 45.0, 70.0, 50.0, 50.0, 50.0, 40, 30, 40, 30)]
    rois += [(0,) + (0,) * 5 + (80.0, 120.0, 0.0, 0.0, 0.0) + (0,) * 4] * 18
    pixels = bytes(range(256)) * 19
    write(t, "grid-80x60", cell_input(0 | 16, 2, (316, 236), (0, 0), options, (0, 0, 0), masks,
                                      rois, pixels))
    o = dict(options, a=2, p=8, lv=1, level=2)
    write(t, "fused-384x288", cell_input(2 | 4 | 32, 1, (640, 480), (640, 480), o, (5, -3, 10),
                                         masks, rois, pixels))
    write(t, "subwindow-160x120", cell_input(1 | 8 | 64 | 128, 7, (120, 90), (320, 240),
                                             dict(options, a=1, font=2, color=3), (0, 0, 0), masks,
                                             rois, pixels))
    # Corners far outside every frame, as a settings file or a reply may set them.
    far = [(1, (0, 0, 5, 2000000000))] + masks[1:]
    write(t, "mask-corner-2000000000", cell_input(0, 2, (316, 236), (0, 0), options, (0, 0, 0),
                                                  far, rois, pixels))
    hostile = [(1, 0, -2000000000, 0, 2000000000, 2000000000, float("nan"), float("inf"),
                float("nan"), -1e30, 1e30, 2000000000, -2000000000, 7, 7)] + rois[1:]
    write(t, "roi-corner-2000000000", cell_input(1, 1, (632, 472), (0, 0), options, (0, 0, 0),
                                                 masks, hostile, pixels))
    write(t, "nan-range", cell_input(0, 1, (316, 236), (0, 0),
                                     dict(options, auto=0, low=float("nan"), high=float("-inf")),
                                     (0, 0, 0), masks, rois, pixels))


# ---------------------------------------------------------------- report

def template_parts():
    z = zipfile.ZipFile(os.path.join(ROOT, "resources", "Report.xlsx"))
    return {n: z.read(n) for n in z.namelist()}


def zip_bytes(parts):
    buf = io.BytesIO()
    with zipfile.ZipFile(buf, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in parts.items():
            # A fixed date keeps the seeds the same from one run to the next.
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data,
                       compress_type=zipfile.ZIP_DEFLATED)
    return buf.getvalue()


PART_INDEX = {
    "[Content_Types].xml": 0, "_rels/.rels": 1, "xl/workbook.xml": 2,
    "xl/_rels/workbook.xml.rels": 3, "xl/worksheets/sheet1.xml": 4,
    "xl/worksheets/_rels/sheet1.xml.rels": 5, "xl/sharedStrings.xml": 6, "xl/calcChain.xml": 7,
    "xl/styles.xml": 8, "xl/drawings/drawing1.xml": 9, "xl/drawings/_rels/drawing1.xml.rels": 10,
    "xl/worksheets/sheet2.xml": 11,
}


def with_parts(parts):
    out = b"\x01"
    for name, data in parts:
        if isinstance(data, str):
            data = data.encode("utf-8")
        out += bytes([PART_INDEX[name]]) + u16(len(data)) + data
    return out


REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
PKG = "http://schemas.openxmlformats.org/package/2006/relationships"
MAIN_NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def report():
    t = "report"
    parts = template_parts()
    write(t, "shipped-template", b"\x00" + zip_bytes(parts))
    shared = dict(parts)
    shared["xl/sharedStrings.xml"] = (
        '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s" count="1" uniqueCount="1">'
        '<si><t>이름</t></si></sst>' % MAIN_NS).encode()
    shared["xl/_rels/workbook.xml.rels"] = (
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
        '<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%ssharedStrings" Target="sharedStrings.xml"/>'
        '<Relationship Id="rId3" Type="%scalcChain" Target="calcChain.xml"/>'
        '</Relationships>' % (PKG, REL, REL, REL)).encode()
    shared["xl/calcChain.xml"] = ('<?xml version="1.0"?><calcChain xmlns="%s"><c r="B3" i="1"/>'
                                  '</calcChain>' % MAIN_NS).encode()
    shared["xl/worksheets/sheet1.xml"] = (
        '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
        '<row r="3"><c r="A3" t="s"><v>0</v></c><c r="B3"><f>1+1</f><v>2</v></c></row>'
        '</sheetData></worksheet>' % MAIN_NS).encode()
    write(t, "shared-strings-formula-calcchain", b"\x00" + zip_bytes(shared))
    # The calculation chain's relationship names the worksheet itself, whose
    # cell B3 (the report's name) holds a formula.
    write(t, "calcchain-targets-worksheet", with_parts([(
        "xl/worksheets/sheet1.xml",
        '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
        '<row r="3"><c r="B3"><f>1+1</f><v>2</v></c></row></sheetData></worksheet>' % MAIN_NS), (
        "xl/_rels/workbook.xml.rels",
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
        '<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%scalcChain" Target="worksheets/sheet1.xml"/>'
        '</Relationships>' % (PKG, REL, REL))]))
    # A part that declares an encoding the writer cannot write back.
    write(t, "utf7-worksheet", with_parts([(
        "xl/worksheets/sheet1.xml",
        '<?xml version="1.0" encoding="UTF-7"?><worksheet xmlns="%s"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>+2D7-</t></is></c></row></sheetData></worksheet>'
        % MAIN_NS)]))
    # Part names that climb out of the package.
    write(t, "part-name-dotdot", with_parts([(
        "xl/_rels/workbook.xml.rels",
        '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="%s">'
        '<Relationship Id="rId1" Type="%sworksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%sstyles" Target="../../../outside.xml"/>'
        '</Relationships>' % (PKG, REL, REL)), ("xl/styles.xml", "<styleSheet/>")]))
    # Parts whose own names climb out of the package or start at the root.
    escaping = dict(parts)
    escaping["xl/../../escaped.xml"] = b"<a/>"
    escaping["/etc/escaped.xml"] = b"<a/>"
    write(t, "part-stored-outside", b"\x00" + zip_bytes(escaping))
    write(t, "not-a-zip", b"\x00PK\x03\x04 broken")
    write(t, "empty-parts", with_parts([("xl/workbook.xml", ""), ("[Content_Types].xml", "")]))


def main():
    targets = {"camera": camera, "plantlinks": plantlinks, "settings": settings,
               "recording": recording, "cell": cells, "report": report}
    for name in sys.argv[1:] or targets:
        targets[name]()


if __name__ == "__main__":
    main()
