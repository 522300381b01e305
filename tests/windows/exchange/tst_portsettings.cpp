// The exchange port settings against the real database and the test's own
// settings files: what is shown, what OK stores and where, what is refused,
// the rights, and the USB lists from a fake provider.
#include "TestMain.h"
#include "FakeUsb.h"
#include "General.h"
#include "exchange/GetDeviceData.h"
#include "ImageModuleUnit.h"
#include "shell/MainUnit.h"
#include "ModalScript.h"
#include "exchange/PortSettingsUnit.h"
#include "ProgramFixture.h"
#include "Settings.h"
#include "TestDb.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "Widgets.h"
#include "shell/WindowHost.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

// Checks the exchange port settings window end to end. Each test starts from init's state: every
// SystemManagement right granted, no port keys in either settings scope, and a phone row of zeros
// and NULLs. A test opens a window with opened(), drives its lists, boxes and buttons by object
// name, and presses OK. It then compares what the window shows (chosen, serialShown, networkShown)
// and what was stored (storedPhone for the database row, storedPort for the system scope) against
// pipe-joined strings. ModalScript answers or records each message box, and FakeUsb supplies the
// devices the USB lists see.
Q_DECLARE_METATYPE(TPermission)

namespace {

// Shorthands for the two settings scopes, which tests write separately to see which one the window
// reads and which one OK writes.
constexpr auto Sys = Settings::Scope::System;
constexpr auto User = Settings::Scope::User;

QComboBox *combo(QObject *w, const char *name) { return child<QComboBox>(w, QLatin1String(name)); }
QLineEdit *edit(QObject *w, const char *name) { return child<QLineEdit>(w, QLatin1String(name)); }
// Goes through QAbstractButton so the same helper presses push buttons, tool buttons and radio
// buttons.
void click(QObject *w, const char *name) { child<QAbstractButton>(w, QLatin1String(name))->click(); }

// Returns "-" when the list has nothing chosen (index -1), so an unchosen list differs from an
// item with empty text; a stored model 9 beyond the three listed models shows as "-".
QString chosen(QObject *w, const char *name)
{
    QComboBox *c = combo(w, name);
    return c->currentIndex() < 0 ? QStringLiteral("-") : c->currentText();
}

// What the six serial lists show, as "1|19200|None|8|1|None".
QString serialShown(QObject *w)
{
    QStringList shown;
    for (const char *name : {"cbPortNo", "cbBaudRate", "cbParity", "cbByteSize", "cbStopBit", "cbStreamProtocol"})
        shown << chosen(w, name);
    return shown.join(u'|');
}

// Address, port, user and password joined by '|', in the same order as the last four fields of
// storedPhone.
QString networkShown(QObject *w)
{
    return QStringList{edit(w, "EditIPAddress")->text(), edit(w, "EditLANPortNo")->text(),
                       edit(w, "EditLANUsername")->text(), edit(w, "EditLANPassword")->text()}
        .join(u'|');
}

// The stored row, as "model|porttype|address|port|user|password".
QString storedPhone()
{
    // coalesce turns NULL columns into empty text because concat_ws skips NULL arguments, which
    // would shift later fields; init's row therefore reads "0|0||0||".
    return TestDb::scalar(QStringLiteral(
        "SELECT concat_ws('|', centralphonemodel, porttype, coalesce(centralphoneipaddress, ''),"
        " centralphoneportno, coalesce(centralphoneuserid, ''), coalesce(centralphonepass, '')) FROM sysparams"));
}

// Setting keys in the order storedPort reports them, which is the order of expected strings such
// as "2|9600|2|7|2|2|1|1|0"; clearPortValues removes the same keys.
const char *const PortNames[] = {"ComPortNo", "BaudRate", "Parity", "ByteSize", "StopBit",
                                 "StreamProtocol", "USBDevice", "USBPipeIn", "USBPipeOut"};

// The nine values of the system scope, in their order, each of its kind
// ("?" for a missing one).
QString storedPort()
{
    QStringList values;
    for (const char *name : PortNames) {
        const QString key = QLatin1String(name);
        // BaudRate and ByteSize are stored as text and the rest as integers, so a ByteSize with
        // nothing chosen comes back as an empty field while the others come back as -1.
        const bool text = key == QLatin1String("BaudRate") || key == QLatin1String("ByteSize");
        // "?" marks a key that does not exist, which is distinct from a stored -1 or empty text; a
        // scope with no port keys at all reads as nine "?".
        values << (!Settings::exists(Sys, key) ? QStringLiteral("?")
                   : text                      ? Settings::readString(Sys, key)
                                               : QString::number(Settings::readInteger(Sys, key)));
    }
    return values.join(u'|');
}

void clearPortValues()
{
    // Edits both ini files directly and removes every key whose last part, after a '/', is a port
    // name, so the keys go from whatever group holds them; allKeys returns a list, so removing
    // while looping is fine.
    for (auto scope : {Sys, User}) {
        QSettings s(Settings::filePath(scope), QSettings::IniFormat);
        for (const QString &key : s.allKeys())
            for (const char *name : PortNames)
                if (key.endsWith(QLatin1Char('/') + QLatin1String(name)))
                    s.remove(key);
    }
}

// values is pasted into the SQL as a tuple of six literals. The reload afterwards lets SysParams
// match the row before a window reads it.
void storePhone(const QString &values)
{
    TestDb::exec(QStringLiteral("UPDATE sysparams SET (centralphonemodel, porttype, centralphoneipaddress,"
                                " centralphoneportno, centralphoneuserid, centralphonepass) = (%1)")
                     .arg(values));
    QVERIFY(SysParams->Load());
}

// One device with two IN endpoints (0x81, 0x83) and one OUT endpoint (0x02); choosing IN index 1
// therefore means 0x83, and the install rule names vendor "1234" and product "abcd".
UsbDevice exchangeDevice() { return FakeUsb::device(0x1234, 0xabcd, {0x81, 0x83}, {0x02}); }

} // namespace

// QtTest runs initTestCase once, then each private slot in turn with init before it, and
// cleanupTestCase last.
class TstPortSettings : public QObject
{
    Q_OBJECT

    // Shows a fresh window, as the program shows it the first time.
    static std::unique_ptr<TPortSettingsFrm> opened()
    {
        // The lists are settled both after construction and after show, so assertions see the
        // window in its shown state; a window that is hidden and shown again must be settled the
        // same way.
        auto frm = std::make_unique<TPortSettingsFrm>();
        listsSettled(frm.get());
        frm->show();
        listsSettled(&*frm);
        return frm;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Each run gets its own test database; later rows and settings writes go there.
        TestDb::create(QStringLiteral("portsettings"));
        ImageModule = new TImageModule;
        // Rows of devicessettings_replacement are deleted before devicessettings. The three models
        // get ids 1 to 3, so stored model 2 shows "Beta" and list index 2 ("Gamma") stores 3.
        TestDb::exec(QStringLiteral("DELETE FROM devicessettings_replacement; DELETE FROM devicessettings;"
                                    "INSERT INTO devicessettings (deviceid, modelname) VALUES"
                                    " (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma')"));
        ProgramFixture::resetGlobals();
        SysParams = new TSysParams;
        CurUser = new TUsers;
    }
    void cleanupTestCase() { ProgramFixture::resetGlobals(); }

    void init()
    {
        // Every right is granted again before each test, because rights() and
        // getDeviceDataOpensTheMonitor narrow them.
        CurUser->UserUtils = TFacility();
        CurUser->UserUtils.SystemManagement = {true, true, true, true, true};
        clearPortValues();
        // The row holds model 0, port type 0 (serial), port number 0 and no address, user or
        // password.
        storePhone(QStringLiteral("0, 0, NULL, 0, NULL, NULL"));
    }

    void firstShowing()
    {
        // Model 2 is Beta and port type 0 checks rbRS232. With no port keys stored, the serial
        // lists show their defaults.
        storePhone(QStringLiteral("2, 0, '127.0.0.1', 23, 'adm', 'pw'"));
        const FakeUsb usb;
        auto frm = opened();
        QCOMPARE(combo(frm.get(), "cbCentralPhoneModel")->count(), 3);
        QCOMPARE(chosen(frm.get(), "cbCentralPhoneModel"), QStringLiteral("Beta"));
        QVERIFY(child<QRadioButton>(frm.get(), "rbRS232")->isChecked());
        QCOMPARE(serialShown(frm.get()), QStringLiteral("1|19200|None|8|1|None"));
        QCOMPARE(networkShown(frm.get()), QStringLiteral("127.0.0.1|23|adm|pw"));
        QVERIFY(child<QGroupBox>(frm.get(), "gbCommPort")->isVisible());
        QVERIFY(!child<QGroupBox>(frm.get(), "gbLANPort")->isVisible());
        QVERIFY(!child<QGroupBox>(frm.get(), "gbUSBPort")->isVisible());

        // The radio group switches the visible group; none chosen shows USB.
        click(frm.get(), "rbLAN");
        QVERIFY(child<QGroupBox>(frm.get(), "gbLANPort")->isVisible());
        QVERIFY(!child<QGroupBox>(frm.get(), "gbCommPort")->isVisible());
        // Model 9 and port type 7 lie beyond the list and the three radio buttons; hiding and
        // showing again makes the window read the row anew, so no radio is checked (index -1) and
        // the USB group is shown.
        storePhone(QStringLiteral("9, 7, NULL, 0, NULL, NULL"));
        frm->hide();
        frm->show();
        listsSettled(&*frm);
        QCOMPARE(frm->PortTypeIndex(), -1);
        QCOMPARE(chosen(frm.get(), "cbCentralPhoneModel"), QStringLiteral("-"));
        QVERIFY(child<QGroupBox>(frm.get(), "gbUSBPort")->isVisible());
    }

    // What OK stores comes back in a new window, for each kind of port.
    void roundTrip_data()
    {
        // kind names the radio button to press and group the box that must be visible after
        // reopening.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("group");
        QTest::newRow("serial") << "rbRS232" << "gbCommPort";
        QTest::newRow("network") << "rbLAN" << "gbLANPort";
        QTest::newRow("usb") << "rbUSB" << "gbUSBPort";
    }
    void roundTrip()
    {
        QFETCH(QString, kind);
        QFETCH(QString, group);
        // A second device sits before the exchange device, so device index 1 chooses the exchange
        // device and index 0 would not.
        const FakeUsb usb({FakeUsb::device(0x1111, 0x2222, {0x81}, {0x01}), exchangeDevice()});
        {
            auto frm = opened();
            combo(frm.get(), "cbCentralPhoneModel")->setCurrentIndex(2);
            // Every group's fields are filled whatever kind is pressed, and the expected results
            // show that OK stores all of them; only porttype differs between rows.
            click(frm.get(), kind.toLatin1().constData());
            combo(frm.get(), "cbPortNo")->setCurrentIndex(2);
            combo(frm.get(), "cbBaudRate")->setCurrentText(QStringLiteral("9600"));
            combo(frm.get(), "cbParity")->setCurrentIndex(2);
            combo(frm.get(), "cbByteSize")->setCurrentText(QStringLiteral("7"));
            combo(frm.get(), "cbStopBit")->setCurrentIndex(2);
            combo(frm.get(), "cbStreamProtocol")->setCurrentIndex(2);
            edit(frm.get(), "EditIPAddress")->setText(QStringLiteral("127.0.0.5"));
            edit(frm.get(), "EditLANPortNo")->setText(QStringLiteral("2300"));
            edit(frm.get(), "EditLANUsername")->setText(QStringLiteral("کاربر"));
            edit(frm.get(), "EditLANPassword")->setText(QStringLiteral("رمز1"));
            // Device 1, IN index 1 (0x83) and OUT index 0 (0x02) are stored as the indices 1, 1
            // and 0 at the end of storedPort.
            combo(frm.get(), "nrDeviceList")->setCurrentIndex(1);
            combo(frm.get(), "ePipeIn")->setCurrentIndex(1);
            combo(frm.get(), "ePipeOut")->setCurrentIndex(0);
            // Nothing is added to the script, so any message box would show in messages; zero
            // messages means OK raised none.
            ModalScript script;
            click(frm.get(), "OKBtn");
            QCOMPARE(script.messages.size(), 0);
            QVERIFY(!frm->isVisible());
        }
        const int portType = kind == "rbRS232" ? 0 : kind == "rbLAN" ? 1 : 2;
        QCOMPARE(storedPhone(), QStringLiteral("3|%1|127.0.0.5|2300|کاربر|رمز1").arg(portType));
        // List positions are stored for port, parity, stop bit and protocol, and text for baud
        // rate and byte size. Port index 2 is shown as "3", parity 2 as "Even" and protocol 2 as
        // "Hardware" once reopened.
        QCOMPARE(storedPort(), QStringLiteral("2|9600|2|7|2|2|1|1|0"));

        SysParams->CentralPhone = TCentralPhone(); // the window reads what is stored, not what it left behind
        QVERIFY(SysParams->Load());
        auto frm = opened();
        QCOMPARE(chosen(frm.get(), "cbCentralPhoneModel"), QStringLiteral("Gamma"));
        QCOMPARE(frm->PortTypeIndex(), portType);
        QVERIFY(child<QGroupBox>(frm.get(), group.toLatin1().constData())->isVisible());
        QCOMPARE(serialShown(frm.get()), QStringLiteral("3|9600|Even|7|2|Hardware"));
        QCOMPARE(networkShown(frm.get()), QStringLiteral("127.0.0.5|2300|کاربر|رمز1"));
        QCOMPARE(chosen(frm.get(), "nrDeviceList"), exchangeDevice().text);
        QCOMPARE(chosen(frm.get(), "ePipeIn"), exchangeDevice().in[1].text);
        QCOMPARE(chosen(frm.get(), "ePipeOut"), exchangeDevice().out[0].text);
        // The list shows text while the item data holds the endpoint address; storage keeps the
        // index 1, not 0x83.
        QCOMPARE(combo(frm.get(), "ePipeIn")->currentData().toInt(), 0x83);
    }

    // The service's values come first; a value only the user's file has still counts.
    void valuesAreReadWhereTheyAreWritten()
    {
        // The system scope wins for ComPortNo: 4 is stored there and 1 for the user, and index 4
        // shows as "5". BaudRate exists only in the user file, yet 4800 is still chosen.
        Settings::writeInteger(Sys, QStringLiteral("ComPortNo"), 4);
        Settings::writeInteger(User, QStringLiteral("ComPortNo"), 1);
        Settings::writeString(User, QStringLiteral("BaudRate"), QStringLiteral("4800"));
        Settings::writeString(Sys, QStringLiteral("ByteSize"), QStringLiteral("9")); // not in the list
        Settings::writeInteger(Sys, QStringLiteral("Parity"), 5);                   // beyond the list
        auto frm = opened();
        // With values stored like this, the parity, byte size, stop bit and protocol lists show
        // nothing chosen, unlike the defaults in firstShowing.
        QCOMPARE(serialShown(frm.get()), QStringLiteral("5|4800|-|-|-|-"));
        ModalScript script;
        click(frm.get(), "OKBtn");
        // OK writes to the system scope: ComPortNo stays 4 and the user's 4800 moves there. Every
        // list with nothing chosen stores -1, or empty text for ByteSize.
        QCOMPARE(storedPort(), QStringLiteral("4|4800|-1||-1|-1|-1|-1|-1"));
    }

    // Saving with a serial port keeps the network values of the row.
    void serialOkKeepsTheNetworkValues()
    {
        // Port type 0 is serial, yet the address, port 23, user and password must survive OK
        // unchanged.
        storePhone(QStringLiteral("1, 0, '127.0.0.1', 23, 'adm', 'pw'"));
        auto frm = opened();
        click(frm.get(), "OKBtn");
        QCOMPARE(storedPhone(), QStringLiteral("1|0|127.0.0.1|23|adm|pw"));
        // An emptied port box keeps the stored number.
        frm->show();
        listsSettled(&*frm);
        // With the box empty, the number already stored (23) is kept rather than written as 0 or
        // refused.
        edit(frm.get(), "EditLANPortNo")->clear();
        click(frm.get(), "OKBtn");
        QCOMPARE(storedPhone(), QStringLiteral("1|0|127.0.0.1|23|adm|pw"));
    }

    // The row is read again before it is written: what another workstation
    // changed meanwhile in the rest of the row survives.
    void rowIsReadAgainBeforeWriting()
    {
        auto frm = opened();
        // This changes the row after the window has read it; officename must survive OK while
        // centralphoneportno is overwritten from the box.
        TestDb::exec(QStringLiteral("UPDATE sysparams SET officename = 'تازه', centralphoneportno = 99"));
        edit(frm.get(), "EditIPAddress")->setText(QStringLiteral("127.0.0.9"));
        click(frm.get(), "OKBtn");
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT officename FROM sysparams")), QStringLiteral("تازه"));
        QCOMPARE(storedPhone(), QStringLiteral("0|0|127.0.0.9|0||")); // the box still says 0
    }

    // Every kind of address the exchange may have on the network, and the
    // ends of the port range, are stored as typed.
    void networkValuesStored_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        // Addresses cover dotted IPv4 at its bounds, a short IPv6 form and host names; ports cover
        // 1 and 65535.
        QTest::newRow("IPv4, lowest port") << "192.168.1.20" << "1";
        QTest::newRow("IPv4, every octet at 255") << "255.255.255.255" << "23";
        QTest::newRow("IPv4, octets beside the 250s") << "249.250.199.100" << "23";
        QTest::newRow("IPv6, highest port") << "fe80::1" << "65535";
        QTest::newRow("host name") << "pbx-2.office.lan" << "5038";
        // Longer than the 20 characters once stored.
        QTest::newRow("IPv6 in full") << "2001:0db8:85a3:0000:0000:8a2e:0370:7334" << "5038";
        QTest::newRow("host name of 29") << "exchange-01.branch.example.ir" << "23";
    }
    void networkValuesStored()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        auto frm = opened();
        click(frm.get(), "rbLAN");
        edit(frm.get(), "EditIPAddress")->setText(address);
        edit(frm.get(), "EditLANPortNo")->setText(port);
        ModalScript script;
        click(frm.get(), "OKBtn");
        QCOMPARE(script.messageTexts(), QStringList());
        // Model 0 and the empty user and password come from init; only the address and port come
        // from the row under test.
        QCOMPARE(storedPhone(), QStringLiteral("0|1|%1|%2||").arg(address, port));
    }

    // Refused or failed saves say so, keep the window open, and change
    // nothing that was not already written.
    void refusals_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("port");
        QTest::addColumn<bool>("lan");
        QTest::addColumn<bool>("systemWritable");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("phoneAfter");
        QTest::addColumn<QString>("portAfter");
        // init cleared every port key and a refusal writes none, so all nine read as missing.
        const QString untouched = QStringLiteral("?|?|?|?|?|?|?|?|?");
        const QString range = QStringLiteral("شماره پورت شبکه (Port No) باید عددی از 1 تا 65535 باشد. چیزی ثبت نشد.");
        const QString badAddress =
            QStringLiteral("نشانی شبکه (IP Address) باید یک نشانی IPv4 یا IPv6 یا نام یک میزبان باشد. چیزی ثبت نشد.");
        // 2147483648 is one past the largest 32-bit signed integer (2147483647), so it must be
        // refused rather than overflow.
        QTest::newRow("port beyond an integer") << "127.0.0.2" << "2147483648" << false << true << range << "0|0||0||" << untouched;
        QTest::newRow("port beyond 65535") << "127.0.0.2" << "70000" << false << true << range << "0|0||0||" << untouched;
        // lan is true here and in the other rows that need the network port chosen; rows with lan
        // false are refused with the serial port chosen.
        QTest::newRow("port 0 on the network") << "127.0.0.2" << "0" << true << true << range << "0|0||0||" << untouched;
        QTest::newRow("address with blanks") << "127.0. 0.2" << "23" << false << true << badAddress << "0|0||0||" << untouched;
        QTest::newRow("address of blanks") << "   " << "23" << true << true << badAddress << "0|0||0||" << untouched;
        QTest::newRow("no address on the network") << "" << "23" << true << true << badAddress << "0|0||0||" << untouched;
        QTest::newRow("host name with an empty label") << "pbx..office" << "23" << false << true << badAddress << "0|0||0||"
                                                       << untouched;
        QTest::newRow("host name label ending in -") << "pbx-.office" << "23" << false << true << badAddress << "0|0||0||"
                                                     << untouched;
        QTest::newRow("port 65536") << "127.0.0.2" << "65536" << true << true << range << "0|0||0||" << untouched;
        // Unlike serialOkKeepsTheNetworkValues, the stored number here is 0, so an empty box has
        // no valid number to fall back on and is refused.
        QTest::newRow("empty port on the network, none stored") << "127.0.0.2" << "" << true << true << range
                                                                << "0|0||0||" << untouched;
        // Digits and dots alone are an IPv4 address or nothing.
        QTest::newRow("IPv4 out of range") << "999.1.1.1" << "23" << true << true << badAddress << "0|0||0||" << untouched;
        // Each octet in turn is set to 256, plus 259 and 260 in the last one, so each position and
        // values just past 255 are checked.
        for (const char *address : {"256.1.1.1", "1.256.1.1", "1.1.256.1", "1.1.1.256", "1.1.1.259", "1.1.1.260"})
            QTest::newRow(qPrintable(QStringLiteral("IPv4 octet past 255: %1").arg(QLatin1String(address))))
                << QString::fromLatin1(address) << "23" << true << true << badAddress << "0|0||0||" << untouched;
        // Twenty-one digits with no dots is still judged as an IPv4 attempt and refused, not taken
        // as a host name.
        QTest::newRow("digits longer than an address") << QString(21, u'1') << "23" << false << true << badAddress
                                                       << "0|0||0||" << untouched;
        // The phone row is already written when the settings file fails, so phoneAfter holds the
        // new address and port while the port keys stay missing.
        QTest::newRow("system file out of reach") << "127.0.0.2" << "23" << false << false << TPortSettingsFrm::SaveFailedText
                                                  << "0|0|127.0.0.2|23||" << untouched;
    }
    void refusals()
    {
        QFETCH(QString, address);
        QFETCH(QString, port);
        QFETCH(bool, lan);
        QFETCH(bool, systemWritable);
        QFETCH(QString, message);
        QFETCH(QString, phoneAfter);
        QFETCH(QString, portAfter);
        // The variable is saved first so it can be restored straight after the click, before any
        // QCOMPARE can end the test early and leave it pointing at the unusable path.
        const QByteArray systemFile = qgetenv("TIRVANTA_SYSTEM_SETTINGS");
        // The blocking file lives in this directory, which is removed when the test returns.
        QTemporaryDir dir;
        auto frm = opened();
        if (lan)
            click(frm.get(), "rbLAN");
        edit(frm.get(), "EditIPAddress")->setText(address);
        edit(frm.get(), "EditLANPortNo")->setText(port);
        if (!systemWritable) {
            // Its folder would have to be made below a plain file.
            QFile blocker(dir.filePath(QStringLiteral("plain")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            qputenv("TIRVANTA_SYSTEM_SETTINGS", QFile::encodeName(blocker.fileName() + QStringLiteral("/sys.ini")));
        }
        ModalScript script;
        // Answers the one message box the refusal or failure shows, so the click returns.
        script.add(script.ok());
        click(frm.get(), "OKBtn");
        qputenv("TIRVANTA_SYSTEM_SETTINGS", systemFile);
        QCOMPARE(script.messageTexts(), QStringList{message});
        QCOMPARE(script.messages[0].icon, 1);
        QVERIFY(frm->isVisible());
        QCOMPARE(storedPhone(), phoneAfter);
        QCOMPARE(storedPort(), portAfter);
        // For a refusal the in-memory address stays empty like the row; for the failed settings
        // write it equals the address already stored.
        QCOMPARE(SysParams->CentralPhone.IPAddress, storedPhone().section(u'|', 2, 2)); // nothing refused kept in memory
    }

    void rights_data()
    {
        QTest::addColumn<TPermission>("rights");
        QTest::addColumn<bool>("canStore");
        // Only the second or the third permission flag lets a user store; the first, fourth and
        // fifth alone do not.
        QTest::newRow("modify") << TPermission{false, false, true, false, false} << true;
        QTest::newRow("write") << TPermission{false, true, false, false, false} << true;
        QTest::newRow("read and delete only") << TPermission{true, false, false, true, true} << false;
        QTest::newRow("none") << TPermission{} << false;
    }
    void rights()
    {
        QFETCH(TPermission, rights);
        QFETCH(bool, canStore);
        CurUser->UserUtils.SystemManagement = rights;
        auto frm = opened();
        // OK and Cancel follow the rights, while the device data button, USB install button and
        // model list stay enabled for any user.
        QCOMPARE(child<QPushButton>(frm.get(), "OKBtn")->isEnabled(), canStore);
        QCOMPARE(child<QPushButton>(frm.get(), "CancelBtn")->isEnabled(), canStore);
        QVERIFY(child<QToolButton>(frm.get(), "GetDeviceDataBtn")->isEnabled());
        QVERIFY(child<QPushButton>(frm.get(), "InstallUSBBtn")->isEnabled());
        QVERIFY(combo(frm.get(), "cbCentralPhoneModel")->isEnabled());
    }

    void usbWithoutDevices()
    {
        const FakeUsb usb;
        // Device 0 and pipe 0 are stored although no device exists, so OK must replace them.
        Settings::writeInteger(Sys, QStringLiteral("USBDevice"), 0); // a device that is gone
        Settings::writeInteger(Sys, QStringLiteral("USBPipeIn"), 0);
        auto frm = opened();
        click(frm.get(), "rbUSB");
        // With no devices the list is empty, and both pipe lists are empty and disabled.
        QCOMPARE(combo(frm.get(), "nrDeviceList")->count(), 0);
        for (const char *pipes : {"ePipeIn", "ePipeOut"}) {
            QCOMPARE(combo(frm.get(), pipes)->count(), 0);
            QVERIFY(!combo(frm.get(), pipes)->isEnabled());
        }
        ModalScript script;
        script.add(script.ok());
        click(frm.get(), "InstallUSBBtn");
        QCOMPARE(script.messageTexts(), QStringList{TPortSettingsFrm::NoDeviceText});
        QCOMPARE(script.messages[0].icon, 3);
        click(frm.get(), "OKBtn");
        // The stored device and pipes become -1, the value of an empty choice, in place of the
        // stored 0s.
        QVERIFY(storedPort().endsWith(QStringLiteral("|-1|-1|-1")));
    }

    void usbDeviceAndItsPipes()
    {
        const FakeUsb usb({exchangeDevice()});
        auto frm = opened();
        QComboBox *devices = combo(frm.get(), "nrDeviceList");
        QCOMPARE(devices->count(), 1);
        // The device is listed but not chosen; pipes stay disabled until a device is picked.
        QCOMPARE(devices->currentIndex(), -1);
        QVERIFY(!combo(frm.get(), "ePipeIn")->isEnabled());
        devices->setCurrentIndex(0);
        QComboBox *in = combo(frm.get(), "ePipeIn");
        QComboBox *out = combo(frm.get(), "ePipeOut");
        QVERIFY(in->isEnabled() && out->isEnabled());
        // Picking the device fills IN with two endpoints and OUT with one, each item carrying its
        // endpoint address as data.
        QCOMPARE(in->count(), 2);
        QCOMPARE(out->count(), 1);
        QCOMPARE(in->itemData(0).toInt(), 0x81);
        QCOMPARE(out->itemData(0).toInt(), 0x02);
        QCOMPARE(in->currentIndex(), -1); // nothing chosen for the user
        QVERIFY(usb.openCalls.isEmpty());  // listing opens nothing

        ModalScript script;
        script.add(script.ok());
        click(frm.get(), "InstallUSBBtn");
        QCOMPARE(script.messages.size(), 1);
        QCOMPARE(script.messages[0].icon, 2);
        // The vendor and product ids appear as four lowercase hex digits, matching
        // exchangeDevice's 0x1234 and 0xabcd.
        QVERIFY(script.messages[0].text.contains(
            QStringLiteral("ATTRS{idVendor}==\"1234\", ATTRS{idProduct}==\"abcd\"")));
    }

    // The small button shows the data monitor without waiting, to any user,
    // and shows the same one again.
    void getDeviceDataOpensTheMonitor()
    {
        // No rights at all, to show that opening the monitor does not depend on them.
        CurUser->UserUtils.SystemManagement = TPermission{};
        auto frm = opened();
        click(frm.get(), "GetDeviceDataBtn");
        TGetDeviceDataFrm *monitor = DeviceDataMonitor();
        QVERIFY(monitor);
        QVERIFY(monitor->isVisible());
        QVERIFY(!monitor->isModal());
        monitor->close();
        click(frm.get(), "GetDeviceDataBtn");
        // After closing, the same monitor object is returned and shown again, not a new one.
        QCOMPARE(DeviceDataMonitor(), monitor);
        QVERIFY(monitor->isVisible());
        monitor->close();
    }

    // The main window's command opens it modally and keeps it.
    void openedByTheMainWindow()
    {
        TMainFrm main;
        // init granted every right, so after applying them the command is enabled.
        main.ApplyUserPermissions();
        QVERIFY(main.windows()->action("PortInfosAction")->isEnabled());
        QWidget *shown = nullptr;
        ModalScript script;
        // Each script step handles one modal window in order; the window must be closed there, or
        // open() would not return.
        script.add([&](QWidget *window) {
            shown = window;
            QVERIFY(window->isModal());
            QVERIFY(qobject_cast<TPortSettingsFrm *>(window));
            window->close();
        });
        script.add([&](QWidget *window) {
            QCOMPARE(window, shown); // the same window again
            window->close();
        });
        QWidget *first = main.windows()->open("PortInfosAction");
        QCOMPARE(first, shown);
        // A second open returns the same window object, and the second step checks that it was the
        // one shown.
        QCOMPARE(main.windows()->open("PortInfosAction"), first);
        // An empty list means no modal window appeared beyond the two scripted ones.
        QCOMPARE(script.unexpected, QStringList());
    }
};

TIRVANTA_TEST_MAIN(TstPortSettings)
#include "tst_portsettings.moc"
