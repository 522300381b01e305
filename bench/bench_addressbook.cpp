// Address-book import at scale: a sheet of 10,000 contacts (19 columns) read
// into the import window and added row by row, as the user runs it. Figures go
// to bench/README.md; this is not a test.
//
//   eval "$(scripts/db env)"; QT_QPA_PLATFORM=offscreen build/bench/bench_addressbook [--rows 10000]

#include "General.h"
#include "ImportAddressBook.h"
#include "ModalScript.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "XlsxFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int rows = 10000;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i)
        if (args[i] == u"--rows" && i + 1 < args.size())
            rows = args[++i].toInt();
    if (!TestDb::available()) {
        std::fprintf(stderr, "run eval \"$(scripts/db env)\" first\n");
        return 2;
    }
    TestDb::create(QStringLiteral("bench_addressbook"));
    SysParams = new TSysParams;
    CreateCurrentUser();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.xlsx"));
    QList<QStringList> sheet{TImportAddressBookFrm::ImportHeaders()};
    for (int r = 0; r < rows; ++r) {
        QStringList row;
        row << QStringLiteral("نام %1").arg(r) << QStringLiteral("نام خانوادگی %1").arg(r)
            << QStringLiteral("0912%1").arg(r, 7, 10, QChar(u'0')) << QStringLiteral("p%1@example.com").arg(r)
            << QStringLiteral("2200%1").arg(r, 4, 10, QChar(u'0')) << QStringLiteral("تهران، خیابان %1").arg(r)
            << QStringLiteral("شرکت %1").arg(r % 500) << QStringLiteral("8800%1").arg(r, 4, 10, QChar(u'0'))
            << QString() << QStringLiteral("نشانی محل کار %1").arg(r) << QStringLiteral("توضیح");
        row << QStringList(8, QString());
        sheet << row;
    }
    if (!XlsxFixture::writeXlsx(path, XlsxFixture::sheet(XlsxFixture::rowsOf(sheet)))) {
        std::fprintf(stderr, "cannot write the sheet\n");
        return 1;
    }

    TImportAddressBookFrm window;
    window.ContactType = 1;
    window.resize(1280, 760);
    window.show();
    QElapsedTimer t;
    t.start();
    window.LoadFile(path);
    const double read = double(t.nsecsElapsed()) / 1e6;
    std::printf("read into the grid: %d rows in %.0f ms\n", window.grid()->rowCount(), read);

    ModalScript answer;
    answer.add(answer.ok());
    t.restart();
    window.findChild<QPushButton *>(QStringLiteral("ConfirmBtn"))->click();
    const double added = double(t.nsecsElapsed()) / 1e6;
    std::printf("added: %s entries in %.0f ms (%.2f ms a row); message: %s\n",
                qPrintable(TestDb::scalar(QStringLiteral("SELECT count(*) FROM addressbook"))), added, added / rows,
                qPrintable(answer.messageTexts().join(u' ')));
    return 0;
}
