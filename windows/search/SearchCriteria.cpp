/*
 * Checks the search panel's inputs and turns them into an SQL condition, a printed title and a
 * time range. BuildSearchCriteria reads the dates and times and picks the call-type condition. It
 * then visits the checked boxes in a fixed order and validates each text with CheckSearchInput
 * before any of it enters the condition. The first problem found stops the build; it is returned
 * as a field name and a message, with the condition emptied. SearchTexts supplies the combo items
 * and captions that the checks and titles index into.
 */
#include "SearchCriteria.h"

#include "BidiText.h"

namespace {

bool isDigits(QStringView s)
{
    // An empty text is not a number, so empty list items and empty range ends fail.
    if (s.isEmpty())
        return false;
    for (QChar c : s)
        if (c < u'0' || c > u'9') // only ASCII digits: the server reads nothing else as a number
            return false;
    return true;
}

QString label(int box)
{
    QString caption = SearchTexts::boxCaption(box);
    // The captions begin with a colon, which the messages leave out.
    if (caption.startsWith(u':'))
        caption.remove(0, 1);
    return caption;
}

QString inputName(int box)
{
    // This is the field name a refusal reports for box n; for example, box 2 gives SearchEdit2.
    return QStringLiteral("SearchEdit%1").arg(box);
}

// Boxes 1 and 3: one number, a list "100,105" (a comma may end it) or a range
// "100-120". A text holding both separators is read as a list, as the
// condition is built.
bool isNumberSet(const QString &t)
{
    if (t.contains(u',')) {
        QStringView list(t);
        // One trailing comma is dropped before splitting. So "100,105," passes, while "100,,105"
        // or a lone "," leaves an empty item and fails.
        if (list.endsWith(u','))
            list.chop(1);
        const auto items = list.split(u',');
        return std::all_of(items.begin(), items.end(), [](QStringView i) { return isDigits(i); });
    }
    const qsizetype dash = t.indexOf(u'-');
    // Only the first dash splits a range. So "100-120" passes, while "-5" and "100-120-130" fail
    // because one side is empty or still holds a dash.
    if (dash >= 0)
        return isDigits(QStringView(t).left(dash)) && isDigits(QStringView(t).mid(dash + 1));
    return isDigits(t);
}

// Rule A: the first form that fits the text.
QString numberSetFragment(const QString &column, const QString &t)
{
    // For C.Extension, "100,105" gives (C.Extension IN (100,105)), "100-120" gives (C.Extension
    // BETWEEN 100 AND 120), and "105" gives (C.Extension = 105).
    if (t.contains(u','))
        return QStringLiteral("(%1 IN (").arg(column) + t + QStringLiteral("))");
    const qsizetype dash = t.indexOf(u'-');
    if (dash >= 0)
        return QStringLiteral("(%1 BETWEEN ").arg(column) + t.left(dash) + QStringLiteral(" AND ")
            + t.mid(dash + 1) + QStringLiteral(")");
    return QStringLiteral("(%1 = ").arg(column) + t + QStringLiteral(")");
}

// A text inside N'…': a quote is doubled so it cannot end the literal.
QString quoted(const QString &t)
{
    QString s = t;
    // For example, O'Neil becomes O''Neil.
    s.replace(u'\'', QStringLiteral("''"));
    return s;
}

QString connectionFragment(int item)
{
    // Items follow the order of connectionTypeItems. Any other index gives an empty text, which
    // the caller refuses.
    switch (item) {
    case 0:
        return QStringLiteral("(LEN(DialedNumber) BETWEEN 4 AND 9)");
    case 1:
        return QStringLiteral("NOT (DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%') AND (LEN(DialedNumber) > 9)");
    case 2:
        return QStringLiteral("(DialedNumber LIKE N'09%' OR DialedNumber LIKE N'9%')");
    }
    return {};
}

} // namespace

namespace SearchTexts {

QStringList callTypeItems()
{
    // Index 0 stands for all calls. BuildSearchCriteria maps these indexes to call-type conditions
    // and titles.
    return {QStringLiteral("کل تماسها"), QStringLiteral("ورودی"), QStringLiteral("خروجی"),
            QStringLiteral("بی پاسخ"), QStringLiteral("پاسخ داده شده")};
}

QStringList connectionTypeItems()
{
    return {QStringLiteral("شهری"), QStringLiteral("بین شهری"), QStringLiteral("موبایل")};
}

QStringList operatorItems()
{
    // These are the only operators the duration and cost conditions accept; the panel's operator
    // text must equal one of them exactly.
    return {QStringLiteral("="), QStringLiteral(">"), QStringLiteral(">="),
            QStringLiteral("<"), QStringLiteral("<="), QStringLiteral("<>")};
}

QString boxCaption(int n)
{
    static const QStringList captions = {
        {},
        QStringLiteral(":شماره داخلی"),
        QStringLiteral(":نام داخلی"),
        QStringLiteral(":پورت شهری"),
        QStringLiteral(":شماره خط شهری"),
        QStringLiteral(":مدت تماس"),
        QStringLiteral(":هزینه مکالمه"),
        QStringLiteral(":شماره تلفن مخاطب"),
        QStringLiteral(":نوع ارتباط شهری"),
    };
    // Index 0 is a placeholder, so the list is indexed by box number. Any number outside 1 to 8
    // gives an empty caption.
    return n >= 1 && n <= 8 ? captions.at(n) : QString();
}

} // namespace SearchTexts

QString CheckSearchInput(int box, const QString &text)
{
    // An empty text is refused first, for every box, including one the switch does not know.
    if (text.isEmpty())
        return QStringLiteral("مقدار «%1» وارد نشده است.").arg(label(box));
    switch (box) {
    case 1:
    case 3:
        if (!isNumberSet(text))
            return QStringLiteral("«%1» باید یک عدد، چند عدد جدا شده با «,» (مانند 100,105) "
                                  "یا یک بازه (مانند 100-120) باشد.").arg(label(box));
        break;
    case 2:
        for (QChar c : text)
            if (c.category() == QChar::Other_Control)
                return QStringLiteral("«%1» نویسه غیرمجاز دارد.").arg(label(box));
        break;
    case 4:
    case 5:
    case 6:
    case 7:
        if (!isDigits(text))
            return QStringLiteral("«%1» فقط باید شامل رقم باشد.").arg(label(box));
        break;
    // Box 8 and any unknown box land here. BuildSearchCriteria handles box 8 before it would call
    // this.
    default:
        return QStringLiteral("معیار ناشناخته.");
    }
    return {};
}

SearchCriteria BuildSearchCriteria(const SearchPanelState &panel, const QDateTime &now,
                                   const PersianDateReader &persianToGregorian)
{
    SearchCriteria r;
    // refuse records the field and message, empties the condition and returns a copy of r, so each
    // failure path can return it directly.
    auto refuse = [&r](const QString &field, const QString &message) {
        r.ErrorField = field;
        r.ErrorMessage = message;
        r.Criteria.clear();
        return r;
    };

    // Range. The time pickers show minutes, so "23:59" means the whole of that
    // minute: the end moment is its last millisecond, or calls in the last
    // minute of the end day would be left out.
    auto readDate = [&](const QString &text, QDateTime &out) {
        // The converter may throw or return an invalid moment; either one counts as an unreadable
        // date.
        try {
            out = persianToGregorian(text);
            return out.isValid();
        } catch (...) {
            return false;
        }
    };
    QDateTime start, end;
    // An empty start date means today from midnight, and an empty end date takes the current
    // moment.
    if (panel.StartDate.isEmpty())
        start = QDateTime(now.date(), QTime(0, 0));
    else if (!readDate(panel.StartDate, start))
        return refuse(QStringLiteral("EditStartDate"),
                      QStringLiteral("تاریخ «%1» معتبر نیست.").arg(panel.StartDate));
    if (panel.EndDate.isEmpty())
        end = now;
    else if (!readDate(panel.EndDate, end))
        return refuse(QStringLiteral("EditEndDate"),
                      QStringLiteral("تاریخ «%1» معتبر نیست.").arg(panel.EndDate));
    const QTime from = panel.FromTime.isValid() ? panel.FromTime : QTime(0, 0);
    const QTime to = panel.ToTime.isValid() ? panel.ToTime : QTime(23, 59);
    // Times are added as milliseconds from midnight. A from time of 08:30 adds 30,600,000 ms, and
    // a to time of 23:59 becomes 23:59:59.999, which adds 86,399,999 ms.
    r.FromDate = start.addMSecs(from.msecsSinceStartOfDay());
    r.ToDate = end.addMSecs(QTime(to.hour(), to.minute(), 59, 999).msecsSinceStartOfDay());

    const QStringList types = SearchTexts::callTypeItems();
    // The index is checked before types.at(), so an out-of-range call type is refused rather than
    // read.
    if (panel.CallType < 0 || panel.CallType >= types.size())
        return refuse(QStringLiteral("rgInOutType"), QStringLiteral("نوع تماس معتبر نیست."));
    r.Title = panel.CallType == 0 ? types.at(0) : QStringLiteral("تماسهای ") + types.at(panel.CallType);

    QString &c = r.Criteria;
    // Types 1 and 3 both filter on C.CallType 0, and type 2 filters on 1. Types 0 and 4 add no
    // condition here.
    if (panel.CallType == 1 || panel.CallType == 3)
        c = QStringLiteral("(C.CallType = 0) ");
    else if (panel.CallType == 2)
        c = QStringLiteral("(C.CallType = 1) ");

    // Every fragment after the first is joined with "AND " straight after the
    // closing parenthesis before it; only the call-type fragment ends in a blank.
    auto append = [&c](const QString &fragment) {
        if (!c.isEmpty())
            c += QStringLiteral("AND ");
        c += fragment;
    };

    // Boxes are visited in the order 1, 2, 3, 4, 7, 5, 6, 8, so the condition and title list the
    // contact number before duration and cost. Checked and Text are indexed by box number.
    static constexpr int order[] = {1, 2, 3, 4, 7, 5, 6, 8};
    for (int box : order) {
        if (!panel.Checked[box])
            continue;
        if (box == 8) {
            const QString fragment = connectionFragment(panel.ConnectionType);
            // Refusing here also keeps connectionTypeItems().at() below from reading past its
            // three items.
            if (fragment.isEmpty())
                return refuse(QStringLiteral("cbConnectionType"),
                              QStringLiteral("«%1» معتبر نیست.").arg(label(8)));
            append(fragment);
            r.Title += QStringLiteral(" - نوع ارتباط: ")
                + SearchTexts::connectionTypeItems().at(panel.ConnectionType);
            continue;
        }
        const QString &t = panel.Text[box];
        // Each text passes CheckSearchInput before it enters the condition. Boxes 1 and 3 then
        // hold only digits, commas and a dash, and boxes 4 to 7 hold only digits.
        if (const QString problem = CheckSearchInput(box, t); !problem.isEmpty())
            return refuse(inputName(box), problem);
        switch (box) {
        case 1:
            // With call type 2 and "100-120", the condition reads (C.CallType = 1) AND
            // (C.Extension BETWEEN 100 AND 120).
            append(numberSetFragment(QStringLiteral("C.Extension"), t));
            r.Title += QStringLiteral(" - شماره داخلی: ") + t;
            break;
        case 2:
            append(QStringLiteral("(E.ExtensionName = N'") + quoted(t) + QStringLiteral("')"));
            // A name without Persian letters ("=1+2") would take the order of
            // the Persian heading around it.
            r.Title += QStringLiteral(" - نام داخلی: ") + BidiText::isolated(t);
            break;
        case 3:
            append(numberSetFragment(QStringLiteral("C.Trunk"), t));
            r.Title += QStringLiteral(" - پورت شهری: ") + t;
            break;
        case 4:
            append(QStringLiteral("(T.TrunkTelNumber LIKE N'%") + t + QStringLiteral("%')"));
            r.Title += QStringLiteral(" - شماره خط: ") + t;
            break;
        case 7:
            append(QStringLiteral("(C.DialedNumber LIKE N'%") + t + QStringLiteral("%')"));
            r.Title += QStringLiteral(" - شماره مخاطب: ") + t;
            break;
        case 5:
        case 6: {
            const QString &op = box == 5 ? panel.DurationOp : panel.CostOp;
            if (!SearchTexts::operatorItems().contains(op))
                return refuse(box == 5 ? QStringLiteral("MathComBox1") : QStringLiteral("MathComBox2"),
                              QStringLiteral("عملگر «%1» معتبر نیست.").arg(label(box)));
            // Duration and cost add nothing to the title. The operator and value are joined with
            // no blank, so > with 60 gives (C.SecDuration >60).
            append((box == 5 ? QStringLiteral("(C.SecDuration ") : QStringLiteral("(C.Cost ")) + op + t
                   + QStringLiteral(")"));
            break;
        }
        }
    }

    // The length limit applies to the finished condition, and this refusal names no field.
    if (c.size() > MaxCriteriaLength)
        return refuse(QString(), QStringLiteral("شرط جستجو بیش از %1 نویسه است؛ معیارها را کوتاه تر کنید.")
                                     .arg(MaxCriteriaLength));
    return r;
}
