#!/usr/bin/python3
"""Writes the .xls and .ods fixtures that LibreOffice makes, for the import
tests. Run again only to change them (needs LibreOffice Calc, for example the
Debian package libreoffice-calc-nogui; nothing else):
    /usr/bin/python3 make_libreoffice.py

The sources are written here by hand, then converted by LibreOffice headless:
  lo-active-formulas.xls  from an .xlsx whose second sheet is the active one,
                          with formula cells (a text built with ="0"&..., a
                          sum, a truth value) that carry their results
  lo-empty-text.xls       from a flat OpenDocument sheet holding empty text cells
  lo-contacts.ods         the same sheet as an OpenDocument spreadsheet
"""
import os
import shutil
import subprocess
import tempfile
import zipfile
from xml.sax.saxutils import escape

HERE = os.path.dirname(os.path.abspath(__file__))

MAIN = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
DOC_RELS = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"


def xlsx_cell(ref, v):
    if isinstance(v, tuple):  # (formula, its result, kind)
        formula, result, kind = v
        t = {"str": ' t="str"', "b": ' t="b"', "n": ""}[kind]
        return f'<c r="{ref}"{t}><f>{escape(formula)}</f><v>{escape(result)}</v></c>'
    if isinstance(v, (int, float)):
        return f'<c r="{ref}"><v>{v}</v></c>'
    return f'<c r="{ref}" t="inlineStr"><is><t>{escape(v)}</t></is></c>'


def write_xlsx(path, sheets, active):
    with zipfile.ZipFile(path, "w") as z:
        types = ('<?xml version="1.0" encoding="UTF-8"?>'
                 '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                 '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                 '<Default Extension="xml" ContentType="application/xml"/>'
                 '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>')
        book = (f'<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="{MAIN}" xmlns:r="{DOC_RELS}">'
                f'<bookViews><workbookView activeTab="{active}"/></bookViews><sheets>')
        rels = f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{RELS}">'
        for i, (name, rows) in enumerate(sheets, start=1):
            types += (f'<Override PartName="/xl/worksheets/sheet{i}.xml" '
                      'ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>')
            book += f'<sheet name="{name}" sheetId="{i}" r:id="rId{i}"/>'
            rels += (f'<Relationship Id="rId{i}" Type="{DOC_RELS}/worksheet" Target="worksheets/sheet{i}.xml"/>')
            data = "".join(
                f'<row r="{r}">' + "".join(xlsx_cell(f"{chr(65 + c)}{r}", v)
                                           for c, v in enumerate(row) if v is not None) + "</row>"
                for r, row in enumerate(rows, start=1))
            z.writestr(f"xl/worksheets/sheet{i}.xml",
                       f'<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="{MAIN}"><sheetData>{data}</sheetData></worksheet>')
        z.writestr("[Content_Types].xml", types + "</Types>")
        z.writestr("_rels/.rels", f'<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="{RELS}">'
                                  f'<Relationship Id="rId1" Type="{DOC_RELS}/officeDocument" Target="xl/workbook.xml"/>'
                                  "</Relationships>")
        z.writestr("xl/workbook.xml", book + "</sheets></workbook>")
        z.writestr("xl/_rels/workbook.xml.rels", rels + "</Relationships>")


def ods_cell(v):
    if v is None:
        return "<table:table-cell/>"
    if isinstance(v, (int, float)):
        return f'<table:table-cell office:value-type="float" office:value="{v}"><text:p>{v}</text:p></table:table-cell>'
    # An empty text is a text cell all the same.
    return f'<table:table-cell office:value-type="string"><text:p>{escape(v)}</text:p></table:table-cell>'


def write_fods(path, rows):
    body = "".join("<table:table-row>" + "".join(ods_cell(v) for v in row) + "</table:table-row>" for row in rows)
    with open(path, "w", encoding="utf-8") as f:
        f.write('<?xml version="1.0" encoding="UTF-8"?>'
                '<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" office:version="1.2" '
                'office:mimetype="application/vnd.oasis.opendocument.spreadsheet">'
                '<office:body><office:spreadsheet><table:table table:name="Contacts">'
                + body + "</table:table></office:spreadsheet></office:body></office:document>")


def convert(source, kind, target, work):
    profile = os.path.join(work, "profile")
    subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}", "--headless", "--norestore",
                    "--convert-to", kind, "--outdir", work, source], check=True, capture_output=True)
    produced = os.path.join(work, os.path.splitext(os.path.basename(source))[0] + "." + kind.split(":")[0])
    shutil.move(produced, os.path.join(HERE, target))


ACTIVE = [
    ["Firstname", "Lastname", "MobilePhone", "Email", "HomeTel"],
    ["مریم", "احمدی", ('"0"&"9121234567"', "09121234567", "str"), None, ("2200+1100", "3300", "n")],
    [('"علی"', "علی", "str"), "رضایی", 9121112233, ("1=1", "1", "b"), None],
]
DECOY = [["decoy", "sheet"], ["x", "y"]]
EMPTY_TEXT = [
    ["Firstname", "Lastname", "MobilePhone"],
    ["سارا", "", "09125556677"],
    ["", "نیکو", ""],
]

if __name__ == "__main__":
    with tempfile.TemporaryDirectory() as work:
        source = os.path.join(work, "lo-active-formulas.xlsx")
        write_xlsx(source, [("Decoy", DECOY), ("Contacts", ACTIVE)], active=1)
        convert(source, "xls:MS Excel 97", "lo-active-formulas.xls", work)
        source = os.path.join(work, "lo-empty-text.fods")
        write_fods(source, EMPTY_TEXT)
        convert(source, "xls:MS Excel 97", "lo-empty-text.xls", work)
        convert(source, "ods", "lo-contacts.ods", work)
