// The survey page against the real server: today's report from the frame's
// command, the grid built from the result's own columns, the pie, a range,
// an empty result, a failed query, and a record written the way Asterisk's
// PostgreSQL CDR module writes it.
#include "TestMain.h"
#include "Clock.h"
#include "General.h"
#include "ModalScript.h"
#include "stats/PieLabels.h"
#include "StoredProc.h"
#include "stats/SurveyPage.h"
#include "TestDb.h"
#include "UnitRelatedDBs.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QHash>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

namespace {

// Noon-free fixed time on 2024-05-01. The seeded rows sit on that day and on the days around it.
const QDateTime Now(QDate(2024, 5, 1), QTime(10, 20, 30)); // 1403/02/12

// The same login and database, but at port 1 of the local host. failedQuerySaysSo expects no
// connection there.
QString closedServer()
{
    return ConnectionInfo::build(qEnvironmentVariable("TIRVANTA_DB_PASSWORD"), QStringLiteral("tirvanta_app"),
                                 TestDb::name(), QStringLiteral("127.0.0.1,1"));
}

QStringList headers(QTableWidget *grid)
{
    QStringList h;
    for (int c = 0; c < grid->columnCount(); ++c)
        h << (grid->horizontalHeaderItem(c) ? grid->horizontalHeaderItem(c)->text() : QString());
    // A missing header item counts as empty, so column 0 (row numbers) compares as QString().
    return h;
}

QStringList row(QTableWidget *grid, int r)
{
    QStringList cells;
    for (int c = 0; c < grid->columnCount(); ++c)
        cells << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
    return cells;
}

// Gives "label=value" per slice in series order; for example, two answers with code 1 give
// "عالی=2".
QStringList slices(QPieSeries *pie)
{
    QStringList s;
    for (QPieSlice *slice : pie->slices())
        s << slice->label() + u'=' + QString::number(slice->value());
    return s;
}

// The INSERT that Asterisk's cdr_pgsql builds for one call record: it reads
// the table's columns from the catalogue (in the login's current schema) and
// writes each column named like a record field, dates and texts quoted,
// integer columns as bare numbers; a NOT NULL column without a default and
// without such a field gets ''. Columns: "name|type|notnull|default".
QString cdrModuleInsert(const QStringList &columns, const QHash<QString, QString> &record)
{
    // Example: "billsec|int4|f|NULL" with "70" in the record gives 70 unquoted. "clid|varchar|…"
    // is quoted with any apostrophe doubled. A NOT NULL column with no default that the record
    // lacks gets ''. A column with a default that the record lacks is left out, so the server
    // fills it in.
    QStringList names, values;
    for (const QString &column : columns) {
        const QStringList c = column.split(u'|');
        const QString &name = c[0], &type = c[1];
        // The default field counts as absent only when it reads "NULL"; any expression, such as a
        // sequence call, counts as a default.
        const bool notNull = c[2] == u"t", hasDefault = c[3] != u"NULL";
        if (!record.contains(name)) {
            if (notNull && !hasDefault) {
                names << u'"' + name + u'"';
                values << QStringLiteral("''");
            }
            continue;
        }
        names << u'"' + name + u'"';
        const QString value = record.value(name);
        // Any type name starting with "int" (int2, int4, int8) is written bare; every other type
        // is quoted.
        if (type.startsWith(u"int"))
            values << value;
        else
            values << u'\'' + QString(value).replace(u'\'', QStringLiteral("''")) + u'\'';
    }
    // The names and values lists grow together, so each position pairs a column with its value.
    return QStringLiteral("INSERT INTO asterisk_cdr (%1) VALUES (%2)").arg(names.join(u','), values.join(u','));
}

} // namespace

// Each test builds its own SurveyPage against the database seeded once in initTestCase.
class TstSurveyPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        TestDb::create(QStringLiteral("surveypage"));
        // Answer codes 1, 2 and 4 have texts. On 2024-05-01, three rows carry answers (codes 1, 2,
        // 1, the last at 23:59:59.5) and one has an empty userfield; two code-4 rows fall on the
        // day before and the day after.
        TestDb::exec(QStringLiteral(R"SQL(
            INSERT INTO asterisk_survey_answer VALUES ('1', 'عالی'), ('2', 'خوب'), ('4', 'ضعیف');
            INSERT INTO asterisk_cdr (calldate, src, dst, billsec, userfield) VALUES
                ('2024-05-01 00:00:00', '02188776655', '101', 65, '1'),
                ('2024-05-01 09:30:00', '09121234567', '102', 125, '2'),
                ('2024-05-01 23:59:59.5', '02133334444', '101', 10, '1'),
                ('2024-05-01 11:00:00', '02133334444', '101', 10, ''),
                ('2024-05-02 00:00:00', '02155550000', '103', 30, '4'),
                ('2024-04-30 12:00:00', '02155550001', '103', 30, '4');
        )SQL"));
    }

    void init()
    {
        // Every test starts with the working connection, because failedQuerySaysSo replaces
        // ConnStr[0].
        ConnStr[0] = TestDb::appConnectionString();
        Clock::setFixed(Now);
    }

    void cleanup() { Clock::reset(); }

    void todayFromTheFrameCommand()
    {
        SurveyPage page;
        QAction frameCommand;
        // The page gets its command from outside; triggering it must both ask to be shown and load
        // today's report.
        page.useFrameAction(&frameCommand);
        QSignalSpy shown(&page, &SurveyPage::showRequested);
        ModalScript messages;
        frameCommand.trigger();
        QVERIFY(messages.messageTexts().isEmpty());
        QCOMPARE(shown.size(), 1);
        QCOMPARE(page.EditStartDate3()->text(), QStringLiteral("1403/02/12"));
        QCOMPARE(page.EditEndDate3()->text(), QStringLiteral("1403/02/12"));

        QTableWidget *grid = page.AdvGridReportSurvey();
        QCOMPARE(headers(grid), (QStringList{QString(), QStringLiteral("تاریخ"), QStringLiteral("ساعت"),
                                             QStringLiteral("شماره تماس گیرنده"), QStringLiteral("شماره مقصد"),
                                             QStringLiteral("مدت مکالمه"), QStringLiteral("نتیجه نظرسنجی")}));
        // Three rows: the answered ones from 00:00:00 up to 23:59:59.5. The row with no answer and
        // the rows on the neighbouring days are left out.
        QCOMPARE(grid->rowCount(), 3); // the whole day, from its first to its last moment
        // billsec 65 is shown as 00:01:05, and answer code 1 as its text from
        // asterisk_survey_answer.
        QCOMPARE(row(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("1403/02/12"), QStringLiteral("00:00:00"),
                                            QStringLiteral("02188776655"), QStringLiteral("101"),
                                            QStringLiteral("00:01:05"), QStringLiteral("عالی")}));
        // The third row is the 23:59:59.5 record, so the day's end bound covers the fraction
        // inside its last second.
        QCOMPARE(row(grid, 2).first(), QStringLiteral("3"));
        QCOMPARE(row(grid, 2).last(), QStringLiteral("عالی"));
        QCOMPARE(grid->item(1, 3)->textAlignment(), int(Qt::AlignCenter));

        QCOMPARE(page.SurveyReportChart()->chart()->title(), QStringLiteral("نمودار نظرسنجی"));
        QCOMPARE(page.pie()->name(), QStringLiteral("خط"));
        // Two answers with code 1 and one with code 2; the row with no answer adds no slice.
        QCOMPARE(slices(page.pie()), (QStringList{QStringLiteral("عالی=2"), QStringLiteral("خوب=1")}));
    }

    void rangeAndEmptyResult()
    {
        SurveyPage page;
        // 1403/02/11 to 1403/02/13 is 2024-04-30 to 2024-05-02, so the two code-4 rows on the edge
        // days are included.
        page.EditStartDate3()->setText(QStringLiteral("1403/02/11"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/13"));
        page.LoadSurveyReportAction->trigger();
        QCOMPARE(page.AdvGridReportSurvey()->rowCount(), 5);
        QCOMPARE(slices(page.pie()), (QStringList{QStringLiteral("عالی=2"), QStringLiteral("خوب=1"),
                                                  QStringLiteral("ضعیف=2")}));

        // A day without answers: one empty row, headers cleared, column count kept, no slices.
        const int columns = page.AdvGridReportSurvey()->columnCount();
        // 1403/02/20 has no seeded rows.
        page.EditStartDate3()->setText(QStringLiteral("1403/02/20"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/20"));
        page.LoadSurveyReportAction->trigger();
        QTableWidget *grid = page.AdvGridReportSurvey();
        QCOMPARE(grid->rowCount(), 1);
        QCOMPARE(grid->columnCount(), columns);
        QCOMPARE(row(grid, 0).join(QString()), QString());
        QCOMPARE(headers(grid).join(QString()), QString());
        QVERIFY(page.pie()->slices().isEmpty());
    }

    // The pie's labels stand beside the ends of their arms, clear of the pie,
    // of each other, of the legend and the title, and no arm runs through a
    // word; Qt Charts' own labels, whose arms end under the word, stay hidden.
    void pieLabelsBesideTheirArms()
    {
        SurveyPage page;
        // The chart lays itself out only once the page is shown at a real size; processEvents
        // below lets it finish.
        page.resize(1100, 620); // as the main window gives it at 1280 × 800
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.EditStartDate3()->setText(QStringLiteral("1403/02/11"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/13"));
        page.LoadSurveyReportAction->trigger();
        QCoreApplication::processEvents();
        QChartView *view = page.SurveyReportChart();
        QChart *chart = view->chart();
        // The rendered view, which the pixel check compares against slice colours.
        const QImage shown = view->grab().toImage();
        if (const QString shots = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR"); !shots.isEmpty())
            QVERIFY(shown.save(shots + QStringLiteral("/SurveyPie.png")));
        // Each slice's own label must be hidden; the labels checked below come from pieLabels.
        for (QPieSlice *slice : page.pie()->slices())
            QVERIFY(!slice->isLabelVisible());

        // Every visible, non-empty text item in the scene, in chart coordinates, so it can be
        // compared with the label boxes.
        QVector<QPair<QString, QRectF>> captions;
        for (QGraphicsItem *item : chart->scene()->items())
            if (auto *t = dynamic_cast<QGraphicsTextItem *>(item); t && t->isVisible() && !t->toPlainText().isEmpty())
                captions.append({t->toPlainText(), chart->mapRectFromScene(t->sceneBoundingRect())});
        QVERIFY(captions.size() >= 4); // the title and the legend's three answers

        const QVector<PieLabel> labels = pieLabels(chart);
        QStringList texts;
        for (const PieLabel &l : labels)
            texts << l.text;
        texts.sort();
        QStringList answers{QStringLiteral("عالی"), QStringLiteral("خوب"), QStringLiteral("ضعیف")};
        answers.sort();
        QCOMPARE(texts, answers);
        for (const PieLabel &l : labels) {
            const QString name = l.text;
            QVERIFY2(chart->rect().contains(l.box), qPrintable(name));
            // Beside its arm's end, level with it.
            const QPointF end = l.arm.last();
            // One of the two terms is negative, depending on which side of the arm the word sits,
            // so the maximum is the gap to the near edge.
            const double gap = std::max(l.box.left() - end.x(), end.x() - l.box.right());
            QVERIFY2(gap >= 1 && gap <= 8, qPrintable(QStringLiteral("%1: %2 from its arm").arg(name).arg(gap)));
            // The arm ends level with the middle of the word, within one unit.
            QVERIFY2(std::abs(end.y() - l.box.center().y()) < 1, qPrintable(name));
            for (const auto &[text, box] : captions)
                QVERIFY2(!l.box.intersects(box), qPrintable(name + QStringLiteral(" over ") + text));
            // No slice's colour inside the word's box: it stands off the pie.
            const QRect pixels = view->mapFromScene(chart->mapRectToScene(l.box)).boundingRect();
            for (QPieSlice *slice : page.pie()->slices())
                for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                    for (int x = pixels.left(); x <= pixels.right(); ++x)
                        QVERIFY2(shown.pixelColor(x, y) != slice->brush().color(), qPrintable(name + QStringLiteral(" on the pie")));
            // No arm passes through a word: each walked in half-pixel steps.
            for (const PieLabel &other : labels) {
                // Two different labels must not overlap.
                QVERIFY(other.text == l.text || !l.box.intersects(other.box));
                for (qsizetype i = 1; i < other.arm.size(); ++i) {
                    const QPointF a = other.arm[i - 1], b = other.arm[i];
                    // Points about half a unit apart, both ends included; a 10-unit segment gives
                    // steps = 21 and so 22 points.
                    const int steps = int(QLineF(a, b).length() * 2) + 1;
                    for (int k = 0; k <= steps; ++k)
                        QVERIFY2(!l.box.contains(a + (b - a) * k / steps),
                                 qPrintable(QStringLiteral("the arm of %1 runs through %2").arg(other.text, name)));
                }
            }
        }
    }

    // The login of the README's set-up: it may only insert, and finds the
    // table through its search path.
    void recordWrittenAsAsteriskWritesIt()
    {
        // The DO block ignores duplicate_object, so the role is created only once when the test is
        // rerun. The role gets only connect, schema usage, insert on the table and use of its id
        // sequence.
        TestDb::exec(QStringLiteral(R"SQL(
            DO $$ BEGIN CREATE ROLE asterisk_cdr_test NOLOGIN; EXCEPTION WHEN duplicate_object THEN NULL; END $$;
            GRANT CONNECT ON DATABASE "%1" TO asterisk_cdr_test;
            GRANT USAGE ON SCHEMA tirvanta TO asterisk_cdr_test;
            GRANT INSERT ON tirvanta.asterisk_cdr TO asterisk_cdr_test;
            GRANT USAGE ON SEQUENCE tirvanta.asterisk_cdr_acctid_seq TO asterisk_cdr_test;
        )SQL").arg(TestDb::name()));
        // Put in front of each statement, so both the catalogue query and the INSERT run as that
        // role and with that search path.
        const QString login = QStringLiteral("SET ROLE asterisk_cdr_test; SET search_path = tirvanta; ");
        // Lists the table's live columns in the role's current schema, in column order, each with
        // its type, NOT NULL flag and default expression.
        const QStringList columns = TestDb::rows(login + QStringLiteral(R"SQL(
            SELECT a.attname, t.typname, a.attnotnull, pg_catalog.pg_get_expr(d.adbin, d.adrelid)
            FROM pg_catalog.pg_class c
            JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace AND c.relname = 'asterisk_cdr'
                                           AND n.nspname = current_schema()
            JOIN pg_catalog.pg_attribute a ON NOT a.attisdropped AND a.attnum > 0 AND a.attrelid = c.oid
            JOIN pg_catalog.pg_type t ON t.oid = a.atttypid
            LEFT JOIN pg_catalog.pg_attrdef d ON a.atthasdef AND d.adrelid = a.attrelid AND d.adnum = a.attnum
            ORDER BY a.attnum
        )SQL"));
        QVERIFY(!columns.isEmpty());
        // accountcode is present but empty; clid holds double quotes inside a quoted value.
        const QHash<QString, QString> record{
            {QStringLiteral("calldate"), QStringLiteral("2024-05-03 10:15:00")},
            {QStringLiteral("clid"), QStringLiteral("\"Ali\" <09121112233>")},
            {QStringLiteral("src"), QStringLiteral("09121112233")},
            {QStringLiteral("dst"), QStringLiteral("105")},
            {QStringLiteral("dcontext"), QStringLiteral("from-trunk")},
            {QStringLiteral("channel"), QStringLiteral("SIP/trunk1-00000001")},
            {QStringLiteral("dstchannel"), QStringLiteral("SIP/105-00000002")},
            {QStringLiteral("lastapp"), QStringLiteral("Dial")},
            {QStringLiteral("lastdata"), QStringLiteral("SIP/105,30")},
            {QStringLiteral("duration"), QStringLiteral("75")},
            {QStringLiteral("billsec"), QStringLiteral("70")},
            {QStringLiteral("disposition"), QStringLiteral("ANSWERED")},
            {QStringLiteral("amaflags"), QStringLiteral("3")},
            {QStringLiteral("accountcode"), QString()},
            {QStringLiteral("uniqueid"), QStringLiteral("1714731300.1")},
            {QStringLiteral("userfield"), QStringLiteral("2")},
            {QStringLiteral("recordingfile"), QStringLiteral("in-105-09121112233-20240503-101500.wav")}};
        // The row must go in with no more than the insert rights granted above.
        TestDb::exec(login + cdrModuleInsert(columns, record));

        SurveyPage page;
        // 1403/02/14 is 2024-05-03, the day of the record written above.
        page.EditStartDate3()->setText(QStringLiteral("1403/02/14"));
        page.EditEndDate3()->setText(QStringLiteral("1403/02/14"));
        page.LoadSurveyReportAction->trigger();
        QTableWidget *grid = page.AdvGridReportSurvey();
        QCOMPARE(grid->rowCount(), 1);
        // billsec 70 is shown as 00:01:10, and userfield 2 as its answer text.
        QCOMPARE(row(grid, 0), (QStringList{QStringLiteral("1"), QStringLiteral("1403/02/14"), QStringLiteral("10:15:00"),
                                            QStringLiteral("09121112233"), QStringLiteral("105"),
                                            QStringLiteral("00:01:10"), QStringLiteral("خوب")}));
        QCOMPARE(slices(page.pie()), QStringList{QStringLiteral("خوب=1")});
    }

    void failedQuerySaysSo()
    {
        SurveyPage page;
        // A successful load first gives the pie slices, which the failure must then clear.
        page.LoadSurveyReport(Now, Now);
        QVERIFY(!page.pie()->slices().isEmpty());
        ConnStr[0] = closedServer();
        ModalScript messages;
        // Returns false, shows exactly one message, and leaves one row with blank headers and no
        // slices.
        QVERIFY(!page.LoadSurveyReport(Now, Now));
        QCOMPARE(messages.messageTexts(),
                 QStringList{QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ گزارش نظرسنجی تهیه نشد.")});
        QCOMPARE(page.AdvGridReportSurvey()->rowCount(), 1);
        QCOMPARE(headers(page.AdvGridReportSurvey()).join(QString()), QString());
        QVERIFY(page.pie()->slices().isEmpty());
    }
};

TIRVANTA_TEST_MAIN(TstSurveyPage)
#include "tst_surveypage.moc"
