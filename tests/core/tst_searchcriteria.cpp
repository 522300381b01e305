// The search panel → range, condition text and title; refused inputs.
#include "TestMain.h"
#include "search/SearchCriteria.h"
#include "UnitDueDate.h"

#include <QTest>

namespace {

// A fixed moment keeps results reproducible where an empty date stands for today or for now, as in
// range().
const QDateTime Now(QDate(2024, 5, 14), QTime(10, 20, 30));

QDateTime persianDay(const QString &text)
{
    // This is the date reader passed to BuildSearchCriteria. Per range(), it turns "1403/01/01"
    // into 2024-03-20.
    return TPersianCalendar().ConvertToGregorian(text);
}

// A panel from a compact description: "1=100-120", "2=x", "5>=60", "8=2".
SearchPanelState panel(int callType, const QStringList &boxes)
{
    // Both dates are always filled, so each row also exercises the range.
    SearchPanelState p;
    p.CallType = callType;
    p.StartDate = QStringLiteral("1403/01/01");
    p.EndDate = QStringLiteral("1403/01/02");
    for (const QString &b : boxes) {
        // Only the first character is the box number, so boxes are 0–9.
        const int n = b.left(1).toInt();
        p.Checked[n] = true;
        QString rest = b.mid(1);
        if (n == 5 || n == 6) {
            qsizetype i = 0;
            // For boxes 5 and 6, the leading run of =, < and > is the operator and the rest is the
            // value: "5>=60" gives DurationOp ">=" and Text[5] "60", and "5=60" gives "=" and
            // "60".
            while (i < rest.size() && QStringLiteral("=<>").contains(rest.at(i)))
                ++i;
            (n == 5 ? p.DurationOp : p.CostOp) = rest.left(i);
            p.Text[n] = rest.mid(i);
        } else if (n == 8) {
            // For box 8 the rest is "=2", and skipping the "=" leaves the connection type 2.
            p.ConnectionType = rest.mid(1).toInt();
        } else {
            // Other boxes skip the "=" only, so "1=100-120" stores "100-120" in Text[1].
            p.Text[n] = rest.mid(1);
        }
    }
    return p;
}

} // namespace

// Registering the metatype lets the panel state be a QTest data column.
Q_DECLARE_METATYPE(SearchPanelState)

class TstSearchCriteria : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void conditionAndTitle_data()
    {
        QTest::addColumn<SearchPanelState>("state");
        QTest::addColumn<QString>("criteria");
        QTest::addColumn<QString>("title");

        QTest::newRow("worked example") << panel(1, {QStringLiteral("1=100-120"), QStringLiteral("2=x")})
            << QStringLiteral("(C.CallType = 0) AND (C.Extension BETWEEN 100 AND 120)AND (E.ExtensionName = N'x')")
            << QStringLiteral("تماسهای ورودی - شماره داخلی: 100-120 - نام داخلی: \u2066x\u2069");
        // Call type 0 here and answered (4) below add no condition at all.
        QTest::newRow("nothing ticked") << panel(0, {}) << QString() << QStringLiteral("کل تماسها");
        QTest::newRow("outgoing") << panel(2, {}) << QStringLiteral("(C.CallType = 1) ")
                                  << QStringLiteral("تماسهای خروجی");
        // Missed uses the same CallType = 0 clause as incoming. When no box follows, the call-type
        // clause keeps a trailing blank.
        QTest::newRow("missed") << panel(3, {}) << QStringLiteral("(C.CallType = 0) ")
                                << QStringLiteral("تماسهای بی پاسخ");
        QTest::newRow("answered") << panel(4, {}) << QString() << QStringLiteral("تماسهای پاسخ داده شده");
        QTest::newRow("extension list") << panel(0, {QStringLiteral("1=100,105")})
            << QStringLiteral("(C.Extension IN (100,105))") << QStringLiteral("کل تماسها - شماره داخلی: 100,105");
        // A single trailing comma passes as typed, while "100,105,," is refused among the inputs
        // below.
        QTest::newRow("list ending in a comma") << panel(0, {QStringLiteral("3=1,2,")})
            << QStringLiteral("(C.Trunk IN (1,2,))") << QStringLiteral("کل تماسها - پورت شهری: 1,2,");
        QTest::newRow("single trunk") << panel(0, {QStringLiteral("3=7")}) << QStringLiteral("(C.Trunk = 7)")
                                      << QStringLiteral("کل تماسها - پورت شهری: 7");
        // The operator is followed directly by the value, and duration and cost never appear in
        // the title.
        QTest::newRow("duration first, no blank before value") << panel(0, {QStringLiteral("5>=60")})
            << QStringLiteral("(C.SecDuration >=60)") << QStringLiteral("کل تماسها");
        QTest::newRow("cost after call type") << panel(1, {QStringLiteral("6<>0")})
            << QStringLiteral("(C.CallType = 0) AND (C.Cost <>0)") << QStringLiteral("تماسهای ورودی");
        QTest::newRow("local") << panel(0, {QStringLiteral("8=0")})
            << QStringLiteral("(LEN(DialedNumber) BETWEEN 4 AND 9)")
            << QStringLiteral("کل تماسها - نوع ارتباط: شهری");
        QTest::newRow("inter-city after another box") << panel(0, {QStringLiteral("4=21"), QStringLiteral("8=1")})
            << QStringLiteral("(T.TrunkTelNumber LIKE N'%21%')AND NOT (DialedNumber LIKE N'09%' OR DialedNumber "
                              "LIKE N'9%') AND (LEN(DialedNumber) > 9)")
            << QStringLiteral("کل تماسها - شماره خط: 21 - نوع ارتباط: بین شهری");
        // Boxes join in the order 1, 2, 3, 4, 7, 5, 6, 8 whatever order they were ticked in.
        QTest::newRow("every box") << panel(2, {QStringLiteral("8=2"), QStringLiteral("6<=500"), QStringLiteral("5<30"),
                                                QStringLiteral("7=0912"), QStringLiteral("4=88"), QStringLiteral("3=1-4"),
                                                QStringLiteral("2=نام"), QStringLiteral("1=201")})
            << QStringLiteral("(C.CallType = 1) AND (C.Extension = 201)AND (E.ExtensionName = N'نام')AND "
                              "(C.Trunk BETWEEN 1 AND 4)AND (T.TrunkTelNumber LIKE N'%88%')AND "
                              "(C.DialedNumber LIKE N'%0912%')AND (C.SecDuration <30)AND (C.Cost <=500)AND "
                              "(DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%')")
            << QStringLiteral("تماسهای خروجی - شماره داخلی: 201 - نام داخلی: نام - پورت شهری: 1-4 - شماره خط: 88"
                              " - شماره مخاطب: 0912 - نوع ارتباط: موبایل");
        // The quote is doubled in the condition only; the title shows the name as typed
        // (a name without Persian letters as one left-to-right run).
        QTest::newRow("quote in a name") << panel(0, {QStringLiteral("2=O'Neil")})
            << QStringLiteral("(E.ExtensionName = N'O''Neil')") << QStringLiteral("کل تماسها - نام داخلی: \u2066O'Neil\u2069");
        // Doubling the quote keeps the whole text inside the N'…' literal, so the OR stays part of
        // the compared name.
        QTest::newRow("a quote cannot close the literal") << panel(0, {QStringLiteral("2=x') OR (1=1")})
            << QStringLiteral("(E.ExtensionName = N'x'') OR (1=1')")
            << QStringLiteral("کل تماسها - نام داخلی: \u2066x') OR (1=1\u2069");
        SearchPanelState unticked = panel(0, {});
        // Only ticked boxes count, so this text must not reach the condition.
        unticked.Text[1] = QStringLiteral("1) OR (1=1"); // text in a cleared box plays no part
        QTest::newRow("cleared box ignored") << unticked << QString() << QStringLiteral("کل تماسها");
    }

    void conditionAndTitle()
    {
        QFETCH(SearchPanelState, state);
        // BuildSearchCriteria gets the panel, the current moment and the date reader, and returns
        // the condition, title, range or an error.
        const SearchCriteria r = BuildSearchCriteria(state, Now, persianDay);
        QVERIFY2(r.ok(), qPrintable(r.ErrorMessage));
        QTEST(r.Criteria, "criteria");
        QTEST(r.Title, "title");
    }

    // Whatever a user types, pastes or drills down into a box, only the shape
    // of its fragment gets through; everything else is refused before sending.
    void refusedInputs_data()
    {
        QTest::addColumn<SearchPanelState>("state");
        QTest::addColumn<QString>("field");

        // Each case ticks one box with text that must be refused. The field named is the widget
        // the error points to.
        const struct { const char *box; const char *field; } cases[] = {
            {"1=", "SearchEdit1"},
            {"1=1) OR (1=1", "SearchEdit1"},
            {"1=100-", "SearchEdit1"},
            {"1=-5", "SearchEdit1"},
            {"1=100,105-110", "SearchEdit1"},
            {"1=100,,105", "SearchEdit1"},
            {"1=,", "SearchEdit1"},
            {"1=,100", "SearchEdit1"},
            {"1=100,105,,", "SearchEdit1"},
            {"1=1-2-3", "SearchEdit1"},
            {"1= 100", "SearchEdit1"},
            {"1=۱۰۰", "SearchEdit1"}, // Persian digits are not numbers to the server
            {"2=", "SearchEdit2"},
            {"2=x\n') OR 1=1 --", "SearchEdit2"},
            {"3=5 OR 1=1", "SearchEdit3"},
            {"3=5;DELETE FROM calls", "SearchEdit3"},
            {"4=%' OR '1'='1", "SearchEdit4"},
            {"4=", "SearchEdit4"},
            {"7=0912'--", "SearchEdit7"},
            {"7=09%", "SearchEdit7"},
            {"5>=60 OR 1=1", "SearchEdit5"},
            {"5=", "SearchEdit5"},
            {"6=1e3", "SearchEdit6"},
            {"6<=-1", "SearchEdit6"},
            {"8=3", "cbConnectionType"},
        };
        // The box text itself serves as the row name.
        for (const auto &c : cases)
            QTest::newRow(c.box) << panel(0, {QString::fromUtf8(c.box)}) << QString::fromLatin1(c.field);

        // The operator is set directly to text that a combo box would not offer, since it must
        // come from a fixed list.
        SearchPanelState op = panel(0, {QStringLiteral("5=60")});
        op.DurationOp = QStringLiteral("= 0 OR 1=1 OR C.SecDuration =");
        QTest::newRow("operator not in the list") << op << QStringLiteral("MathComBox1");
        SearchPanelState costOp = panel(0, {QStringLiteral("6=1")});
        costOp.CostOp = QStringLiteral("!=");
        QTest::newRow("cost operator not in the list") << costOp << QStringLiteral("MathComBox2");
        SearchPanelState type = panel(0, {});
        // Call types 0 to 4 are accepted above, and 5 lies outside them.
        type.CallType = 5;
        QTest::newRow("call type out of range") << type << QStringLiteral("rgInOutType");
        SearchPanelState date = panel(0, {});
        date.StartDate = QStringLiteral("14o3/01/01");
        QTest::newRow("malformed start date") << date << QStringLiteral("EditStartDate");
        date = panel(0, {});
        date.EndDate = QStringLiteral("1403/xx/01");
        QTest::newRow("malformed end date") << date << QStringLiteral("EditEndDate");
    }

    void refusedInputs()
    {
        QFETCH(SearchPanelState, state);
        const SearchCriteria r = BuildSearchCriteria(state, Now, persianDay);
        QVERIFY(!r.ok());
        QTEST(r.ErrorField, "field");
        // A refusal returns no condition at all, not the part built before the bad box.
        QVERIFY(r.Criteria.isEmpty()); // nothing half-built leaks out
        if (r.ErrorField.startsWith(QStringLiteral("SearchEdit"))) {
            // The message names the field.
            const int box = r.ErrorField.right(1).toInt();
            // The caption is matched without its first character.
            QVERIFY2(r.ErrorMessage.contains(SearchTexts::boxCaption(box).mid(1)), qPrintable(r.ErrorMessage));
        }
    }

    void conditionLongerThanTheParameterIsRefused()
    {
        // "1,1,…" of exactly 500 characters in all passes; one item more does not.
        const QString prefix = QStringLiteral("(C.Extension IN (");
        // The room is what is left inside the prefix and the closing "))". With a limit of 500 the
        // room is 481, and the loop builds "1,1,…" of exactly 481 characters.
        const int room = MaxCriteriaLength - int(prefix.size()) - 2;
        QString list = QStringLiteral("1");
        while (list.size() + 2 <= room)
            list += QStringLiteral(",1");
        // When the room is even, the last item grows by one "1" so the length still fits exactly.
        list += QString(room - list.size(), u'1');
        SearchPanelState p = panel(0, {QStringLiteral("1=") + list});
        SearchCriteria r = BuildSearchCriteria(p, Now, persianDay);
        QVERIFY2(r.ok(), qPrintable(r.ErrorMessage));
        QCOMPARE(r.Criteria.size(), MaxCriteriaLength);

        // Two more characters take the condition past the limit. The refusal names no field, and
        // its message carries the limit.
        p.Text[1] += QStringLiteral(",2");
        r = BuildSearchCriteria(p, Now, persianDay);
        QVERIFY(!r.ok());
        QVERIFY(r.ErrorField.isEmpty());
        QVERIFY(r.ErrorMessage.contains(QStringLiteral("500")));
    }

    void range()
    {
        // The panel dates 1403/01/01 and 1403/01/02 become 2024-03-20 and 2024-03-21.
        SearchPanelState p = panel(0, {});
        p.FromTime = QTime(8, 30);
        p.ToTime = QTime(17, 45);
        SearchCriteria r = BuildSearchCriteria(p, Now, persianDay);
        // The start is the start day plus FromTime.
        QCOMPARE(r.FromDate, QDateTime(QDate(2024, 3, 20), QTime(8, 30)));
        // The end minute counts whole: a call at 17:45:59 is inside the range.
        QCOMPARE(r.ToDate, QDateTime(QDate(2024, 3, 21), QTime(17, 45, 59, 999)));

        // 23:59 ends at the last millisecond of the end day, not in the next day.
        p.ToTime = QTime(23, 59);
        r = BuildSearchCriteria(p, Now, persianDay);
        QCOMPARE(r.ToDate, QDateTime(QDate(2024, 3, 21), QTime(23, 59, 59, 999)));

        // Empty dates: today at midnight and the current moment, each plus its time.
        p.StartDate.clear();
        // With both dates empty, the start is today at midnight plus FromTime.
        p.EndDate.clear();
        r = BuildSearchCriteria(p, Now, persianDay);
        QCOMPARE(r.FromDate, QDateTime(QDate(2024, 5, 14), QTime(8, 30)));
        // The end is Now plus ToTime taken to its last millisecond, so with 23:59 it reaches into
        // the next day.
        QCOMPARE(r.ToDate, Now.addMSecs(QTime(23, 59, 59, 999).msecsSinceStartOfDay()));
    }
};

TIRVANTA_TEST_GUILESS_MAIN(TstSearchCriteria)
#include "tst_searchcriteria.moc"
