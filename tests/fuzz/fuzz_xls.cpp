// The .xls reader (BiffWorkbook, and the older-format library behind the
// checks that guard it) on any bytes: no memory error, no undefined
// behaviour, no read past its budget.
#include "SpreadsheetReader.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzFile file(data, size);
    QVector<QStringList> rows;
    QString error;
    SpreadsheetReader::read(file.path(), rows, error);
    return 0;
}
