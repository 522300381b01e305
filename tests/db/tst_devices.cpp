// Exchange model line layouts and their text replacements against the real
// server: every field round trips, the model list keeps its order, and the
// result rules of each operation.
#include "TestMain.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitDevices.h"
#include "UnitRelatedDBs.h"

#include <QTest>

namespace {

// Every field set to a value of its own, small integers and words at their limits.
TDevicesSettings fullLayout(const QString &name)
{
    TDevicesSettings d;
    d.ModelName = name;
    // -32768 and 32767 are the two ends of a signed 16-bit range and 65535 is the top of an
    // unsigned one; everyFieldRoundTrips expects each of them back unchanged.
    d.TimePOS = 32767;
    d.TimeFORMAT = QStringLiteral("hh:mm'ss\"");
    d.TimeEQUAL = 65535;
    d.DatePOS = -32768;
    d.DateFORMAT = QStringLiteral("yyyy/dd/MM");
    d.DateEQUAL = 2;
    d.DurationPOS = 3;
    d.DurationFORMAT = QStringLiteral("sssss");
    d.DurationEQUAL = 0;
    d.ExtensionPOS = 4;
    d.ExtensionLENGHT = 5;
    d.TrunkPOS = 6;
    d.TrunkLENGHT = 7;
    d.NumberPOS = 8;
    d.NumberLENGHT = 9;
    d.RecognizeOutPOS = 10;
    // Persian letters mixed with digits here, and a text with blanks at both ends below, come back
    // equal only if nothing trims or re-encodes them on the way.
    d.RecognizeOutSTRING = QStringLiteral("خروجی 1234");
    d.RecognizeInPOS = 11;
    d.RecognizeInSTRING = QStringLiteral(" in ");
    d.RecognizeCommandPOS = 12;
    d.RecognizeCommandLENGHT = 13;
    d.FilterPos1 = 14;
    d.FilterEqual1 = QStringLiteral("---");
    d.FilterPos2 = 201;
    // A quote and an SQL comment marker: stored and read back as plain text, the value must still
    // equal itself.
    d.FilterEqual2 = QStringLiteral("'; --");
    d.MaxStringLen = 250;
    // MinStringLen starts at 0 here. everyFieldRoundTrips later raises it to 32767, above
    // MaxStringLen's 250, and still expects the update to pass.
    d.MinStringLen = 0;
    return d;
}

// The layout fields (not key and name) as one text, to compare two objects.
QString layoutOf(const TDevicesSettings &d)
{
    // Key and name are left out so that a layout loaded by name, or a default-built object, can be
    // compared field by field. The '|' only separates fields, and none of the values used here
    // contains one.
    return QStringList{
        QString::number(d.TimePOS), d.TimeFORMAT, QString::number(d.TimeEQUAL), QString::number(d.DatePOS),
        d.DateFORMAT, QString::number(d.DateEQUAL), QString::number(d.DurationPOS), d.DurationFORMAT,
        QString::number(d.DurationEQUAL), QString::number(d.ExtensionPOS), QString::number(d.ExtensionLENGHT),
        QString::number(d.TrunkPOS), QString::number(d.TrunkLENGHT), QString::number(d.NumberPOS),
        QString::number(d.NumberLENGHT), QString::number(d.RecognizeOutPOS), d.RecognizeOutSTRING,
        QString::number(d.RecognizeInPOS), d.RecognizeInSTRING, QString::number(d.RecognizeCommandPOS),
        QString::number(d.RecognizeCommandLENGHT), QString::number(d.FilterPos1), d.FilterEqual1,
        QString::number(d.FilterPos2), d.FilterEqual2, QString::number(d.MaxStringLen),
        QString::number(d.MinStringLen)}
        .join(u'|');
}

QStringList modelList()
{
    QStringList names;
    TDevicesSettings d;
    // The names are kept in the order GetAll returns them, and updatesNeverReorderTheModels and
    // theShippedLayoutsAreThere compare that order. Against an unreachable server the list is at
    // its end at once, so the result is empty.
    for (auto list = d.GetAll(); !list->eof(); list->next())
        names << list->text(QStringLiteral("ModelName"));
    return names;
}

QStringList pairsOf(int deviceId)
{
    // GetAll lists only the pairs of the DeviceID set here. Each pair becomes
    // "ReturnStr=ReplacementStr", so two equal pairs give two equal entries.
    TDevicesSettings_Replacement r;
    r.DeviceID = deviceId;
    QStringList pairs;
    for (auto list = r.GetAll(); !list->eof(); list->next())
        pairs << list->text(QStringLiteral("ReturnStr")) + u'=' + list->text(QStringLiteral("ReplacementStr"));
    return pairs;
}

} // namespace

class TstDevices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The deletion runs once, so later tests also see the layouts that earlier ones inserted;
        // the tests compare lists before and after a call instead of expecting whole lists.
        TestDb::create(QStringLiteral("devices"));
        // Only the test's own layouts.
        TestDb::exec(QStringLiteral("DELETE FROM devicessettings"));
    }

    void everyFieldRoundTrips()
    {
        TDevicesSettings a = fullLayout(QStringLiteral("مدل آزمایشی"));
        // Insert fills DeviceID with the new row's key, and the Update, Load and name lookup below
        // all go by it.
        QVERIFY(a.Insert());
        QVERIFY(a.DeviceID > 0);

        // Changed after the insert: the update sends every field.
        a.TimePOS = -1;
        // -1 and 32767 are new values in fields the insert already sent, so a read-back equal to
        // them shows the update wrote them.
        a.MinStringLen = 32767;
        a.ModelName = QStringLiteral("مدل آزمایشی ۲");
        QVERIFY(a.Update());

        // Two reads of the same row: Load() goes by DeviceID, while Load(name) goes by ModelName
        // and must also fill in DeviceID.
        TDevicesSettings byKey;
        byKey.DeviceID = a.DeviceID;
        QVERIFY(byKey.Load());
        QCOMPARE(byKey.ModelName, a.ModelName);
        QCOMPARE(layoutOf(byKey), layoutOf(a));

        TDevicesSettings byName;
        QVERIFY(byName.Load(a.ModelName));
        QCOMPARE(byName.DeviceID, a.DeviceID);
        QCOMPARE(byName.ModelName, a.ModelName);
        QCOMPARE(layoutOf(byName), layoutOf(a));
    }

    void unknownKeysAndNames()
    {
        // A key no row has: true, every field 0 or empty.
        TDevicesSettings byKey = fullLayout(QStringLiteral("x"));
        // Both objects start from a full layout, so any field the lookup failed to overwrite would
        // differ from the default layout.
        byKey.DeviceID = 999999;
        QVERIFY(byKey.Load());
        QCOMPARE(byKey.ModelName, QString());
        QCOMPARE(layoutOf(byKey), layoutOf(TDevicesSettings()));

        // A name no model has: false, the name kept, the layout overwritten.
        TDevicesSettings byName = fullLayout(QStringLiteral("kept"));
        QVERIFY(!byName.Load(QStringLiteral("no such model")));
        QCOMPARE(byName.ModelName, QStringLiteral("kept"));
        QCOMPARE(byName.DeviceID, 0);
        QCOMPARE(layoutOf(byName), layoutOf(TDevicesSettings()));
    }

    void refusedValuesAreNeverCut_data()
    {
        // Each row is one character past a length the insert must refuse rather than shorten; the
        // name row uses a Persian letter.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("filter");
        QTest::newRow("name of 31") << QString(31, u'م') << QString();
        QTest::newRow("filter of 11") << QStringLiteral("model") << QString(11, u'-');
    }
    void refusedValuesAreNeverCut()
    {
        QFETCH(QString, name);
        QFETCH(QString, filter);
        const QStringList before = modelList();
        TDevicesSettings d;
        d.ModelName = name;
        d.FilterEqual1 = filter;
        // The insert is refused and the list stays the same. Had the text been cut to fit, the
        // insert would have passed and the list would have grown.
        QVERIFY(!d.Insert());
        QCOMPARE(modelList(), before);
    }

    void updatesNeverReorderTheModels()
    {
        // The three names go in out of alphabetical order, so a list sorted by name would move the
        // renamed model.
        for (const QString &name : {QStringLiteral("ب"), QStringLiteral("الف"), QStringLiteral("ج")}) {
            TDevicesSettings d;
            d.ModelName = name;
            QVERIFY(d.Insert());
        }
        const QStringList before = modelList();
        TDevicesSettings d;
        QVERIFY(d.Load(QStringLiteral("ب")));
        d.ModelName = QStringLiteral("ی");
        QVERIFY(d.Update());
        QStringList after = before;
        // The expected list is the old one with the renamed entry kept at its index: [..., ب, الف,
        // ج] becomes [..., ی, الف, ج].
        after.replace(before.indexOf(QStringLiteral("ب")), QStringLiteral("ی"));
        QCOMPARE(modelList(), after);
    }

    void pairsFollowTheirModel()
    {
        TDevicesSettings model;
        model.ModelName = QStringLiteral("with pairs");
        QVERIFY(model.Insert());

        TDevicesSettings_Replacement a;
        a.DeviceID = model.DeviceID;
        a.ReturnStr = QStringLiteral("داخلی");
        a.ReplacementStr = QStringLiteral("EXT");
        QVERIFY(a.Insert());
        QVERIFY(a.TblKey > 0);
        // The copy carries a's TblKey, and Insert must give it a new, larger key rather than reuse
        // that one.
        TDevicesSettings_Replacement b = a;
        QVERIFY(b.Insert()); // the same pair twice is kept twice
        QVERIFY(b.TblKey > a.TblKey);
        QCOMPARE(pairsOf(model.DeviceID), (QStringList{QStringLiteral("داخلی=EXT"), QStringLiteral("داخلی=EXT")}));

        TDevicesSettings_Replacement read;
        read.TblKey = a.TblKey;
        QVERIFY(read.Load());
        QCOMPARE(read.DeviceID, model.DeviceID);
        QCOMPARE(read.ReplacementStr, QStringLiteral("EXT"));

        // Delete goes by a's TblKey, so only the first of the two equal pairs is removed.
        QVERIFY(a.Delete());
        QCOMPARE(pairsOf(model.DeviceID).size(), 1);

        // A pair for no model is refused with no key; deleting the model takes its pairs.
        TDevicesSettings_Replacement orphan;
        orphan.DeviceID = 999999;
        // 999999 names no model, so the pair is refused and TblKey stays 0.
        QVERIFY(!orphan.Insert());
        QCOMPARE(orphan.TblKey, 0);
        // Counting straight in the table after the model is deleted shows that no pair kept its
        // DeviceID.
        QVERIFY(model.Delete());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM devicessettings_replacement WHERE deviceid = %1")
                                    .arg(model.DeviceID)),
                 QStringLiteral("0"));
    }

    void anUnreachableServerGivesEmptyLists()
    {
        // Port 1 on the local host has no server. ConnStr[0] is put back before any check, because
        // a failed QVERIFY returns at once and would leave later tests on the dead connection.
        const QString saved = ConnStr[0];
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("tirvanta_app"), TestDb::name(),
                                           QStringLiteral("127.0.0.1,1"));
        const QStringList models = modelList();
        TDevicesSettings d;
        d.ModelName = QStringLiteral("n");
        const bool updated = d.Update();
        ConnStr[0] = saved;
        QVERIFY(models.isEmpty());
        QVERIFY(!updated);
    }

    void theShippedLayoutsAreThere()
    {
        // A fresh database holds the shipped layouts.
        TestDb::create(QStringLiteral("devices_seed"));
        // The whole list is compared, so the shipped layouts must come in this order as well as
        // under these names.
        QCOMPARE(modelList(), (QStringList{QStringLiteral("Fixed columns 80"), QStringLiteral("Fixed columns 132"),
                                           QStringLiteral("Compact")}));
    }
};

TIRVANTA_TEST_MAIN(TstDevices)
#include "tst_devices.moc"
