// The exchange catalogue against the real server: trunks, extensions,
// tariffs, their categories, the two catalogue trees and the per-user
// extension grants.
#include "TestMain.h"
#include "CatalogueTree.h"
#include "ImageModuleUnit.h"
#include "StoredProc.h"
#include "TestDb.h"
#include "UnitCallCosts.h"
#include "UnitExtension.h"
#include "UnitRelatedDBs.h"
#include "UnitTrunks.h"

#include <QFile>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <map>

using Attempt = std::function<bool()>;
// Registers the std::function alias with Qt's type system, so that QTest::addColumn and QFETCH can
// carry an Attempt through the rows of refusals_data; without it the refusal rows could not be
// declared.
Q_DECLARE_METATYPE(Attempt)

namespace {

// Root caption passed to every LoadTree call; the expected dumps show it as the single level-0
// node of the caption tree.
const QString Office = QStringLiteral("دفتر مرکزی");

// Every node in absolute order as "level|text|image" (image -1: none).
QStringList dump(QTreeWidget &tree)
{
    // Walks the tree in absolute order through CatalogueTree rather than through QTreeWidget's own
    // iterators, so the listing follows the same indexing that nodeAt and absoluteIndex use
    // elsewhere.
    QStringList nodes;
    for (int i = 0; i < CatalogueTree::nodeCount(&tree); ++i) {
        const QTreeWidgetItem *item = CatalogueTree::nodeAt(&tree, i);
        // Depth is the number of ancestors: the root is 0, a category is 1, and a trunk, extension
        // or tariff under a category is 2.
        int level = 0;
        for (const QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++level;
        // A node with no ImageIndexRole value yields an invalid QVariant and is listed as -1; the
        // trees test relies on this to show that the key tree has no icons.
        const QVariant image = item->data(0, CatalogueTree::ImageIndexRole);
        nodes << QStringLiteral("%1|%2|%3").arg(level).arg(item->text(0)).arg(image.isValid() ? image.toInt() : -1);
    }
    return nodes;
}

// Only the text column is listed, because the key tree's texts are the row ids that the tests
// compare after fill().
QStringList texts(QTreeWidget &tree)
{
    QStringList nodes;
    for (int i = 0; i < CatalogueTree::nodeCount(&tree); ++i)
        nodes << CatalogueTree::nodeAt(&tree, i)->text(0);
    return nodes;
}

// The whole catalogue as the tables hold it, to show that a refused call changed nothing.
QStringList snapshot()
{
    // Each row is tagged with a letter for its table and rendered whole as text, then everything
    // is sorted. Two snapshots are therefore equal only if no row in the six catalogue tables was
    // added, removed or changed. Personnel is not included.
    return TestDb::rows(QStringLiteral(
        "SELECT 'c', t::text FROM trunkscategory t UNION ALL SELECT 't', t::text FROM trunks t "
        "UNION ALL SELECT 'C', t::text FROM extensioncategory t UNION ALL SELECT 'e', t::text FROM extension t "
        "UNION ALL SELECT 'f', t::text FROM callcost t UNION ALL SELECT 'p', t::text FROM extensionpermissions t ORDER BY 1, 2"));
}

// Inserts a personnel row with a fixed password hash and returns its generated pid. The userid
// must not repeat within one database, which is why initTestCase calls this only once per person.
int newPerson(const QString &userId)
{
    return TestDb::scalar(QStringLiteral("INSERT INTO personnel (userid, passwordhash) VALUES ('%1', 'x') RETURNING pid")
                              .arg(userId)).toInt();
}

} // namespace

// Each test slot runs after init() has rebuilt the same fixture, so ids differ from test to test.
// Expected strings therefore name rows by placeholders such as {e1}, and fill() resolves them at
// run time.
class TstCatalogue : public QObject
{
    Q_OBJECT

    // Keys of the small fixture that init() builds, by name ({e1}, {k2}, ...).
    std::map<QString, int> key;
    // Holds the pids of p1 and p2. init() copies them into key, so {p1} and {p2} resolve like the
    // fixture's own keys, even though init() never deletes personnel.
    std::map<QString, int> people; // made once

    // Replaces every {name} with its id, for example "{e1},{e2}," becomes "5,6," when e1 is 5 and
    // e2 is 6. A placeholder with no matching key is left as written.
    QString fill(QString text) const
    {
        for (const auto &[name, value] : key)
            text.replace(u'{' + name + u'}', QString::number(value));
        return text;
    }

    // Refusal rows pass the name "nothing" to get 999, a category id that the fixture never
    // creates, so the insert has no category to refer to.
    int keyOr(const char *name) const
    {
        const auto it = key.find(QLatin1String(name));
        return it == key.end() ? 999 : it->second;
    }

    // Each add helper inserts through the unit class and reads back the id that Insert stored in
    // the object. Any failure ends the whole run with qFatal, because no later test can work on a
    // partial fixture.
    int addTrunkCategory(const QString &name)
    {
        TTrunksCategory c;
        c.TrunkCatName = name;
        if (!c.Insert())
            qFatal("fixture: trunk category");
        return c.TrunkCatID;
    }
    int addTrunk(const QString &name, int code, const QString &tel, int category)
    {
        TTrunks t;
        t.TrunkName = name;
        t.TrunkCode = code;
        t.TrunkTelNumber = tel;
        t.TrunkCatID = category;
        if (!t.Insert())
            qFatal("fixture: trunk");
        return t.TrunkID;
    }
    int addExtensionCategory(const QString &name)
    {
        TExtensionCategory c;
        c.ExtensionCatName = name;
        if (!c.Insert())
            qFatal("fixture: extension category");
        return c.ExtensionCatID;
    }
    int addExtension(const QString &name, int code, int category)
    {
        TExtension e;
        e.ExtensionName = name;
        e.ExtensionCode = code;
        e.ExtensionCatID = category;
        if (!e.Insert())
            qFatal("fixture: extension");
        return e.ExtensionID;
    }
    // Every tariff gets the same durations and prices, 60, 120, 30 and 60; tariffLifecycle checks
    // these exact values after Load.
    int addTariff(const QString &prefix, const QString &name, int category)
    {
        TCallCost c;
        c.CallCostPreCode = prefix;
        c.CallCostName = name;
        c.TimeDuration = 60;
        c.Price = 120;
        c.ExtraTime = 30;
        c.ExtraPrice = 60;
        c.ExtensionCatID = category;
        if (!c.Insert())
            qFatal("fixture: tariff");
        return c.CallCostID;
    }
    // Returns extension codes rather than ids, sorted, so expected lists such as {"101", "104"}
    // stay the same whatever ids the server generates.
    QStringList granted(int pid)
    {
        return TestDb::rows(QStringLiteral("SELECT e.extensioncode FROM extensionpermissions p "
                                           "JOIN extension e USING (extensionid) WHERE p.pid = %1 ORDER BY 1").arg(pid));
    }

private Q_SLOTS:
    // Runs once before all tests. The database and the two people outlive every init();
    // ImageModule must exist before the trees test asks it for themed pixmaps.
    void initTestCase()
    {
        TestDb::create(QStringLiteral("catalogue"));
        ImageModule = new TImageModule;
        people["p1"] = newPerson(QStringLiteral("catalogue-p1"));
        people["p2"] = newPerson(QStringLiteral("catalogue-p2"));
    }

    // A small catalogue, the same for every test. Categories are added in the
    // reverse of their Persian order ("پ" sorts before "ت" in Persian but
    // after it by code point), so the trees show the server's order.
    void init()
    {
        // Grants and trunks are deleted before the categories and extensions they refer to, so no
        // remaining row points at a deleted one.
        TestDb::exec(QStringLiteral("DELETE FROM trunks; DELETE FROM trunkscategory; DELETE FROM extensionpermissions; "
                                    "DELETE FROM callcost; DELETE FROM extension; DELETE FROM extensioncategory"));
        // Assigning people afresh also drops the grant keys k1..k4 that an earlier withdrawals run
        // added.
        key = people;
        key["tB"] = addTrunkCategory(QStringLiteral("تلفن‌های پشتیبان"));
        key["tA"] = addTrunkCategory(QStringLiteral("پیش‌فرض"));
        // The second trunk is inserted first, so the trunk tree's order of خط اول before خط دوم
        // cannot simply come from insertion order.
        key["t2"] = addTrunk(QStringLiteral("خط دوم"), 702, QStringLiteral("02188002"), key["tA"]);
        key["t1"] = addTrunk(QStringLiteral("خط اول"), 701, QStringLiteral("02188001"), key["tA"]);
        key["eB"] = addExtensionCategory(QStringLiteral("تولید"));
        key["eA"] = addExtensionCategory(QStringLiteral("پشتیبانی"));
        // All four extensions go into eA. eB holds only the tariff cB, so the extension trees show
        // eB with no children.
        key["e1"] = addExtension(QStringLiteral("منشی"), 101, key["eA"]);
        key["e2"] = addExtension(QStringLiteral("مدیر فنی"), 102, key["eA"]);
        key["e3"] = addExtension(QStringLiteral("انبار"), 103, key["eA"]);
        key["e4"] = addExtension(QStringLiteral("آزمایشگاه"), 104, key["eA"]);
        key["cA"] = addTariff(QStringLiteral("0912"), QStringLiteral("همراه اول"), key["eA"]);
        key["cB"] = addTariff(QStringLiteral("021"), QStringLiteral("تهران"), key["eB"]); // a category with tariffs only
    }

    void trunkLifecycle()
    {
        TTrunks t;
        t.TrunkID = key["t1"];
        QVERIFY(t.Load());
        QCOMPARE(t.TrunkName, QStringLiteral("خط اول"));
        QCOMPARE(t.TrunkCode, 701);
        QCOMPARE(t.TrunkTelNumber, QStringLiteral("02188001"));
        QCOMPARE(t.TrunkCatID, key["tA"]);

        // Update never moves the trunk, whatever its category field says.
        t.TrunkName = QStringLiteral("خط اصلی");
        t.TrunkCode = 711;
        t.TrunkTelNumber = QStringLiteral("02188011");
        t.TrunkCatID = key["tB"];
        QVERIFY(t.Update());
        // The row keeps category tA even though the object's TrunkCatID was set to tB before
        // Update.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT trunkname, trunkcode, trunktelnumber, trunkcatid FROM trunks WHERE trunkid = %1").arg(key["t1"])),
                 QStringList{fill(QStringLiteral("خط اصلی|711|02188011|{tA}"))});

        // Only UpdateCategory moves it, and leaves the object's own field alone.
        TTrunks move;
        move.TrunkID = key["t1"];
        // The value 3 is only a marker: it is still 3 after the call, which shows that
        // UpdateCategory writes its argument and never the object's field.
        move.TrunkCatID = 3;
        QVERIFY(move.UpdateCategory(key["tB"]));
        QCOMPARE(move.TrunkCatID, 3);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT trunkcatid FROM trunks WHERE trunkid = %1").arg(key["t1"])).toInt(), key["tB"]);

        TTrunksCategory cat;
        cat.TrunkCatID = key["tB"];
        QVERIFY(cat.Load());
        QCOMPARE(cat.TrunkCatName, QStringLiteral("تلفن‌های پشتیبان"));
        cat.TrunkCatName = QStringLiteral("پشتیبان");
        QVERIFY(cat.Update());
        QVERIFY(!cat.Delete()); // still holds the trunk
        // Deleting the only trunk in tB empties the category, so the same Delete that was refused
        // above now succeeds.
        QVERIFY(move.Delete());
        QVERIFY(cat.Delete());

        // A key that no row has loads as zeros and empties, and is no failure.
        TTrunks gone;
        gone.TrunkID = key["t1"];
        gone.TrunkName = QStringLiteral("x");
        gone.TrunkCode = 5;
        // The object was given a name and a code beforehand, so the zeros and empty strings below
        // prove that Load overwrote them rather than leaving them alone.
        QVERIFY(gone.Load());
        QCOMPARE(gone.TrunkName, QString());
        QCOMPARE(gone.TrunkCode, 0);
        QCOMPARE(gone.TrunkCatID, 0);
        TTrunksCategory goneCat;
        goneCat.TrunkCatID = key["tB"];
        QVERIFY(goneCat.Load());
        QCOMPARE(goneCat.TrunkCatName, QString());
    }

    void extensionLifecycle()
    {
        TExtension e;
        e.ExtensionID = key["e2"];
        QVERIFY(e.Load());
        QCOMPARE(e.ExtensionName, QStringLiteral("مدیر فنی"));
        QCOMPARE(e.ExtensionCode, 102);
        QCOMPARE(e.ExtensionCatID, key["eA"]);

        e.ExtensionName = QStringLiteral("مدیر تولید");
        e.ExtensionCode = 120;
        e.ExtensionCatID = key["eB"];
        QVERIFY(e.Update());
        // As with trunks, Update writes the name and code but keeps category eA.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT extensionname, extensioncode, extensioncatid FROM extension WHERE extensionid = %1").arg(key["e2"])),
                 QStringList{fill(QStringLiteral("مدیر تولید|120|{eA}"))});

        TExtension move;
        move.ExtensionID = key["e2"];
        move.ExtensionCatID = 3;
        QVERIFY(move.UpdateCategory(key["eB"]));
        QCOMPARE(move.ExtensionCatID, 3);
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT extensioncatid FROM extension WHERE extensionid = %1").arg(key["e2"])).toInt(), key["eB"]);

        TExtensionCategory cat;
        cat.ExtensionCatID = key["eB"];
        QVERIFY(cat.Load());
        QCOMPARE(cat.ExtensionCatName, QStringLiteral("تولید"));
        cat.ExtensionCatName = QStringLiteral("کارگاه");
        QVERIFY(cat.Update());
        // Removing e2 leaves eB without extensions, but its tariff cB still blocks the category's
        // Delete until that tariff is deleted too.
        QVERIFY(move.Delete());
        QVERIFY(!cat.Delete()); // its tariff is still there
        TCallCost tariff;
        tariff.CallCostID = key["cB"];
        QVERIFY(tariff.Delete());
        QVERIFY(cat.Delete());
        // As with trunk categories, loading a deleted key succeeds and leaves the name empty.
        QVERIFY(cat.Load());
        QCOMPARE(cat.ExtensionCatName, QString());
    }

    void tariffLifecycle()
    {
        TCallCost c;
        c.CallCostID = key["cA"];
        QVERIFY(c.Load());
        QCOMPARE(QStringList({c.CallCostPreCode, c.CallCostName}), QStringList({QStringLiteral("0912"), QStringLiteral("همراه اول")}));
        QCOMPARE(QList<int>({c.TimeDuration, c.Price, c.ExtraTime, c.ExtraPrice, c.ExtensionCatID}),
                 QList<int>({60, 120, 30, 60, key["eA"]}));

        c.CallCostPreCode = QStringLiteral("0919");
        c.CallCostName = QStringLiteral("همراه");
        c.TimeDuration = 30;
        c.Price = 90;
        c.ExtraTime = 15;
        c.ExtraPrice = 45;
        c.ExtensionCatID = key["eB"];
        QVERIFY(c.Update());
        // Every field is written except the category, which stays eA.
        QCOMPARE(TestDb::rows(QStringLiteral("SELECT callcostprecode, callcostname, timeduration, price, extratime, extraprice, extensioncatid "
                                             "FROM callcost WHERE callcostid = %1").arg(key["cA"])),
                 QStringList{fill(QStringLiteral("0919|همراه|30|90|15|45|{eA}"))});

        TCallCost move;
        move.CallCostID = key["cA"];
        QVERIFY(move.UpdateCategory(key["eB"]));
        // The fresh object's field stays at 0 rather than taking the new category, as with the
        // other UpdateCategory calls.
        QCOMPARE(move.ExtensionCatID, 0);
        move.ExtensionCatID = key["eB"];
        // GetAll lists the tariffs of the object's category. eB now holds 2: its own cB and the cA
        // just moved into it.
        QCOMPARE(move.GetAll()->recordCount(), 2);

        // A tariff without an additional period reads it as zeros.
        TestDb::exec(QStringLiteral("UPDATE callcost SET extratime = NULL, extraprice = NULL WHERE callcostid = %1").arg(key["cA"]));
        TCallCost bare;
        bare.CallCostID = key["cA"];
        // Seeding 7 shows that Load turned the NULLs into 0 rather than skipping the fields.
        bare.ExtraTime = bare.ExtraPrice = 7;
        QVERIFY(bare.Load());
        QCOMPARE(bare.ExtraTime, 0);
        QCOMPARE(bare.ExtraPrice, 0);
        // The price is still 90 from the Update above, so only the NULL columns read as zero.
        QCOMPARE(bare.Price, 90);

        QVERIFY(bare.Delete());
        QCOMPARE(TestDb::scalar(QStringLiteral("SELECT count(*) FROM callcost WHERE callcostid = %1").arg(key["cA"])), QStringLiteral("0"));
    }

    // Whatever the server or the command refuses fails the call and changes nothing.
    void refusals_data()
    {
        QTest::addColumn<Attempt>("attempt");
        // The lambdas capture names, not ids. QtTest runs this data function before init() builds
        // each row's fixture, so ids taken here would belong to an earlier test. keyOr resolves
        // them when the attempt runs.
        const auto trunk = [this](const QString &name, int code, const QString &tel, const char *category) {
            return Attempt([=, this] {
                TTrunks t;
                t.TrunkName = name;
                t.TrunkCode = code;
                t.TrunkTelNumber = tel;
                t.TrunkCatID = keyOr(category);
                return t.Insert();
            });
        };
        const auto extension = [this](const QString &name, int code, const char *category) {
            return Attempt([=, this] {
                TExtension e;
                e.ExtensionName = name;
                e.ExtensionCode = code;
                e.ExtensionCatID = keyOr(category);
                return e.Insert();
            });
        };
        const QString name = QStringLiteral("خط");
        // Code 701 already belongs to t1.
        QTest::newRow("duplicate trunk code") << trunk(name, 701, QString(), "tA");
        QTest::newRow("trunk in no category") << trunk(name, 799, QString(), "nothing");
        // Both 51-character cases expect the server to refuse the length.
        QTest::newRow("trunk name of 51") << trunk(QString(51, u'ن'), 799, QString(), "tA");
        // A telephone number of 21 digits, which the server is expected to refuse.
        QTest::newRow("telephone number of 21") << trunk(name, 799, QString(21, u'1'), "tA");
        QTest::newRow("duplicate extension code") << extension(name, 101, "eA");
        QTest::newRow("extension in no category") << extension(name, 199, "nothing");
        QTest::newRow("extension name of 51") << extension(QString(51, u'ن'), 199, "eA");
        QTest::newRow("trunk code taken by update") << Attempt([this] {
            TTrunks t;
            t.TrunkID = key["t1"];
            t.TrunkName = QStringLiteral("خط");
            // Code 702 belongs to t2, so the update would duplicate it.
            t.TrunkCode = 702;
            return t.Update();
        });
        QTest::newRow("extension code taken by update") << Attempt([this] {
            TExtension e;
            e.ExtensionID = key["e1"];
            e.ExtensionName = QStringLiteral("منشی");
            // Code 104 belongs to e4.
            e.ExtensionCode = 104;
            return e.Update();
        });
        QTest::newRow("extension moved to no category") << Attempt([this] {
            TExtension e;
            e.ExtensionID = key["e1"];
            return e.UpdateCategory(999);
        });
        QTest::newRow("tariff in no category") << Attempt([] {
            TCallCost c;
            // The prefix and the missing name are acceptable here; only category 999 makes the
            // insert fail.
            c.CallCostPreCode = QStringLiteral("0");
            c.ExtensionCatID = 999;
            return c.Insert();
        });
        QTest::newRow("tariff prefix of 9") << Attempt([this] {
            TCallCost c;
            // A nine-digit prefix is expected to be refused.
            c.CallCostPreCode = QStringLiteral("091212345");
            c.ExtensionCatID = key["eA"];
            return c.Insert();
        });
        QTest::newRow("category name of 51") << Attempt([] {
            TExtensionCategory c;
            c.ExtensionCatName = QString(51, u'گ');
            return c.Insert();
        });
        // tA holds t1 and t2, so its Delete must fail.
        QTest::newRow("trunk category holding trunks") << Attempt([this] {
            TTrunksCategory c;
            c.TrunkCatID = key["tA"];
            return c.Delete();
        });
    }

    // The attempt must return false, and the snapshot taken afterwards must match the one taken
    // before, so a refusal that still wrote part of its change fails the test.
    void refusals()
    {
        QFETCH(Attempt, attempt);
        const QStringList before = snapshot();
        QVERIFY(!attempt());
        QCOMPARE(snapshot(), before);
    }

    // Each row gives the expected caption dump as "level|text|image" and, in the same order, the
    // key of every node: "0" for the root, then placeholders. The trunk tree shows "name -
    // telephone", extension trees show "name - code", and the tariff tree shows "prefix: name".
    // Empty categories such as tB still appear.
    void trees_data()
    {
        QTest::addColumn<int>("nodeType"); // -1: the trunk tree
        QTest::addColumn<QStringList>("captions");
        QTest::addColumn<QStringList>("keys");

        const QStringList trunks{
            QStringLiteral("0|دفتر مرکزی|42"),
            QStringLiteral("1|پیش‌فرض|45"),
            QStringLiteral("2|خط اول - 02188001|52"),
            QStringLiteral("2|خط دوم - 02188002|52"),
            QStringLiteral("1|تلفن‌های پشتیبان|45")};
        QTest::newRow("trunks") << -1 << trunks << QStringList{QStringLiteral("0"), QStringLiteral("{tA}"), QStringLiteral("{t1}"),
                                                                QStringLiteral("{t2}"), QStringLiteral("{tB}")};

        const QStringList extensions{
            QStringLiteral("0|دفتر مرکزی|42"),
            QStringLiteral("1|پشتیبانی|45"),
            QStringLiteral("2|منشی - 101|52"),
            QStringLiteral("2|مدیر فنی - 102|52"),
            QStringLiteral("2|انبار - 103|52"),
            QStringLiteral("2|آزمایشگاه - 104|52"),
            QStringLiteral("1|تولید|45")};
        const QStringList extensionKeys{QStringLiteral("0"), QStringLiteral("{eA}"), QStringLiteral("{e1}"), QStringLiteral("{e2}"),
                                        QStringLiteral("{e3}"), QStringLiteral("{e4}"), QStringLiteral("{eB}")};
        // Node types 0, 1 and 3 all produce the same extension tree, so one expectation serves all
        // three rows.
        for (int type : {0, 1, 3})
            QTest::addRow("extensions, node type %d", type) << type << extensions << extensionKeys;

        QTest::newRow("tariffs, node type 2")
            << 2
            << QStringList{QStringLiteral("0|دفتر مرکزی|42"), QStringLiteral("1|پشتیبانی|45"), QStringLiteral("2|0912: همراه اول|49"),
                           QStringLiteral("1|تولید|45"), QStringLiteral("2|021: تهران|49")}
            << QStringList{QStringLiteral("0"), QStringLiteral("{eA}"), QStringLiteral("{cA}"), QStringLiteral("{eB}"), QStringLiteral("{cB}")};
    }

    void trees()
    {
        QFETCH(int, nodeType);
        QFETCH(QStringList, captions);
        QFETCH(QStringList, keys);
        QTreeWidget codes, names;
        // Loading twice into the same widgets checks that a reload replaces the nodes: an
        // appending load would list every node twice and fail the dumps below.
        for (int pass = 0; pass < 2; ++pass) { // a reload replaces every node
            if (nodeType < 0)
                TTrunksCategory().LoadTree(&codes, &names, Office);
            else
                TExtensionCategory().LoadTree(&codes, &names, Office, static_cast<unsigned short>(nodeType));
        }
        QCOMPARE(dump(names), captions);
        QStringList expectedKeys;
        // Keys are resolved only now, after init() has created this row's ids.
        for (const QString &k : keys)
            expectedKeys << fill(k);
        QCOMPARE(texts(codes), expectedKeys);
        // The key tree carries no icons, and the two trees have one shape.
        for (int i = 0; i < captions.size(); ++i) {
            QCOMPARE(dump(codes).at(i).section(u'|', 0, 0), captions.at(i).section(u'|', 0, 0));
            QCOMPARE(dump(codes).at(i).section(u'|', 2), QStringLiteral("-1"));
        }
        // The captions' icons are the theme's small icons of those indexes.
        for (int i = 0; i < captions.size(); ++i) {
            const QTreeWidgetItem *node = CatalogueTree::nodeAt(&names, i);
            // The expected pixmap is the themed small image at the node's own stored index; the
            // null check fails the test if that index has no image.
            const QPixmap expected = ImageModule->ImageList_Small.ThemedPixmap(node->data(0, CatalogueTree::ImageIndexRole).toInt());
            QVERIFY(!expected.isNull());
            // The icon is rendered at the expected pixmap's size, so the two images can be
            // compared pixel for pixel.
            QCOMPARE(node->icon(0).pixmap(expected.size()).toImage(), expected.toImage());
        }
        // After a load, the root is the current item in both trees.
        QCOMPARE(codes.currentItem(), codes.topLevelItem(0));
        QCOMPARE(names.currentItem(), names.topLevelItem(0));
        // absoluteIndex is the inverse of nodeAt: the node at index 3 reports 3.
        QCOMPARE(CatalogueTree::absoluteIndex(CatalogueTree::nodeAt(&names, 3)), 3);
    }

    // No categories: just the two roots, both selected.
    void treeOfRootsOnly()
    {
        TestDb::exec(QStringLiteral("DELETE FROM trunks; DELETE FROM trunkscategory; DELETE FROM extensionpermissions; "
                                    "DELETE FROM callcost; DELETE FROM extension; DELETE FROM extensioncategory"));
        QTreeWidget codes, names;
        QVERIFY(TTrunksCategory().LoadTree(&codes, &names, Office));
        // Both trunk dumps are taken before the tariff load reuses the same widgets and replaces
        // their contents.
        const QStringList trunks{dump(codes).join(u';'), dump(names).join(u';')};
        QVERIFY(TExtensionCategory().LoadTree(&codes, &names, Office, 2));
        QCOMPARE(trunks, QStringList({QStringLiteral("0|0|-1"), QStringLiteral("0|دفتر مرکزی|42")}));
        QCOMPARE(dump(codes), QStringList{QStringLiteral("0|0|-1")});
        QCOMPARE(dump(names), QStringList{QStringLiteral("0|دفتر مرکزی|42")});
        QCOMPARE(names.currentItem(), names.topLevelItem(0));
        QCOMPARE(codes.currentItem(), codes.topLevelItem(0));
    }

    // No database at all is no empty catalogue: the trees are left as they
    // were and the caller is told.
    void unreadTreeIsNoEmptyTree()
    {
        QTreeWidget codes, names;
        QVERIFY(TTrunksCategory().LoadTree(&codes, &names, Office));
        const QStringList shown = dump(names);
        // ConnStr[0] is global and shared by every test, so it is saved here and restored below.
        const QString saved = ConnStr[0];
        // Replaces the connection with one that cannot open, so both loads below fail.
        ConnStr[0] = ConnectionInfo::build(QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("x"), QStringLiteral("127.0.0.1,1"));
        const bool trunks = TTrunksCategory().LoadTree(&codes, &names, Office);
        const bool tariffs = TExtensionCategory().LoadTree(&codes, &names, Office, 2);
        // Restored before any assertion: a failing QVERIFY returns at once and would otherwise
        // leave every later test without a database.
        ConnStr[0] = saved;
        QVERIFY(!trunks);
        QVERIFY(!tariffs);
        // The captions still match the first successful trunk load, so a failed read leaves the
        // tree untouched rather than empty.
        QCOMPARE(dump(names), shown);
    }

    // Extension ids to grant to p1, who already has e4 (p2 has e1).
    void grants_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("after"); // p1's extension codes

        // p1 keeps only the seeded grant on e4 (code 104) whenever the call is refused.
        const QStringList unchanged{QStringLiteral("104")};
        QTest::newRow("trailing comma") << "{e1},{e2}," << true << QStringList{"101", "102", "104"};
        QTest::newRow("no trailing comma") << "{e3}" << true << QStringList{"103", "104"};
        // e4 is already granted and e1 appears twice, yet the call succeeds and p1 ends with one
        // row per extension: 101 and 104.
        QTest::newRow("repeated and already granted") << "{e4},{e1},{e1}," << true << QStringList{"101", "104"};
        // From here on, one bad item refuses the whole list, and even the valid {e1} in front of
        // it is not granted.
        QTest::newRow("empty item") << "{e1},,{e2}," << false << unchanged;
        QTest::newRow("two trailing commas") << "{e1},," << false << unchanged;
        QTest::newRow("only a comma") << "," << false << unchanged;
        QTest::newRow("empty") << "" << false << unchanged;
        QTest::newRow("letters") << "{e1},x," << false << unchanged;
        QTest::newRow("blank") << "{e1}, {e2}," << false << unchanged;
        // A list that tries to close the statement and append another is refused as a whole, and
        // the extension table is not emptied.
        QTest::newRow("statement") << "{e1});DELETE FROM extension;--" << false << unchanged;
        QTest::newRow("negative") << "-{e1}," << false << unchanged;
        QTest::newRow("Persian digits") << "۱," << false << unchanged;
        // 99999999999 is above 2147483647, the largest 32-bit integer.
        QTest::newRow("out of range") << "{e1},99999999999," << false << unchanged;
        // 999999 is well formed but names no extension, so the call fails and e1 is not granted
        // either.
        QTest::newRow("unknown extension") << "{e1},999999," << false << unchanged;
        // Valid throughout, but longer than the 200 characters the call takes:
        // no part of it may be granted.
        QTest::newRow("longer than the parameter") << "{e1}," + QStringLiteral("000000000{e2},").repeated(20) << false << unchanged;
    }

    void grants()
    {
        QFETCH(QString, list);
        QFETCH(bool, ok);
        QFETCH(QStringList, after);
        // init() cleared every grant, so each row starts from the same state: p1 holds e4 and p2
        // holds e1.
        TestDb::exec(fill(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) VALUES ({p1}, {e4}), ({p2}, {e1})")));
        TExtensionPermissions p;
        p.Pid = key["p1"];
        QCOMPARE(p.Insert(fill(list)), ok);
        QCOMPARE(granted(key["p1"]), after);
        // In every row, p2's grant stays as it was.
        QCOMPARE(granted(key["p2"]), QStringList{QStringLiteral("101")});
    }

    // Grant keys to withdraw; p1 holds k1..k3 (101..103), p2 holds k4 (101).
    void withdrawals_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QStringList>("after");

        const QStringList unchanged{"101", "102", "103"};
        QTest::newRow("trailing comma") << "{k1},{k3}," << true << QStringList{"102"};
        // 999999 matches no grant; the unknown key is ignored and the call still succeeds.
        QTest::newRow("a key already gone") << "{k2},999999," << true << QStringList{"101", "103"};
        QTest::newRow("letters") << "{k1},x," << false << unchanged;
        QTest::newRow("empty item") << "{k1},,{k2}," << false << unchanged;
        QTest::newRow("empty") << "" << false << unchanged;
        // Ten padded copies of k2 follow k1, and refusing the call keeps k1 as well.
        QTest::newRow("longer than the parameter") << "{k1}," + QStringLiteral("000000000{k2},").repeated(10) << false << unchanged;
    }

    void withdrawals()
    {
        QFETCH(QString, list);
        QFETCH(bool, ok);
        QFETCH(QStringList, after);
        // The four grants are inserted directly, and their generated tblkey values are stored
        // under k1..k4 so that the lists can refer to them.
        const struct { const char *grant, *extension, *person; } rows[] = {
            {"k1", "e1", "p1"}, {"k2", "e2", "p1"}, {"k3", "e3", "p1"}, {"k4", "e1", "p2"}};
        for (const auto &r : rows)
            key[QLatin1String(r.grant)] = TestDb::scalar(fill(QStringLiteral("INSERT INTO extensionpermissions (pid, extensionid) "
                                                                            "VALUES ({%1}, {%2}) RETURNING tblkey")
                                                                 .arg(QLatin1String(r.person), QLatin1String(r.extension)))).toInt();
        QCOMPARE(TExtensionPermissions().Delete(fill(list)), ok); // no person is sent: the keys name the rows
        QCOMPARE(granted(key["p1"]), after);
        // k4 also grants e1 but belongs to p2. It survives withdrawals of k1, which shows that
        // rows are removed by grant key and not by extension.
        QCOMPARE(granted(key["p2"]), QStringList{QStringLiteral("101")});
    }

    void grantedAndNotGrantedLists()
    {
        TExtensionPermissions p;
        p.Pid = key["p1"];
        // e3 is granted before e1, yet Load below lists 101 first.
        QVERIFY(p.Insert(fill(QStringLiteral("{e3},{e1},"))));

        // Load returns p1's grants, each named "code - name" and carrying a positive grant key,
        // ordered by code.
        const auto mine = p.Load();
        QStringList seen;
        for (; !mine->eof(); mine->next())
            seen << mine->text(QStringLiteral("ExtensionName")) + u'|'
                        + QString::number(mine->value(QStringLiteral("TblKey")).toInt() > 0);
        QCOMPARE(seen, (QStringList{QStringLiteral("101 - منشی|1"), QStringLiteral("103 - انبار|1")}));

        // LoadNotUses lists the extensions p1 does not hold, with their ids: here e2 and e4.
        const auto others = p.LoadNotUses();
        QStringList rest;
        for (; !others->eof(); others->next())
            rest << others->text(QStringLiteral("ExtensionName")) + u'|' + others->text(QStringLiteral("ExtensionID"));
        QCOMPARE(rest, QStringList({fill(QStringLiteral("102 - مدیر فنی|{e2}")), fill(QStringLiteral("104 - آزمایشگاه|{e4}"))}));

        // Another person's grants are theirs alone, and an unknown person gets none.
        TExtensionPermissions other;
        other.Pid = key["p2"];
        // p2 holds nothing in this test, because init() cleared the grants, so all 4 extensions
        // are offered.
        QCOMPARE(other.LoadNotUses()->recordCount(), 4);
        other.Pid = 999;
        // Pid 999 matches no personnel row, so the grant is refused.
        QVERIFY(!other.Insert(fill(QStringLiteral("{e1},"))));
    }

    // The report pickers choose by number and show "number - name".
    void pickerLists()
    {
        // GetAll returns each trunk's code and a "code - name" description, in code order.
        const auto trunks = TTrunks().GetAll();
        QStringList seen;
        for (; !trunks->eof(); trunks->next())
            seen << trunks->text(QStringLiteral("TrunkCode")) + u'|' + trunks->text(QStringLiteral("TrunkDesc"));
        QCOMPARE(seen, QStringList({QStringLiteral("701|701 - خط اول"), QStringLiteral("702|702 - خط دوم")}));

        const auto extensions = TExtension().GetAll();
        // All 4 extensions are listed, and the first record, read before any next(), is code 101.
        QCOMPARE(extensions->recordCount(), 4);
        QCOMPARE(extensions->text(QStringLiteral("ExtensionCode")) + u'|' + extensions->text(QStringLiteral("ExtensionDesc")),
                 QStringLiteral("101|101 - منشی"));
    }

    // The demo catalogue loads onto an empty one, and again without doubling.
    void demoCatalogue()
    {
        // The script is read from the source tree at run time, so the test always uses the script
        // as it currently stands.
        QFile file(QStringLiteral(TIRVANTA_SOURCE_DIR "/db/demo/10_catalogue.sql"));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QString sql = QString::fromUtf8(file.readAll());
        // The catalogue is emptied first, so the counts below come from the script alone.
        TestDb::exec(QStringLiteral("DELETE FROM trunks; DELETE FROM trunkscategory; DELETE FROM extensionpermissions; "
                                    "DELETE FROM callcost; DELETE FROM extension; DELETE FROM extensioncategory"));
        TestDb::exec(sql);
        const QString count = QStringLiteral(
            "SELECT (SELECT count(*) FROM extensioncategory), (SELECT count(*) FROM extension), "
            "(SELECT count(*) FROM trunkscategory), (SELECT count(*) FROM trunks), (SELECT count(*) FROM callcost)");
        // The counts are, in order: extension categories, extensions, trunk categories, trunks and
        // tariffs.
        QCOMPARE(TestDb::rows(count), QStringList{QStringLiteral("7|61|3|12|63")});
        // Running the script a second time must leave the same counts, so the script has to skip
        // rows that already exist instead of inserting them again.
        TestDb::exec(sql);
        QCOMPARE(TestDb::rows(count), QStringList{QStringLiteral("7|61|3|12|63")});
    }
};

// The Q_OBJECT class is defined in this .cpp, so the moc output included below is needed for it to
// compile and link.
TIRVANTA_TEST_MAIN(TstCatalogue)
#include "tst_catalogue.moc"
