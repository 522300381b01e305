// The address book: its window on both books, the entry window new and in
// edit, the import window with a workbook loaded, and the printout.
#include "Shots.h"

#include "Widgets.h"
#include "Clock.h"
#include "addressbook/DefAddressBook.h"
#include "General.h"
#include "addressbook/ImportAddressBook.h"
#include "addressbook/ManageAddressBook.h"
#include "ModalScript.h"
#include "PrintTarget.h"
#include "ProgramFixture.h"
#include "UnitAddressBook.h"
#include "UnitUsers.h"
#include "XlsxFixture.h"

#include <QAction>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace Shots {

namespace {

// Each step builds on the last: a fresh program under a fixed clock, a user with every
// address-book right, the public book imported, a personal entry stored, then the windows saved
// and the book printed.
void addressBook(const QString &dir)
{
    freshProgram(QStringLiteral("addressbook"));
    Clock::setFixed(QDateTime(QDate(2024, 5, 14), QTime(10, 20, 30)));
    office();
    const int me = ProgramFixture::addUser(QStringLiteral("abook"), QStringLiteral("Pass@1234"), QStringLiteral("سارا"),
                                           QStringLiteral("نیکو"), false);
    // Making the new user current ties them to the personal entry below, whose Pid is also me.
    CurUser->Pid = me;
    const TPermission all{true, true, true, true, true};
    CurUser->UserUtils.AddressBook = all;
    CurUser->UserUtils.PublicAdrress = all;

    // Answers the import's message; any later box is closed rather than waited for.
    ModalScript script;
    // The answer is queued before the confirm click, so the message that ConfirmBtn raises is
    // answered without blocking.
    script.add(script.ok());
    // The public book from the workbook fixture, through the import window.
    {
        // The block destroys the import window before the manage window reads the book.
        TImportAddressBookFrm imp;
        imp.show();
        check(imp.LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xlsx")), QStringLiteral("contacts.xlsx not loaded"));
        // The value 1 sends the import to the public book; the personal entry below uses 0.
        imp.ContactType = 1;
        control<QPushButton>(&imp, QStringLiteral("ConfirmBtn"))->click();
    }
    TAddressBook personal;
    personal.Pid = me;
    personal.ContactType = 0;
    personal.FirstName = QStringLiteral("بهرام");
    personal.LastName = QStringLiteral("افشار");
    personal.BusinessTel = QStringLiteral("09123330000");
    personal.Email = QStringLiteral("a@b.c");
    check(personal.Insert(), QStringLiteral("the personal entry was not stored"));

    TManageAddressBookFrm w;
    w.show();
    listsSettled(&w);
    exposed(&w);
    QTableWidget *publicGrid = w.grid(TManageAddressBookFrm::PublicPage);
    check(publicGrid->rowCount() > 0, QStringLiteral("the public book is empty"));
    // Row 0 is made current, and the edit window below loads an entry from that same row.
    publicGrid->setCurrentCell(0, 1);
    save(&w, dir, QStringLiteral("ManageAddressBook.png"));

    auto *entry = new TDefAddressBookFrm(&w);
    entry->NewEntry();
    entry->show();
    exposed(entry);
    save(entry, dir, QStringLiteral("DefAddressBookNew.png"));
    // The text in column 9 of row 0, read as an int, picks the entry that FillEditBoxes loads.
    entry->FillEditBoxes(publicGrid->item(0, 9)->text().toInt());
    entry->EditEntry();
    // A short wait lets the edit state settle before the grab.
    QTest::qWait(50);
    save(entry, dir, QStringLiteral("DefAddressBookEdit.png"));
    entry->close();

    TImportAddressBookFrm shown;
    shown.show();
    // The .xls copy is only loaded and shown, never confirmed, so the book is not imported a
    // second time.
    check(shown.LoadFile(XlsxFixture::dataDir() + QStringLiteral("contacts.xls")), QStringLiteral("contacts.xls not loaded"));
    exposed(&shown);
    save(&shown, dir, QStringLiteral("ImportAddressBook.png"));

    const QString pdf = dir + QStringLiteral("/PrintAddressBook.pdf");
    PrintTarget::set(PrintTarget::Kind::PdfFile, pdf);
    control<QAction>(&w, QStringLiteral("PrintAction"))->trigger();
    // The target goes back to Preview right after the print, so only this action writes the PDF.
    PrintTarget::set(PrintTarget::Kind::Preview);
    pdfPages(pdf, dir + QStringLiteral("/PrintAddressBook"), 70);
}

} // namespace

QList<Scene> addressBookScenes()
{
    return {{QStringLiteral("AddressBook"), addressBook}};
}

} // namespace Shots
