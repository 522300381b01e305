// Amounts as the grids show them, and the timer whose interval 0 means "off".
#include "TestMain.h"
#include "Currency.h"
#include "Timer.h"

#include <QSignalSpy>
#include <QTest>

class TstMoneyTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void grouped_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("shown");
        QTest::newRow("half up") << "1234.5" << "1,235";
        QTest::newRow("below half") << "1234.4999" << "1,234";
        QTest::newRow("carry into a new group") << "999999.5" << "1,000,000";
        QTest::newRow("zero") << "0" << "0";
        QTest::newRow("small") << "0.5" << "1";
        QTest::newRow("negative half away from zero") << "-1234.5" << "-1,235";
        QTest::newRow("negative below half") << "-0.4" << "0";
        QTest::newRow("negative small") << "-0.5" << "-1";
        QTest::newRow("largest") << "922337203685477.5807" << "922,337,203,685,478";
        QTest::newRow("smallest") << "-922337203685477.5807" << "-922,337,203,685,478";
    }

    void grouped()
    {
        QFETCH(QString, amount);
        QFETCH(QString, shown);
        const auto value = Currency::parse(amount);
        QVERIFY(value);
        QCOMPARE(value->formatGrouped(), shown);
    }

    void parseRefusesWhatDoesNotFit()
    {
        QVERIFY(!Currency::parse(QStringLiteral("922337203685477.5808")));
        QVERIFY(!Currency::parse(QStringLiteral("922337203685478")));
        QVERIFY(!Currency::parse(QStringLiteral("1,234")));
    }

    // A disarmed timer (interval 0) must stay quiet even when switched on;
    // a QTimer at 0 would fire on every pass of the event loop.
    void intervalZeroNeverFires()
    {
        Timer timer(0, true);
        QSignalSpy fired(&timer, &Timer::timeout);
        QVERIFY(!timer.isArmed());
        for (int i = 0; i < 20; ++i)
            QCoreApplication::processEvents();
        QCOMPARE(fired.count(), 0);

        timer.setInterval(5);
        QVERIFY(timer.isArmed());
        QVERIFY(fired.wait(2000));

        timer.setInterval(0); // disarmed again, the switch left on
        QVERIFY(timer.isEnabled());
        QVERIFY(!timer.isArmed());
    }

    void switchAndIntervalKeptApart()
    {
        Timer timer(1000, false);
        timer.setInterval(10000);
        QVERIFY(!timer.isArmed()); // a new interval does not switch it on
        timer.setEnabled(true);
        QVERIFY(timer.isArmed());
        timer.setEnabled(false);
        QCOMPARE(timer.interval(), 10000);
        QVERIFY(!timer.isArmed());
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstMoneyTimer)
#include "tst_money_timer.moc"
