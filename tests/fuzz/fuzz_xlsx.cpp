// The .xlsx reader on any bytes: no memory error, no undefined behaviour, no
// read past its budget. An input that is a zip is read as the file; any
// other input is the XML of one part of an otherwise sound workbook (its
// first byte says which: the sheet, the shared strings, the styles or the
// workbook), so that the fuzzer works on the XML rather than on deflate.
#include "SpreadsheetReader.h"
#include "fuzz_file.h"

#include <QByteArray>
#include <QList>

#include <minizip/zip.h>

#include <utility>

namespace {

// The seven parts below make one small workbook the reader can open whole; only the part picked by
// the first byte changes from run to run.
const char *const Types =
    R"(<?xml version="1.0"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"/>)";
const char *const RootRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>)"
    R"(</Relationships>)";
// The sheet's r:id rId1 matches the first relationship in WorkbookRels, which leads to
// worksheets/sheet1.xml.
const char *const Workbook =
    R"(<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" )"
    R"(xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
    R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)";
const char *const WorkbookRels =
    R"(<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>)"
    R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(</Relationships>)";
// A1 has t="s" and the value 0, the index of the one string in Strings; B1 has s="1", the second
// xf in Styles, so both lookups resolve while those parts are unchanged.
const char *const Sheet =
    R"(<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
    R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" s="1"><v>45413</v></c></row></sheetData></worksheet>)";
const char *const Strings =
    R"(<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>a</t></si></sst>)";
const char *const Styles =
    R"(<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
    R"(<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/></cellXfs></styleSheet>)";

// Writes each named part into a new zip at path and returns true only if every part and the final
// close succeeded.
bool writeZip(const QString &path, const QList<std::pair<const char *, QByteArray>> &parts)
{
    zipFile zip = zipOpen64(path.toUtf8().constData(), APPEND_STATUS_CREATE);
    if (!zip)
        return false;
    bool ok = true;
    // Once ok is false, the && chain skips the remaining parts, but zipClose still runs so the
    // handle is released.
    for (const auto &[name, bytes] : parts) {
        zip_fileinfo info{};
        // The zeroed info leaves time and attributes empty; method 0 and level 0 store each part
        // uncompressed.
        ok = ok && zipOpenNewFileInZip64(zip, name, &info, nullptr, 0, nullptr, 0, nullptr, 0, 0, 0) == ZIP_OK
             && zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size())) == ZIP_OK
             && zipCloseFileInZip(zip) == ZIP_OK;
    }
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QVector<QStringList> rows;
    QString error;
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    // Input that starts with the zip local header signature goes to the reader as the whole file;
    // empty input comes here too, because the other path reads input[0].
    if (input.startsWith("PK\x03\x04") || input.isEmpty()) {
        const FuzzFile file(data, size);
        SpreadsheetReader::read(file.path(), rows, error);
        return 0;
    }
    QList<std::pair<const char *, QByteArray>> parts = {
        {"[Content_Types].xml", Types}, {"_rels/.rels", RootRels},       {"xl/workbook.xml", Workbook},
        {"xl/_rels/workbook.xml.rels", WorkbookRels}, {"xl/worksheets/sheet1.xml", Sheet},
        {"xl/sharedStrings.xml", Strings}, {"xl/styles.xml", Styles}};
    // Indexes into parts: 4 sheet, 5 shared strings, 6 styles, 2 workbook. For example, a first
    // byte of 0x07 gives 7 % 4 = 3, so xl/workbook.xml is replaced by the rest of the input.
    static const int replaced[] = {4, 5, 6, 2};
    parts[replaced[uchar(input[0]) % 4]].second = input.mid(1);
    // An empty in-memory file; writeZip writes the zip through its descriptor path, and the reader
    // then opens that same path.
    const FuzzFile file(nullptr, 0);
    // If the zip cannot be written, the reader is not called for this input.
    if (writeZip(file.path(), parts))
        SpreadsheetReader::read(file.path(), rows, error);
    return 0;
}
