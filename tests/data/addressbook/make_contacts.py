#!/usr/bin/python3
"""Writes contacts.xls and contacts.xlsx: one sheet of contacts, the same data
in both, for the address-book import tests. Run again only to change them:
    /usr/bin/python3 make_contacts.py   (needs the Debian package python3-xlwt)

contacts.xls: the data at A1 of the first sheet (xlwt, BIFF8).
contacts.xlsx: written by hand, as a spreadsheet program lays it out: a decoy
first sheet, the contacts on the second (the active one) starting at B3,
shared strings with formatted runs and a phonetic run, an inline string, a
date cell by style, and a long number stored with an exponent.
"""
import datetime
import zipfile
from xml.sax.saxutils import escape

import xlwt

DATE = datetime.date(2024, 5, 1)
HEADERS = ["col%02d" % i for i in range(1, 22)]  # 21 columns, none of them known
ROWS = [
    ["مریم", "احمدی", 9121234567, "maryam@example.com", 22001100, "تهران، ونک", "شرکت آلفا",
     982188541201, "021-88541202", "تهران، میرداماد", DATE, "09351112233", "", "", "", "", "", "", "", "x20", "x21"],
    ["", "", "", "", "", "", "شرکت بتا", "88000000"] + [""] * 13,   # company only
    [""] * 21,                                                       # wholly empty
    ["فقط نام"] + [""] * 20,
    ["نامی که از سی نویسه بیشتر است و جا نمی‌شود", "رد"] + [""] * 19,  # too long for the first name
    ["", "فقط نام خانوادگی", "", "", "", "", "", "", "", "", 12.5, 98912123456789.0,
     "", "", "", "", "", "", "b5", "", ""],
]


def write_xls(path):
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Contacts")
    date_style = xlwt.easyxf(num_format_str="YYYY/MM/DD")
    for c, h in enumerate(HEADERS):
        sheet.write(0, c, h)
    for r, row in enumerate(ROWS, start=1):
        for c, v in enumerate(row):
            if v == "":
                continue
            if isinstance(v, datetime.date):
                sheet.write(r, c, v, date_style)
            else:
                sheet.write(r, c, v)
    book.save(path)


def col_name(c):
    name = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        name = chr(65 + rem) + name
    return name


def write_xlsx(path):
    shared = []

    def sst(text):
        if text not in shared:
            shared.append(text)
        return shared.index(text)

    top, left = 2, 1  # B3
    rows_xml = []
    for r, row in enumerate([HEADERS] + ROWS):
        cells = []
        for c, v in enumerate(row):
            if v == "":
                continue
            ref = "%s%d" % (col_name(left + c), top + r + 1)
            if isinstance(v, datetime.date):
                serial = (v - datetime.date(1899, 12, 30)).days
                cells.append('<c r="%s" s="1"><v>%d</v></c>' % (ref, serial))
            elif isinstance(v, float) and v >= 1e13:
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, "%.13E" % v))
            elif isinstance(v, (int, float)):
                cells.append('<c r="%s"><v>%s</v></c>' % (ref, repr(v)))
            elif v == "فقط نام":
                cells.append('<c r="%s" t="inlineStr"><is><t>%s</t></is></c>' % (ref, escape(v)))
            else:
                cells.append('<c r="%s" t="s"><v>%d</v></c>' % (ref, sst(v)))
        rows_xml.append('<row r="%d">%s</row>' % (top + r + 1, "".join(cells)))

    def si(text):
        if text == "شرکت آلفا":  # formatted runs and a reading hint
            return ('<si><r><rPr><b/></rPr><t>شرکت</t></r><r><t xml:space="preserve"> آلفا</t></r>'
                    '<rPh sb="0" eb="1"><t>phonetic</t></rPh></si>')
        return "<si><t>%s</t></si>" % escape(text)

    main = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
    rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
    files = {
        "[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
        '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
        '<Default Extension="xml" ContentType="application/xml"/></Types>',
        "_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="xl/workbook.xml"/></Relationships>' % rel,
        "xl/workbook.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="%s" xmlns:r="%s">'
        '<bookViews><workbookView activeTab="1"/></bookViews>'
        '<sheets><sheet name="Decoy" sheetId="1" r:id="rId1"/><sheet name="Contacts" sheetId="2" r:id="rId2"/></sheets>'
        "</workbook>" % (main, rel),
        "xl/_rels/workbook.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="rId2" Type="%s/worksheet" Target="worksheets/sheet2.xml"/>'
        '<Relationship Id="rId3" Type="%s/styles" Target="styles.xml"/>'
        '<Relationship Id="rId4" Type="%s/sharedStrings" Target="sharedStrings.xml"/>'
        "</Relationships>" % (rel, rel, rel, rel),
        "xl/styles.xml": '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="%s">'
        '<cellStyleXfs count="1"><xf numFmtId="14"/></cellStyleXfs>'
        '<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>' % main,
        "xl/worksheets/sheet1.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>'
        '<row r="1"><c r="A1" t="inlineStr"><is><t>not this sheet</t></is></c></row></sheetData></worksheet>' % main,
        "xl/worksheets/sheet2.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="%s"><sheetData>%s</sheetData></worksheet>'
        % (main, "".join(rows_xml)),
    }
    files["xl/sharedStrings.xml"] = '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="%s">%s</sst>' % (
        main, "".join(si(t) for t in shared))
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as z:
        for name, text in files.items():
            z.writestr(name, text.encode("utf-8"))


if __name__ == "__main__":
    write_xls("contacts.xls")
    write_xlsx("contacts.xlsx")
