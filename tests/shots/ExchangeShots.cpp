// The exchange windows: the model layout editor, the data monitor for each
// kind of port, and the port settings for each kind with the udev rule box.
#include "Shots.h"

#include "Widgets.h"
#include "exchange/CentralPhoneModel.h"
#include "FakeUsb.h"
#include "General.h"
#include "exchange/GetDeviceData.h"
#include "ModalScript.h"
#include "exchange/PortSettingsUnit.h"
#include "exchange/TerminalView.h"
#include "TestDb.h"
#include "TestMain.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace Shots {

namespace {

// Grants all five system-management rights; getDeviceData sets its own, with the last two turned
// off.
void manageTheExchange()
{
    CurUser->UserUtils.SystemManagement = {true, true, true, true, true};
}

void centralPhoneModel(const QString &dir)
{
    freshProgram(QStringLiteral("centralphonemodel"));
    TestDb::seed(QStringLiteral("exchangemodels"));
    manageTheExchange();
    // The model is set before the window is built and shown.
    SysParams->CentralPhone.Model = 1;
    TCentralPhoneModelFrm frm;
    frm.show();
    listsSettled(&frm);
    exposed(&frm);
    save(&frm, dir, QStringLiteral("CentralPhoneModel.png"));
}

// The monitor for a serial line, a telnet link that has just greeted it, and USB.
void getDeviceData(const QString &dir)
{
    freshProgram(QStringLiteral("devicedata"));
    CurUser->UserUtils.SystemManagement = {true, true, true, false, false};
    // Both paths point into the test root, so the log and the ini file that the monitor uses stay
    // inside that folder.
    qputenv("TIRVANTA_COMM_LOG", (TestEnvironment::root() + QStringLiteral("/comm.log")).toUtf8());
    qputenv("TIRVANTA_TNEMULVT_INI", (TestEnvironment::root() + QStringLiteral("/TNEMULVT.INI")).toUtf8());
    // The device is held for the whole scene, so the USB pass of the loop finds it.
    const FakeUsb usb({FakeUsb::device(0x1234, 0x5678, {0x81}, {0x02})});

    // The exchange's end of the network link: it will echo and asks for the terminal type.
    QTcpServer server;
    // A QPointer becomes null if the socket is destroyed; the wait below polls for it to become
    // non-null.
    QPointer<QTcpSocket> peer;
    QObject::connect(&server, &QTcpServer::newConnection, &server, [&] {
        peer = server.nextPendingConnection();
        peer->write(QByteArrayLiteral("\xff\xfb\x01\xff\xfd\x18"));
    });
    // The server takes any free loopback port, and that port number is copied into PortNo so the
    // monitor connects here.
    check(server.listen(QHostAddress::LocalHost), QStringLiteral("no loopback port"));
    SysParams->CentralPhone.IPAddress = QStringLiteral("127.0.0.1");
    SysParams->CentralPhone.PortNo = server.serverPort();
    SysParams->CentralPhone.UserID = QStringLiteral("adm");
    SysParams->CentralPhone.Password = QStringLiteral("pw");

    // The values 0, 1 and 2 are the serial, network and USB passes, saved as GetDeviceData0.png to
    // GetDeviceData2.png.
    for (int portType : {0, 1, 2}) {
        SysParams->CentralPhone.PortType = portType;
        OpenDeviceDataMonitor(nullptr);
        TGetDeviceDataFrm *monitor = DeviceDataMonitor();
        check(monitor, QStringLiteral("no monitor"));
        exposed(monitor);
        // Every pass feeds the same packet text.
        monitor->DoSomethingWithPacket(QStringLiteral("12/14 01:40  201  09121234567  00:02:15"));
        if (portType == 1) {
            // Ticking the active box is what leads to a connection; the scene fails if none
            // arrives.
            control<QCheckBox>(monitor, QStringLiteral("chkActiveStatus"))->setChecked(true);
            check(waitFor([&] { return !peer.isNull(); }), QStringLiteral("the monitor did not connect"));
            peer->write("Welcome to the exchange\r\nlogin: ");
            // Waiting for "login" in the joined rows ensures the greeting has got through the
            // handshake bytes and reached the terminal before the grab.
            check(waitFor([&] { return monitor->terminal()->lines().join(QString()).contains(QStringLiteral("login")); }),
                  QStringLiteral("the greeting did not reach the terminal"));
        }
        save(monitor, dir, QStringLiteral("GetDeviceData%1.png").arg(portType));
        // Each pass only closes the monitor; the one that DeviceDataMonitor returns after the loop
        // is deleted.
        monitor->close();
    }
    delete DeviceDataMonitor();
}

// Each kind of port as chosen in the window, then the box the udev rule button raises.
void portSettings(const QString &dir)
{
    freshProgram(QStringLiteral("portsettings"));
    // Leaves exactly three devices and sets the exchange settings in the table; SysParams->Load
    // then reads them back, and the scene stops if that read fails.
    TestDb::exec(QStringLiteral("DELETE FROM devicessettings_replacement; DELETE FROM devicessettings;"
                                "INSERT INTO devicessettings (deviceid, modelname) VALUES"
                                " (1, 'Alpha'), (2, 'Beta'), (3, 'Gamma');"
                                "UPDATE sysparams SET (centralphonemodel, porttype, centralphoneipaddress,"
                                " centralphoneportno, centralphoneuserid, centralphonepass) = (2, 1, '127.0.0.1', 23, 'adm', 'pw')"));
    check(SysParams->Load(), QStringLiteral("the system parameters were not read"));
    manageTheExchange();
    const FakeUsb usb({FakeUsb::device(0x1234, 0xabcd, {0x81, 0x83}, {0x02})});

    TPortSettingsFrm frm;
    frm.show();
    listsSettled(&frm);
    exposed(&frm);
    // The first of the three devices is selected before the port kinds are tried.
    control<QComboBox>(&frm, QStringLiteral("nrDeviceList"))->setCurrentIndex(0);
    for (const char *kind : {"rbRS232", "rbLAN", "rbUSB"}) {
        control<QAbstractButton>(&frm, QLatin1String(kind))->click();
        QTest::qWait(50);
        // kind + 2 skips the rb prefix, so "rbUSB" gives PortSettings-USB.png.
        save(&frm, dir, QStringLiteral("PortSettings-%1.png").arg(QLatin1String(kind + 2)));
    }
    bool saved = false;
    ModalScript script;
    // The handler grabs the box after a short wait and then presses its OK button, so the click
    // below returns.
    script.add([&](QWidget *box) {
        QTest::qWait(50);
        saved = grabTo(box, dir, QStringLiteral("PortSettings-udev.png"));
        script.ok()(box);
    });
    control<QAbstractButton>(&frm, QStringLiteral("InstallUSBBtn"))->click();
    // Exactly one message must have been shown, and its grab must have been saved.
    check(script.messages.size() == 1, QStringLiteral("the udev rule button raised no message"));
    check(saved, QStringLiteral("PortSettings-udev.png not saved"));
}

} // namespace

QList<Scene> exchangeScenes()
{
    return {{QStringLiteral("CentralPhoneModel"), centralPhoneModel},
            {QStringLiteral("GetDeviceData"), getDeviceData},
            {QStringLiteral("PortSettings"), portSettings}};
}

} // namespace Shots
