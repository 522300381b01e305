// Every box whose value the database keeps in a column of limited length
// takes no more than that column holds, so that nothing typed in whole is
// refused afterwards with the typing lost. The lengths come from the
// database's own description of its columns, never from the windows.
#include "TestMain.h"
#include "addressbook/DefAddressBook.h"
#include "users/DefGroups.h"
#include "EntryDlgBox.h"
#include "FakeUsb.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "catalogue/ManageCallCosts.h"
#include "catalogue/ManageExtensions.h"
#include "catalogue/ManageTrunks.h"
#include "ModalScript.h"
#include "exchange/PortSettingsUnit.h"
#include "ProgramFixture.h"
#include "settings/SettingsUnit.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAction>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// How many characters a window's box takes, found as a user would meet it.
using Limit = std::function<int()>;

template <typename W>
Limit lineEdit(const char *name)
{
    return [name] {
        auto w = std::make_unique<W>();
        auto *edit = w->template findChild<QLineEdit *>(QLatin1String(name));
        return edit ? edit->maxLength() : -1;
    };
}

// The length the input box takes when `command` of the window asks for a
// name, after `prepare` has chosen what the command works on.
template <typename W>
Limit inputBox(const char *command, std::function<void(W *)> prepare = {})
{
    return [command, prepare] {
        auto w = std::make_unique<W>();
        if (prepare)
            prepare(w.get());
        int length = -1;
        ModalScript script;
        script.add([&](QWidget *window) {
            if (auto *box = qobject_cast<TEntryDlgBoxFrm *>(window)) {
                length = box->EditBox()->maxLength();
                box->CancelBtn()->click();
            }
        });
        if (QAction *a = w->template findChild<QAction *>(QLatin1String(command)))
            a->trigger();
        return script.finished() ? length : -1;
    };
}

// Renaming works on the group chosen in the list: one that may be renamed.
const QString RenamedGroup = QStringLiteral("گروه تغییر نام");

void chooseRenamedGroup(TDefGroupsFrm *w)
{
    auto *grid = w->findChild<QTableWidget *>(QStringLiteral("AdvGridListGroups"));
    // Not listed in time: the rename asks for nothing, and the row fails
    // reading no length.
    (void)QTest::qWaitFor([&] {
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, TDefGroupsFrm::GroupNameCol)
                && grid->item(row, TDefGroupsFrm::GroupNameCol)->text() == RenamedGroup) {
                grid->setCurrentCell(row, TDefGroupsFrm::GroupNameCol);
                return true;
            }
        return false;
    }, 60000);
}

// The memo has no length of its own: what is left of a longer text pasted in.
Limit addressBookMemo()
{
    return [] {
        auto *w = new TDefAddressBookFrm; // deletes itself on close
        const std::unique_ptr<QWidget> owner(w);
        auto *memo = w->findChild<QPlainTextEdit *>(QStringLiteral("DescriptionMemo"));
        memo->setReadOnly(false);
        memo->insertPlainText(QString(600, QChar(0x0628)));
        return int(memo->toPlainText().size());
    };
}

struct Row
{
    const char *name;
    const char *table;
    const char *column;
    Limit limit;
};

const std::vector<Row> &rows()
{
    static const std::vector<Row> all = {
        {"office name", "sysparams", "officename", lineEdit<TSettingsFrm>("EdtOfficeName")},
        {"English office name", "sysparams", "eofficename", lineEdit<TSettingsFrm>("EdtEOfficeName")},
        {"office address", "sysparams", "officeaddress", lineEdit<TSettingsFrm>("EdtOfficeAddress")},
        {"office telephone", "sysparams", "officetel", lineEdit<TSettingsFrm>("EdtOfficeTel")},
        {"office fax", "sysparams", "officefax", lineEdit<TSettingsFrm>("EdtOfficeFax")},
        {"line start", "sysparams", "removechar", lineEdit<TSettingsFrm>("EdtRemoveChar")},
        {"exchange address", "sysparams", "centralphoneipaddress", lineEdit<TPortSettingsFrm>("EditIPAddress")},
        {"exchange user", "sysparams", "centralphoneuserid", lineEdit<TPortSettingsFrm>("EditLANUsername")},
        {"exchange password", "sysparams", "centralphonepass", lineEdit<TPortSettingsFrm>("EditLANPassword")},
        {"trunk name", "trunks", "trunkname", lineEdit<TManageTrunksFrm>("EditTrunkName")},
        {"trunk number", "trunks", "trunktelnumber", lineEdit<TManageTrunksFrm>("EditTrunkTelNumber")},
        {"trunk category", "trunkscategory", "trunkcatname", inputBox<TManageTrunksFrm>("DefGroupAction")},
        {"extension name", "extension", "extensionname", lineEdit<TManageExtensionsFrm>("EditExtensionName")},
        {"extension category", "extensioncategory", "extensioncatname", inputBox<TManageExtensionsFrm>("DefGroupAction")},
        {"tariff prefix", "callcost", "callcostprecode", lineEdit<TManageCallCostsFrm>("EditCallCostPreCode")},
        {"tariff name", "callcost", "callcostname", lineEdit<TManageCallCostsFrm>("EditCallCostName")},
        {"group name", "usergroups", "groupname", inputBox<TDefGroupsFrm>("NewGroupAction")},
        {"group rename", "usergroups", "groupname", inputBox<TDefGroupsFrm>("RenameItem", chooseRenamedGroup)},
        {"contact first name", "addressbook", "firstname", lineEdit<TDefAddressBookFrm>("FirstNameEdit")},
        {"contact last name", "addressbook", "lastname", lineEdit<TDefAddressBookFrm>("LastNameEdit")},
        {"contact company", "addressbook", "companyname", lineEdit<TDefAddressBookFrm>("CompanyNameEdit")},
        {"contact e-mail", "addressbook", "email", lineEdit<TDefAddressBookFrm>("EmailEdit")},
        {"contact work address", "addressbook", "businessaddress", lineEdit<TDefAddressBookFrm>("BusinessAddressEdit")},
        {"contact home address", "addressbook", "homeaddress", lineEdit<TDefAddressBookFrm>("HomeAddressEdit")},
        {"contact fax", "addressbook", "businessfax", lineEdit<TDefAddressBookFrm>("BusinessFaxEdit")},
        {"contact mobile", "addressbook", "mobilephone", lineEdit<TDefAddressBookFrm>("MobilePhoneEdit")},
        {"contact description", "addressbook", "description", addressBookMemo()},
    };
    return all;
}

} // namespace

class TstFieldLimits : public QObject
{
    Q_OBJECT

    FakeUsb m_usb; // the port settings window asks for USB devices: none of the machine's

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("fieldlimits"));
        TestDb::exec(QStringLiteral("INSERT INTO usergroups (groupname) VALUES ('%1')").arg(RenamedGroup));
        ImageModule = new TImageModule;
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
        CurUser->Pid = 1;
        const TPermission all{true, true, true, true, true};
        CurUser->UserUtils.BaseTables = all;
        CurUser->UserUtils.Groups = all;
        CurUser->UserUtils.SystemManagement = all;
    }

    void cleanupTestCase() { ProgramFixture::resetGlobals(); }

    void boxesTakeWhatTheColumnHolds_data()
    {
        QTest::addColumn<int>("row");
        for (int i = 0; i < int(rows().size()); ++i)
            QTest::newRow(rows()[size_t(i)].name) << i;
    }
    void boxesTakeWhatTheColumnHolds()
    {
        QFETCH(int, row);
        const Row &r = rows()[size_t(row)];
        const int column = TestDb::scalar(QStringLiteral("SELECT character_maximum_length FROM information_schema.columns"
                                                         " WHERE table_schema = 'tirvanta' AND table_name = '%1'"
                                                         " AND column_name = '%2'")
                                              .arg(QLatin1String(r.table), QLatin1String(r.column)))
                               .toInt();
        QVERIFY2(column > 0, "the column has a limited length");
        QCOMPARE(r.limit(), column);
    }
};

TIRVANTA_TEST_MAIN(TstFieldLimits)
#include "tst_fieldlimits.moc"
