// The message box, the input box and the date picker, driven with the
// keyboard under the offscreen platform; entry filters for typed and pasted
// text; the theme module.
#include "TestMain.h"
#include "Widgets.h"
#include "AppCursor.h"
#include "Clock.h"
#include "DateChoose.h"
#include "EntryDlgBox.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "Msgdlg.h"
#include "UnitDueDate.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTextLayout>
#include <QTimer>

#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace {

// Runs `drive` inside the next modal window's event loop; a window that
// `drive` left open is closed, so a failing test cannot hang.
void onModal(std::function<void()> drive)
{
    // A zero timer fires once the modal window's own event loop runs. If no modal window is
    // active, as when the call throws before showing, nothing is done.
    QTimer::singleShot(0, qApp, [drive] {
        QWidget *window = QApplication::activeModalWidget();
        if (!window)
            return;
        drive();
        if (window->isVisible()) {
            // Records the failure and closes the window, so the blocking call returns and the test
            // ends.
            QTest::qFail("the window stayed open", __FILE__, __LINE__);
            window->close();
        }
    });
}

void key(QWidget *target, Qt::Key k)
{
    QTest::keyClick(target, k);
}

QString screenshotDir()
{
    // Screenshots go to the directory in the environment variable or a folder under the temporary
    // path. The folder is created on each call.
    const QString dir = qEnvironmentVariable("TIRVANTA_SCREENSHOT_DIR", QDir::tempPath() + QStringLiteral("/tirvanta-screens"));
    QDir().mkpath(dir);
    return dir;
}

// Counts the numbered cells; the cells before day 1 and after the last day are empty.
int dayCells(const QTableWidget *grid)
{
    int n = 0;
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c = 0; c < grid->columnCount(); ++c)
            n += grid->item(r, c)->text().isEmpty() ? 0 : 1;
    return n;
}

} // namespace

class TstCommonDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The dialogs need the image module for their icons and theme.
        ImageModule = new TImageModule;
    }

    void cleanup()
    {
        // pickerAnswers fixes the clock; resetting it here keeps the fixed date out of later
        // tests.
        Clock::reset();
    }

    void messageBoxKeys_data()
    {
        // Rows give a button set, an icon number, how the box is closed and the DlgResult
        // expected. Set 2 behaves like set 0, and icon 9 shows no picture.
        QTest::addColumn<int>("buttons");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("action"); // a key, or 0 for the close box
        QTest::addColumn<int>("answer");
        QTest::newRow("question, Enter") << 0 << 4 << int(Qt::Key_Return) << 1;
        QTest::newRow("question, Space") << 0 << 4 << int(Qt::Key_Space) << 1;
        QTest::newRow("question, Esc") << 0 << 4 << int(Qt::Key_Escape) << 0;
        QTest::newRow("question, close box") << 0 << 4 << 0 << 0;
        QTest::newRow("notice, Esc") << 1 << 2 << int(Qt::Key_Escape) << 0;
        QTest::newRow("notice, Enter") << 1 << 3 << int(Qt::Key_Enter) << 1;
        QTest::newRow("set 2 is set 0") << 2 << 1 << int(Qt::Key_Space) << 1;
        QTest::newRow("no icon") << 1 << 9 << int(Qt::Key_Return) << 1;
    }

    void messageBoxKeys()
    {
        QFETCH(int, buttons);
        QFETCH(int, icon);
        QFETCH(int, action);
        QFETCH(int, answer);
        DlgResult = -1;
        // The cursor is made busy before the box shows; the box must show the normal cursor, as
        // busyWhileShown checks.
        BusyCursor();
        QStringList shownIcons;
        // Start values that the checks would reject, so a drive that never ran fails the test.
        bool cancelShown = true, busyWhileShown = true, okFocused = false;
        int okLeft = -1;
        onModal([&] {
            for (QLabel *image : {DialogFrm->ErrorImage(), DialogFrm->InfoImage(), DialogFrm->StopImage(), DialogFrm->QuestImage()})
                if (image->isVisible())
                    shownIcons << image->objectName();
            cancelShown = DialogFrm->CancelBtn()->isVisible();
            okLeft = DialogFrm->OKBtn()->x();
            okFocused = DialogFrm->focusWidget() == DialogFrm->OKBtn();
            busyWhileShown = AppCursor::isBusy();
            if (action)
                key(DialogFrm->OKBtn(), Qt::Key(action));
            else
                DialogFrm->close();
        });
        ShowMsg(QStringLiteral("مورد انتخاب شده حذف گردد؟"), buttons, icon);
        QCOMPARE(DlgResult, answer);
        QVERIFY(!DialogFrm->isVisible());
        const char *names[] = {"ErrorImage", "InfoImage", "StopImage", "QuestImage"};
        // Icons 1 to 4 map in order to the error, information, stop and question pictures; any
        // other number shows none.
        QCOMPARE(shownIcons, icon >= 1 && icon <= 4 ? QStringList(QLatin1String(names[icon - 1])) : QStringList());
        QCOMPARE(cancelShown, buttons != 1);
        // OK sits at x 129 when it is alone and at 197 next to Cancel.
        QCOMPARE(okLeft, buttons == 1 ? 129 : 197);
        QVERIFY(okFocused);
        QVERIFY(!busyWhileShown);
    }

    // A long text is shown whole: the box grows with it up to the screen's
    // height and scrolls beyond that; a short one keeps the design size.
    void messageBoxFitsItsText_data()
    {
        QTest::addColumn<int>("sentences");
        QTest::addColumn<bool>("grows");
        QTest::addColumn<bool>("scrolls");
        QTest::newRow("short") << 1 << false << false;
        QTest::newRow("a paragraph") << 12 << true << false;
        QTest::newRow("more than a screen") << 400 << true << true;
    }
    void messageBoxFitsItsText()
    {
        QFETCH(int, sentences);
        QFETCH(bool, grows);
        QFETCH(bool, scrolls);
        // Each repeat adds two sentences. 12 repeats make a paragraph, and 400 repeats are taller
        // than the screen.
        const QString sentence = QStringLiteral("ارتباط با سرور مختل گردید. تجهیزات ارتباطی خود را چک نمایید. ");
        QSize boxSize;
        QRect text, area, ok;
        bool scrollBar = false;
        onModal([&] {
            boxSize = DialogFrm->size();
            auto *memoArea = DialogFrm->findChild<QScrollArea *>(QStringLiteral("MemoArea"));
            area = memoArea->geometry();
            scrollBar = memoArea->verticalScrollBar()->isVisible();
            text = QRect(DialogFrm->MemoDlg()->mapTo(DialogFrm, QPoint()), DialogFrm->MemoDlg()->size());
            ok = DialogFrm->OKBtn()->geometry();
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR") && sentences == 12)
                DialogFrm->grab().save(screenshotDir() + QStringLiteral("/MsgdlgLong.png"));
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        ShowMsg(sentence.repeated(sentences).trimmed(), 1, 1);
        // The screen's height is read after the box closed, from the same box.
        const int screenHeight = DialogFrm->screen()->availableGeometry().height();
        QCOMPARE(boxSize.width(), 332);
        QCOMPARE(boxSize.height() > 118, grows);
        QVERIFY(boxSize.height() <= screenHeight);
        QCOMPARE(scrollBar, scrolls);
        // The whole text has room unless it scrolls, and the buttons stay below it.
        if (!scrolls)
            QVERIFY2(area.height() >= DialogFrm->MemoDlg()->heightForWidth(DialogFrm->MemoDlg()->width()),
                     qPrintable(QStringLiteral("%1 < %2").arg(area.height()).arg(text.height())));
        // The buttons stay below the text area and inside the box, whatever its height.
        QVERIFY(ok.top() >= area.bottom());
        QVERIFY(ok.bottom() < boxSize.height());

        // The next short message is back to the design size.
        onModal([&] {
            boxSize = DialogFrm->size();
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        ShowMsg(sentence, 1, 1);
        // A short message after a long one returns to the design size of 332×118.
        QCOMPARE(boxSize, QSize(332, 118));
    }

    // A message that carries a typed name shows it as typed: markup in it is
    // text, drawn in the box's own type and colour.
    void messageShowsMarkupAsText()
    {
        const QString text = QStringLiteral("گروهی با نام «<h1><font color=red>X</font></h1>» وجود دارد.");
        QImage shown;
        QString label;
        onModal([&] {
            label = DialogFrm->MemoDlg()->text();
            shown = DialogFrm->MemoDlg()->grab().toImage();
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                DialogFrm->grab().save(screenshotDir() + QStringLiteral("/MsgdlgMarkup.png"));
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        ShowMsg(text, 1, 1);
        QCOMPARE(label, text);
        // The red in the markup is not drawn.
        QCOMPARE(redPixels(shown), 0);
        // The tag itself is drawn as text, so the label is at least as wide as the tag.
        QVERIFY(DialogFrm->MemoDlg()->sizeHint().width() >= DialogFrm->MemoDlg()->fontMetrics().horizontalAdvance(QStringLiteral("<font color=red>")));
    }

    // A path on a line of its own reads left to right in the right-to-left
    // box, the date of a Persian file name in its own order; it can be
    // selected, and copies as the path itself.
    void messagePathKeepsItsOrder_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("leftToRight"); // pieces, as they must stand from the left
        QTest::addColumn<QStringList>("rightToLeft"); // Persian words, as they must stand from the right
        // A path with only Latin pieces, so there are no Persian words to order.
        QTest::newRow("backup folder") << QStringLiteral("/a/b/backup") << QStringList{"/a", "/b", "/backup"}
                                       << QStringList{};
        // A file name with Persian words and a date. The pieces must stay in the path's own order
        // while the words read right to left.
        QTest::newRow("export file")
            << QStringLiteral("/home/sara/Documents/VelmoraTirvanta/گزارشات آماری 1403-02-25 10-20-30.xlsx")
            << QStringList{"/home", "/Documents", "/VelmoraTirvanta/", "1403", "-02", "-25", "10", "-20", "-30", ".xlsx"}
            << QStringList{"گزارشات", "آماری"};
    }
    void messagePathKeepsItsOrder()
    {
        QFETCH(QString, path);
        QFETCH(QStringList, leftToRight);
        QFETCH(QStringList, rightToLeft);
        const QString sentence = QStringLiteral("فایل اکسل در این مسیر ذخیره شد:");
        QString shown, copied;
        bool selectable = false;
        QFont font;
        onModal([&] {
            QLabel *memo = DialogFrm->MemoDlg();
            shown = memo->text();
            font = memo->font();
            selectable = memo->textInteractionFlags() & Qt::TextSelectableByMouse;
            if (!qEnvironmentVariableIsEmpty("TIRVANTA_SCREENSHOT_DIR"))
                DialogFrm->grab().save(screenshotDir() + QStringLiteral("/MsgdlgPath-%1.png").arg(QTest::currentDataTag()));
            // Cleared so that the copied text can only come from this copy.
            QGuiApplication::clipboard()->clear();
            // Selects the whole text, so the copy should be the message exactly as passed.
            memo->setSelection(0, int(shown.size()));
            memo->setFocus();
            QTest::keySequence(memo, QKeySequence::Copy);
            copied = QGuiApplication::clipboard()->text();
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        // Icon 2 shows the information picture.
        ShowMsg(sentence + u'\n' + path, 1, 2);
        QVERIFY(selectable);
        QCOMPARE(copied, sentence + u'\n' + path);
        const QStringList lines = shown.split(u'\n');
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], sentence);

        // The path's line laid out as the box lays it out (right to left).
        const QString line = lines[1];
        // The path's line is laid out again right to left on a 5000-pixel line, so nothing wraps
        // and glyph positions match one line.
        QTextLayout layout(line, font);
        QTextOption option;
        option.setTextDirection(Qt::RightToLeft);
        layout.setTextOption(option);
        layout.beginLayout();
        layout.createLine().setLineWidth(5000);
        layout.endLayout();
        // Where a piece's glyphs begin and end on the line.
        const auto extent = [&](const QString &piece) {
            const qsizetype at = line.indexOf(piece);
            if (at < 0)
                qFatal("no %s in the line", qPrintable(piece));
            QRectF box;
            for (const QGlyphRun &run : layout.glyphRuns(int(at), int(piece.size())))
                box |= run.boundingRect();
            return box;
        };
        // Each piece must end within half a pixel of where the next one starts, so the pieces read
        // left to right.
        for (qsizetype i = 1; i < leftToRight.size(); ++i)
            QVERIFY2(extent(leftToRight[i - 1]).right() <= extent(leftToRight[i]).left() + 0.5,
                     qPrintable(leftToRight[i - 1] + QStringLiteral(" is not left of ") + leftToRight[i]));
        // Each Persian word must lie to the right of the next one.
        for (qsizetype i = 1; i < rightToLeft.size(); ++i)
            QVERIFY2(extent(rightToLeft[i - 1]).left() + 0.5 >= extent(rightToLeft[i]).right(),
                     qPrintable(rightToLeft[i - 1] + QStringLiteral(" is not right of ") + rightToLeft[i]));
        if (!rightToLeft.isEmpty()) // the name stands between its folder and its date
            QVERIFY(extent(leftToRight[2]).right() <= extent(rightToLeft.last()).left() + 0.5
                    && extent(rightToLeft.first()).right() <= extent(leftToRight[3]).left() + 0.5);
    }

    // Selecting a path with the mouse hands the primary selection (what a
    // middle click pastes) the same clean text as a copy. Only a real X
    // server has that selection: under another platform the test runs itself
    // again on a virtual one.
    void mouseSelectionIsClean()
    {
        // On any other platform the test runs its own binary again under a virtual X server with
        // only this function named. It passes only if the child exits with 0 and prints its PASS
        // line.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("xvfb-run"),
                        {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 1280x800x24"),
                         QCoreApplication::applicationFilePath(), QStringLiteral("mouseSelectionIsClean")});
            QVERIFY2(child.waitForStarted(), "xvfb-run is needed (scripts/setup installs it)");
            // Allows up to 300 s for the child run to finish.
            QVERIFY(child.waitForFinished(300000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : TstCommonDialogs::mouseSelectionIsClean"), output.constData());
            return;
        }
        QClipboard *clipboard = QGuiApplication::clipboard();
        // xcb provides the primary selection, which the rest of the test depends on.
        QVERIFY(clipboard->supportsSelection());
        const QString sentence = QStringLiteral("فایل اکسل در این مسیر ذخیره شد:");
        const QString path = QStringLiteral("/home/sara/Documents/VelmoraTirvanta/گزارشات آماری 1403-02-25.xlsx");
        QString selected, copied;
        onModal([&] {
            QLabel *memo = DialogFrm->MemoDlg();
            QVERIFY(QTest::qWaitForWindowExposed(DialogFrm));
            // Cleared first so that the selection read below can only come from the drag.
            clipboard->clear(QClipboard::Selection);
            // From before the first letter (right to left: top right) to past
            // the last (bottom left).
            const QRect text = memo->contentsRect();
            // The drag starts at the top right, before the first right-to-left letter, and passes
            // the centre to end at the bottom left, past the last letter.
            QTest::mousePress(memo, Qt::LeftButton, {}, QPoint(text.right() - 1, text.top() + 2));
            QTest::mouseMove(memo, text.center());
            QTest::mouseMove(memo, QPoint(text.left() + 1, text.bottom() - 2));
            QTest::mouseRelease(memo, Qt::LeftButton, {}, QPoint(text.left() + 1, text.bottom() - 2));
            // Taking the selection is asynchronous under X, so this waits until it has text.
            QTRY_VERIFY(memo->hasSelectedText() && !clipboard->text(QClipboard::Selection).isEmpty());
            selected = clipboard->text(QClipboard::Selection);
            QTest::keySequence(memo, QKeySequence::Copy);
            copied = clipboard->text();
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        ShowMsg(sentence + u'\n' + path, 1, 2);
        QCOMPARE(copied, sentence + u'\n' + path);
        // The text the mouse selected equals the copy, so neither carries anything but the
        // message.
        QCOMPARE(selected, copied);
    }

    void inputBox_data()
    {
        // Entry type numbers as the rows use them: 0 free, 1 number list, 2 no digits, 3 date
        // mask, 4 decimal.
        QTest::addColumn<int>("entryType");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("finish"); // a key, or 0 for closing the window
        QTest::addColumn<QString>("answer");
        QTest::addColumn<int>("dlgResult");
        QTest::newRow("untouched, Enter") << 0 << "پیش فرض" << "" << int(Qt::Key_Return) << "پیش فرض" << 1;
        // Esc and the close box answer an empty string and 0, even when a default was preset.
        QTest::newRow("Esc drops the default") << 0 << "پیش فرض" << "" << int(Qt::Key_Escape) << "" << 0;
        QTest::newRow("closed") << 0 << "abc" << "d" << 0 << "" << 0;
        QTest::newRow("no digits") << 2 << "" << "a1b2" << int(Qt::Key_Enter) << "ab" << 1;
        QTest::newRow("number list") << 1 << "" << "1a,2-x" << int(Qt::Key_Return) << "1,2-" << 1;
        // The comma is refused, so "3,5.1" gives "35.1".
        QTest::newRow("decimal") << 4 << "" << "3,5.1" << int(Qt::Key_Return) << "35.1" << 1;
        // The mask inserts the slashes: "14030512" gives "1403/05/12".
        QTest::newRow("date mask") << 3 << "" << "14030512" << int(Qt::Key_Return) << "1403/05/12" << 1;
        // The backspace removes the 0 and leaves the slash the mask added.
        QTest::newRow("date mask backspace") << 3 << "1403/0" << "\b" << int(Qt::Key_Return) << "1403/" << 1;
    }

    // Enter and Esc belong to the window: they never reach the edit.
    void inputBox()
    {
        QFETCH(int, entryType);
        QFETCH(QString, preset);
        QFETCH(QString, typed);
        QFETCH(int, finish);
        QFETCH(QString, answer);
        QFETCH(int, dlgResult);
        DlgResult = -1;
        QString textAtFinish;
        int resultWhileShown = -1;
        onModal([&] {
            // Showing the box resets DlgResult to 0, whatever it was before.
            resultWhileShown = DlgResult;
            // '\b' in the data stands for a Backspace press; any other character is sent as its
            // key.
            for (QChar c : typed) {
                if (c == QLatin1Char('\b'))
                    QTest::keyClick(EntryDlgBoxFrm->EditBox(), Qt::Key_Backspace);
                else
                    QTest::keyClick(EntryDlgBoxFrm->EditBox(), c.toLatin1());
            }
            // Read before the finishing key, so it can be compared with the edit after the box has
            // closed.
            textAtFinish = EntryDlgBoxFrm->EditBox()->text();
            if (finish)
                QTest::keyClick(EntryDlgBoxFrm->EditBox(), Qt::Key(finish));
            else
                EntryDlgBoxFrm->close();
        });
        const QString result = InputBox(QStringLiteral("نام:"), preset, entryType);
        QCOMPARE(resultWhileShown, 0);
        QCOMPARE(result, answer);
        QCOMPARE(DlgResult, dlgResult);
        // Equal texts show the finishing key was handled by the box and not typed into the edit.
        QCOMPARE(EntryDlgBoxFrm->EditBox()->text(), textAtFinish); // the finishing key did not reach it
        QCOMPARE(EntryDlgBoxFrm->LbTitle()->text(), QStringLiteral("نام:"));
    }

    void inputTextRefusesDigits()
    {
        onModal([] {
            QTest::keyClicks(EntryDlgBoxFrm->EditBox(), "x9");
            QTest::keyClick(EntryDlgBoxFrm->EditBox(), Qt::Key_Return);
        });
        // InputText sets up a box that refuses digits: "y" plus "x9" gives "yx".
        QCOMPARE(InputText(QStringLiteral("عنوان"), QStringLiteral("y")), QStringLiteral("yx"));
        QCOMPARE(EntryDlgBoxFrm->EntryType, 2);
    }

    // What a paste (or any insertion that is not a typed key) leaves: what
    // typing the same characters would have let in.
    void pastedText_data()
    {
        QTest::addColumn<int>("entryType");
        QTest::addColumn<QString>("before");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("after");
        // Rows give the filter, the text and cursor before, the pasted text and the result, which
        // must match typing the same characters.
        QTest::newRow("number list") << 1 << "" << 0 << "12a,3-b\t" << "12,3-";
        // With the cursor after the 1 of "19", "x5" is inserted as "5", giving "159".
        QTest::newRow("number list, in the middle") << 1 << "19" << 1 << "x5" << "159";
        QTest::newRow("no digits") << 2 << "" << 0 << "ab12c" << "abc";
        // Only ASCII digits are refused: the Persian digit stays, and the 2 is dropped.
        QTest::newRow("no digits, Persian") << 2 << "" << 0 << "نام۱ 2" << "نام۱ ";
        QTest::newRow("decimal") << 4 << "" << 0 << "1,234.5" << "1234.5";
        QTest::newRow("free") << 0 << "" << 0 << "a1/\u060C" << "a1/\u060C";
        QTest::newRow("date, whole") << 3 << "" << 0 << "1403/05/12" << "1403/05/12";
        QTest::newRow("date, digits only") << 3 << "" << 0 << "14030512" << "1403/05/12";
        QTest::newRow("date, junk") << 3 << "1403" << 4 << "abc" << "1403";
        // The date stops at its full length of 10 characters.
        QTest::newRow("date, too long") << 3 << "" << 0 << "1403/05/129999" << "1403/05/12";
        // Each character goes in as if typed. 2 and 5 are refused as the first month digit, then 0
        // and 1 make month 01.
        QTest::newRow("date, bad month") << 3 << "" << 0 << "1403/25/01" << "1403/01";
    }

    void pastedText()
    {
        QFETCH(int, entryType);
        QFETCH(QString, before);
        QFETCH(int, cursor);
        QFETCH(QString, pasted);
        QFETCH(QString, after);
        QLineEdit edit;
        edit.setText(before);
        // The filter is set after the preset text, so the preset goes in unfiltered.
        SetEditFilter(&edit, entryType);
        edit.setCursorPosition(cursor);
        QGuiApplication::clipboard()->setText(pasted);
        // paste and insert both go through the same filter, so both must give the same result.
        edit.paste();
        QCOMPARE(edit.text(), after);
        // A drop or an input method inserts the same way.
        edit.setText(before);
        edit.setCursorPosition(cursor);
        edit.insert(pasted);
        QCOMPARE(edit.text(), after);
    }

    // A refused key leaves a selection alone.
    void refusedKeyKeepsSelection()
    {
        QLineEdit edit;
        edit.setText(QStringLiteral("123"));
        SetEditFilter(&edit, etNumberList);
        edit.selectAll();
        // The letter is refused, so the text stays and so does the selection.
        QTest::keyClick(&edit, Qt::Key_A);
        QCOMPARE(edit.text(), QStringLiteral("123"));
        QVERIFY(edit.hasSelectedText());
    }

    // Esfand 1403 begins on a Wednesday (19 February 2025) and has 30 days.
    void pickerMonthGrid()
    {
        // Start values that would fail the checks if the drive never ran.
        int firstCellRow = -1, firstCellCol = -1, days = 0, selRow = -1, selCol = -1, year = 0, month = -1;
        QString selected, tip;
        bool fridayTinted = true, othersWhite = true, rightToLeft = false;
        onModal([&] {
            QTableWidget *grid = DateChooseFrm->AdvGridDay();
            // Scans the 6×7 cells in row order for the first day.
            for (int p = 0; p < 42 && firstCellRow < 0; ++p)
                if (grid->item(p / 7, p % 7)->text() == QLatin1String("01")) {
                    firstCellRow = p / 7;
                    firstCellCol = p % 7;
                }
            days = dayCells(grid);
            selRow = grid->currentRow();
            selCol = grid->currentColumn();
            selected = grid->currentItem()->text();
            // Cell (0,4) holds day 1, and its tooltip gives that day's full date.
            tip = grid->item(0, 4)->toolTip();
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 7; ++c) {
                    const QColor bg = grid->item(r, c)->background().color();
                    // Column 6 is Friday, so it is tinted, while every other column stays white.
                    if (c == 6)
                        fridayTinted = fridayTinted && bg == QColor(242, 134, 134);
                    else
                        othersWhite = othersWhite && bg == QColor(Qt::white);
                }
            year = DateChooseFrm->spYear()->value();
            month = DateChooseFrm->cbMonth()->currentIndex();
            // Saturday (column 0) stands at the right.
            rightToLeft = grid->visualItemRect(grid->item(0, 0)).x() > grid->visualItemRect(grid->item(0, 6)).x();
            DateChooseFrm->grab().save(screenshotDir() + QStringLiteral("/DateChoose.png"));
            key(grid, Qt::Key_Return);
        });
        // Enter answers the preset date unchanged.
        QCOMPARE(ChooseDate(QStringLiteral("1403/12/15")), QStringLiteral("1403/12/15"));
        QCOMPARE(firstCellRow, 0);
        // Saturday is column 0, so Wednesday is column 4. Day 15 is 14 cells further on: 4 + 14 =
        // 18, which is row 2, column 4.
        QCOMPARE(firstCellCol, 4);
        QCOMPARE(days, 30);
        QCOMPARE(selected, QStringLiteral("15"));
        QCOMPARE(selRow, 2);
        QCOMPARE(selCol, 4);
        QCOMPARE(tip, QStringLiteral("1403/12/01"));
        QVERIFY(fridayTinted);
        QVERIFY(othersWhite);
        QCOMPARE(year, 1403);
        // The month index counts from 0, so 11 is the twelfth month.
        QCOMPARE(month, 11);
        QCOMPARE(DateChooseFrm->StrDay, QStringLiteral("15"));
        QVERIFY(rightToLeft);
    }

    void pickerAnswers_data()
    {
        QTest::addColumn<QString>("preset");
        QTest::addColumn<int>("action"); // a key, or 0 for the close box
        QTest::addColumn<QString>("answer");
        QTest::newRow("Esc keeps the default") << "1403/05/10" << int(Qt::Key_Escape) << "1403/05/10";
        QTest::newRow("Esc on empty") << "" << int(Qt::Key_Escape) << "";
        QTest::newRow("close box keeps the default") << "1403/05/10" << 0 << "1403/05/10";
        // Enter on an empty preset answers today, taken from the fixed clock.
        QTest::newRow("Enter on empty takes today") << "" << int(Qt::Key_Enter) << "1403/04/11";
    }

    void pickerAnswers()
    {
        QFETCH(QString, preset);
        QFETCH(int, action);
        QFETCH(QString, answer);
        Clock::setFixed(QDateTime(QDate(2024, 7, 1), QTime(10, 30))); // 1403/04/11
        // A sentinel value, to show that the picker never writes DlgResult.
        DlgResult = 7;
        onModal([&] {
            if (action)
                key(DateChooseFrm->OKBtn(), Qt::Key(action));
            else
                DateChooseFrm->close();
        });
        QCOMPARE(ChooseDate(preset), answer);
        QCOMPARE(DlgResult, 7); // the picker leaves it alone
    }

    void pickerMonthAndYear()
    {
        QString farvardinDay, mehrDay;
        int esfand1404 = 0, farvardinDays = 0;
        onModal([&] {
            // After each month change, the selected day is read from the grid's current item.
            DateChooseFrm->cbMonth()->setCurrentIndex(0);
            farvardinDay = DateChooseFrm->AdvGridDay()->currentItem()->text();
            farvardinDays = dayCells(DateChooseFrm->AdvGridDay());
            DateChooseFrm->cbMonth()->setCurrentIndex(6);
            mehrDay = DateChooseFrm->AdvGridDay()->currentItem()->text();
            DateChooseFrm->cbMonth()->setCurrentIndex(11);
            // One step up makes the year 1404, whose last month has 29 days. Typing a digit into
            // the year changes nothing, and OK answers day 01 of that month.
            QTest::keyClick(DateChooseFrm->spYear(), Qt::Key_Up); // 1404
            esfand1404 = dayCells(DateChooseFrm->AdvGridDay());
            QTest::keyClick(DateChooseFrm->spYear(), Qt::Key_5);  // typing does nothing
            key(DateChooseFrm->OKBtn(), Qt::Key_Return);
        });
        QCOMPARE(ChooseDate(QStringLiteral("1403/12/15")), QStringLiteral("1404/12/01"));
        QCOMPARE(farvardinDay, QStringLiteral("05"));
        QCOMPARE(farvardinDays, 31);
        QCOMPARE(mehrDay, QStringLiteral("01"));
        QCOMPARE(esfand1404, 29);
    }

    // Switching to the Gregorian month shows the grid's day there; a day
    // chosen there moves the Persian selection; back on the grid, OK answers
    // the grid's day.
    void pickerGregorianSwitch()
    {
        QDate shownGregorian;
        bool calendarShown = false, calendarHidden = false;
        QString followed;
        onModal([&] {
            // ChangeBtn toggles between the Persian grid and the Gregorian calendar.
            DateChooseFrm->ChangeBtn()->click();
            calendarShown = DateChooseFrm->AdvCalendar()->isVisible();
            shownGregorian = DateChooseFrm->AdvCalendar()->selectedDate();
            DateChooseFrm->AdvCalendar()->setSelectedDate(QDate(2025, 3, 10));
            followed = DateChooseFrm->AdvGridDay()->currentItem()->text();
            DateChooseFrm->ChangeBtn()->click();
            calendarHidden = !DateChooseFrm->AdvCalendar()->isVisible();
            DateChooseFrm->OKBtn()->click();
        });
        QCOMPARE(ChooseDate(QStringLiteral("1403/12/15")), QStringLiteral("1403/12/20"));
        QVERIFY(calendarShown);
        // Day 1 of the month is 19 February 2025, so day 15 is 14 days later, 5 March. Choosing 10
        // March moves the grid to day 20.
        QCOMPARE(shownGregorian, QDate(2025, 3, 5));
        QCOMPARE(followed, QStringLiteral("20"));
        QVERIFY(calendarHidden);
    }

    void pickerDoubleClick()
    {
        bool stillOpen = false;
        onModal([&] {
            QTableWidget *grid = DateChooseFrm->AdvGridDay();
            // A single click first, then a double click, both at the centre of the cell.
            const auto doubleClick = [grid](int row, int col) {
                const QPoint at = grid->visualItemRect(grid->item(row, col)).center();
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            };
            // Cell (0,0) is padding before day 1. The first row holds days 1 to 3 in columns 4 to
            // 6, so cell (1,0) is day 4.
            doubleClick(0, 0);
            stillOpen = DateChooseFrm->isVisible(); // an empty cell does nothing
            doubleClick(1, 0);
        });
        QCOMPARE(ChooseDate(QStringLiteral("1403/12/15")), QStringLiteral("1403/12/04"));
        QVERIFY(stillOpen);
    }

    void pickerMalformedPreset()
    {
        bool shown = false;
        onModal([&] {
            shown = true;
            DateChooseFrm->close();
        });
        // The malformed preset throws before any window opens. processEvents then runs the queued
        // drive, which finds no modal window, so shown stays false.
        QVERIFY_THROWS_EXCEPTION(EConvertError, ChooseDate(QStringLiteral("14a3/01/01")));
        QCoreApplication::processEvents();
        QVERIFY(!shown);
    }

    void themes()
    {
        // Theme 0, theme 1 and any number outside 1 to 20 all give the same style.
        QCOMPARE(StyleForTheme(0), tsOffice2007Luna);
        QCOMPARE(StyleForTheme(1), tsOffice2007Luna);
        QCOMPARE(StyleForTheme(25), tsOffice2007Luna);
        QCOMPARE(StyleForTheme(-4), tsOffice2007Luna);
        QCOMPARE(StyleForTheme(4), tsOffice2003Classic);
        QCOMPARE(StyleForTheme(12), tsOffice2010Black);
        QCOMPARE(StyleForTheme(20), tsOffice2016Black);
        QSet<QRgb> windows;
        // The window and button colours of each theme are combined with XOR; at least 15 distinct
        // results among the 20 themes means the themes look different.
        for (int i = 1; i <= 20; ++i)
            windows.insert(LookOf(StyleForTheme(i)).palette.color(QPalette::Window).rgb()
                           ^ LookOf(StyleForTheme(i)).palette.color(QPalette::Button).rgb());
        QVERIFY(windows.size() >= 15); // themes look apart

        // The date picker copies the application style at every showing.
        ImageModule->SetAppTheme(12);
        // Showing the picker is enough for it to copy the current application style.
        onModal([] { DateChooseFrm->close(); });
        ChooseDate(QStringLiteral("1403/01/01"));
        QCOMPARE(DateChooseFrm->AdvFormStyler1.Style(), std::optional(tsOffice2010Black));
        QCOMPARE(DateChooseFrm->palette().color(QPalette::Window), LookOf(tsOffice2010Black).palette.color(QPalette::Window));
        ImageModule->SetAppTheme(4);
        onModal([] { DateChooseFrm->close(); });
        ChooseDate(QStringLiteral("1403/01/01"));
        QCOMPARE(DateChooseFrm->AdvFormStyler1.Style(), std::optional(tsOffice2003Classic));
        // The message box only when it is made.
        QCOMPARE(DialogFrm->AdvFormStyler1.Style(), std::optional(tsOffice2003Classic));
    }

    // Creating the module reads no icon (it comes before the login window):
    // each is rendered when first asked for, and only once.
    void iconsRenderedWhenFirstUsed()
    {
        // A fresh module has rendered no icon in any of its three lists.
        TImageModule module;
        for (const TImageList *list : {&module.ImageList_Small, &module.ImageList_Medium, &module.ImageList_Large})
            QCOMPARE(list->Rendered(), 0);
        // The same cache key on the second request means the pixmap was kept. Only that one icon
        // in the medium list has been rendered.
        const qint64 first = module.ImageList_Medium.Pixmap(8).cacheKey();
        QCOMPARE(module.ImageList_Medium.Pixmap(8).cacheKey(), first);
        QCOMPARE(module.ImageList_Medium.Rendered(), 1);
        QCOMPARE(module.ImageList_Small.Rendered(), 0);
    }

    void iconLists()
    {
        const TImageList *lists[] = {&ImageModule->ImageList_Small, &ImageModule->ImageList_Medium, &ImageModule->ImageList_Large};
        const int sizes[] = {16, 24, 48};
        // The lists are 16, 24 and 48 pixels, with 69 icons each; index 69 is past the end and
        // gives a null pixmap.
        for (int l = 0; l < 3; ++l) {
            QCOMPARE(lists[l]->Count(), 69);
            for (int i = 0; i < 69; ++i) {
                const QPixmap pixmap = lists[l]->Pixmap(i);
                QVERIFY2(!pixmap.isNull(), qPrintable(QString::number(i)));
                QCOMPARE(pixmap.deviceIndependentSize().toSize(), QSize(sizes[l], sizes[l]));
                // Something is drawn: a picture that fails to render leaves it wholly transparent.
                const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
                bool drawn = false;
                for (int y = 0; y < image.height() && !drawn; ++y)
                    for (int x = 0; x < image.width() && !drawn; ++x)
                        drawn = qAlpha(image.pixel(x, y)) > 0;
                QVERIFY2(drawn, qPrintable(QString::number(i)));
            }
            QVERIFY(lists[l]->Pixmap(69).isNull());
        }
        // Every named icon is in the installed themes (else it would be a blank).
        for (int i = 0; i < 69; ++i) {
            const QString name = TImageModule::IconName(i);
            // Indexes with an empty name are skipped.
            if (!name.isEmpty())
                QVERIFY2(QIcon::hasThemeIcon(name), qPrintable(name));
        }
        QCOMPARE(TImageModule::IconName(39), QStringLiteral("view-calendar"));
    }

    // Right to left, the day before lies to the right: its arrow is the
    // left-to-right "previous" arrow turned round (drawn again, so alike to
    // within the edges' smoothing, and far from the arrow as it was).
    void dayBeforePointsRight()
    {
        const QImage shown = ImageModule->ImageList_Small.Pixmap(TImageModule::IconOf(QStringLiteral(
                                                                     "TMainFrm.ReportCallsYesterdayAction")))
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        const QImage previous = QIcon::fromTheme(QStringLiteral("go-previous")).pixmap(16, 16).toImage()
                                    .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(shown.size(), QSize(16, 16));
        QCOMPARE(previous.size(), QSize(16, 16));
        const auto distance = [&shown](const QImage &other) {
            int sum = 0;
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    sum += std::abs(qAlpha(shown.pixel(x, y)) - qAlpha(other.pixel(x, y)));
            return sum;
        };
        // Each distance is the sum of alpha differences over the 16×16 pixels. The icon must be at
        // least four times closer to the mirrored arrow than to the unmirrored one.
        const int turned = distance(previous.mirrored(true, false)), unturned = distance(previous);
        QVERIFY2(turned * 4 < unturned, qPrintable(QStringLiteral("%1 against %2").arg(turned).arg(unturned)));
    }

    // Screens to look at: Persian right to left in the application font.
    void renderDialogs()
    {
        onModal([] {
            DialogFrm->grab().save(screenshotDir() + QStringLiteral("/Msgdlg.png"));
            key(DialogFrm->OKBtn(), Qt::Key_Return);
        });
        ShowMsg(QStringLiteral("نرم افزار گزارشگیری و کنترل تماس تلفن های سانترال ولمورا باز می باشد."), 1, 3);
        onModal([] {
            EntryDlgBoxFrm->grab().save(screenshotDir() + QStringLiteral("/EntryDlgBox.png"));
            key(EntryDlgBoxFrm->EditBox(), Qt::Key_Escape);
        });
        // Closed with Esc; the call is made only for the screenshot.
        InputBox(QStringLiteral("نام گروه:"), QStringLiteral("مدیران"), 0);
        QVERIFY(QFileInfo::exists(screenshotDir() + QStringLiteral("/Msgdlg.png")));
        QVERIFY(DialogFrm->MemoDlg()->isRightToLeft());
        // The message text must be right to left and drawn in the Noto Sans Arabic family.
        QVERIFY(QFontInfo(DialogFrm->MemoDlg()->font()).family().startsWith(QLatin1String("Noto Sans Arabic")));
    }
};

TIRVANTA_TEST_MAIN(TstCommonDialogs)
#include "tst_commondialogs.moc"
