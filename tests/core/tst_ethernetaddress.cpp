// The workstation's identity rules, on a machine of the test's own.
#include "TestMain.h"
#include "NetworkIdentity.h"
#include "UnitEthernetAddress.h"

#include <QRegularExpression>
#include <QTest>

#include <map>

namespace {

// An adapter whose address is missing from the map cannot be read.
struct FakeMachine : NetworkIdentity::Provider
{
    // nullopt plays a host name that does not resolve; an empty list plays a host entry with no
    // addresses.
    std::optional<QStringList> hosts;
    QList<int> listed;
    std::map<int, QByteArray> addresses;
    // Each adapterAddress call is recorded in order, so a test can check where the walk stopped.
    QList<int> asked;

    std::optional<QStringList> hostAddresses() override { return hosts; }
    QList<int> adapters() override { return listed; }
    std::optional<QByteArray> adapterAddress(int adapter) override
    {
        asked << adapter;
        const auto it = addresses.find(adapter);
        if (it == addresses.end())
            return std::nullopt;
        return it->second;
    }
};

// Builds raw address bytes from ints, so rows can be written in decimal or hex.
QByteArray mac(std::initializer_list<int> bytes)
{
    QByteArray out;
    for (int b : bytes)
        out.append(char(b));
    return out;
}

const QByteArray Zero(6, '\0');
// 171 is 0xAB, so the expected text is "00-AB-05-1F-EE-10", with a leading zero kept on each byte.
const QByteArray Real = mac({0x00, 171, 5, 0x1f, 0xee, 0x10});
const QByteArray Other = mac({0x02, 0x42, 0xac, 0x11, 0x00, 0x02});

} // namespace

using Addresses = std::map<int, QByteArray>;
// Lets the map serve as a QTest data column.
Q_DECLARE_METATYPE(Addresses)

class TstEthernetAddress : public QObject
{
    Q_OBJECT
    FakeMachine machine;

private Q_SLOTS:
    // A fresh fake for every test, so `asked` and the maps never carry over.
    void init()
    {
        machine = FakeMachine();
        NetworkIdentity::setProvider(&machine);
    }
    // Puts the default provider back after the last test.
    void cleanupTestCase() { NetworkIdentity::setProvider(nullptr); }

    void ipAddress_data()
    {
        QTest::addColumn<std::optional<QStringList>>("hosts");
        QTest::addColumn<QString>("expected");
        // GetLocalIPAddress returns the last host address, or an empty text when there is none.
        QTest::newRow("one address") << std::optional<QStringList>(QStringList{"10.0.0.5"}) << "10.0.0.5";
        QTest::newRow("two: the last wins") << std::optional<QStringList>(QStringList{"10.0.0.5", "192.168.1.20"})
                                            << "192.168.1.20";
        QTest::newRow("host name does not resolve") << std::optional<QStringList>() << "";
        QTest::newRow("host entry without addresses") << std::optional<QStringList>(QStringList{}) << "";
    }
    void ipAddress()
    {
        QFETCH(std::optional<QStringList>, hosts);
        QFETCH(QString, expected);
        machine.hosts = hosts;
        QCOMPARE(GetLocalIPAddress(), expected);
    }

    void adapterWalk_data()
    {
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<Addresses>("addresses");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QList<int>>("asked");
        // Adapters are read in listed order, and the first address that is not all zero wins, as
        // dash-joined uppercase hex. An all-zero address moves on. An unreadable adapter ends the
        // walk with an empty text unless a zero was already seen, in which case the walk goes on.
        // With no adapters listed, adapter 0 is tried.
        QTest::newRow("first real: the others are not asked")
            << QList<int>{3, 4} << Addresses{{3, Real}, {4, Other}} << "00-AB-05-1F-EE-10" << QList<int>{3};
        QTest::newRow("first all zero: the second")
            << QList<int>{3, 4} << Addresses{{3, Zero}, {4, Real}} << "00-AB-05-1F-EE-10" << QList<int>{3, 4};
        QTest::newRow("first unreadable: empty, the rest not asked")
            << QList<int>{3, 4} << Addresses{{4, Real}} << "" << QList<int>{3};
        QTest::newRow("zero, unreadable, real: an unreadable one keeps the zero text")
            << QList<int>{1, 2, 3} << Addresses{{1, Zero}, {3, Other}} << "02-42-AC-11-00-02" << QList<int>{1, 2, 3};
        QTest::newRow("only zero addresses") << QList<int>{1, 2} << Addresses{{1, Zero}, {2, Zero}}
                                             << "00-00-00-00-00-00" << QList<int>{1, 2};
        QTest::newRow("no adapters listed: adapter 0 is tried")
            << QList<int>{} << Addresses{{0, Other}} << "02-42-AC-11-00-02" << QList<int>{0};
        QTest::newRow("nothing at all") << QList<int>{} << Addresses{} << "" << QList<int>{0};
    }
    void adapterWalk()
    {
        QFETCH(QList<int>, listed);
        QFETCH(Addresses, addresses);
        QFETCH(QString, expected);
        QFETCH(QList<int>, asked);
        machine.listed = listed;
        machine.addresses = addresses;
        QCOMPARE(GetEthernetAddress(), expected);
        QCOMPARE(machine.asked, asked);
    }

    // The real machine's values differ from host to host, so only their shape is checked, and an
    // empty result also passes.
    void thisMachineGivesTheTextForms()
    {
        NetworkIdentity::setProvider(nullptr);
        const QString ip = GetLocalIPAddress();
        const QString mac = GetEthernetAddress();
        QVERIFY2(ip.isEmpty() || QRegularExpression(QStringLiteral("^\\d{1,3}(\\.\\d{1,3}){3}$")).match(ip).hasMatch(),
                 qPrintable(ip));
        QVERIFY2(mac.isEmpty() || QRegularExpression(QStringLiteral("^[0-9A-F]{2}(-[0-9A-F]{2}){5}$")).match(mac).hasMatch(),
                 qPrintable(mac));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstEthernetAddress)
#include "tst_ethernetaddress.moc"
