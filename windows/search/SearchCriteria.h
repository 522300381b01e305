#pragma once
// Turns the search panel into what the call queries take: a date range, the
// condition text over the call, extension and trunk tables (aliases C, E, T)
// and the Persian title of the printout.
//
// The condition is SQL text that travels to the server, so every input is
// checked against the one shape its fragment allows before any text is built:
// a refused input names its field and nothing is sent. The server checks the
// condition again against its own grammar; this check is what lets the user
// see which field is wrong instead of an empty grid.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <functional>

// The state of the panel, as plain values (the page reads its controls into it).
struct SearchPanelState
{
    int CallType = 0;                 // item of rgInOutType: 0 all, 1 in, 2 out, 3 missed, 4 answered
    QString StartDate;                // Persian date texts, yyyy/mm/dd; empty reads as no date
    QString EndDate;
    QTime FromTime = QTime(0, 0);
    QTime ToTime = QTime(23, 59);
    std::array<bool, 9> Checked{};    // chkSearch1 … chkSearch8 at 1 … 8 (0 unused)
    std::array<QString, 8> Text;      // SearchEdit1 … SearchEdit7 at 1 … 7 (0 unused)
    QString DurationOp = QStringLiteral("=");  // MathComBox1 (box 5)
    QString CostOp = QStringLiteral("=");      // MathComBox2 (box 6)
    int ConnectionType = 0;           // item of cbConnectionType (box 8)
};

struct SearchCriteria
{
    QDateTime FromDate;
    QDateTime ToDate;
    QString Criteria;
    QString Title;

    // Set when an input was refused: the object name of the control to fix
    // (empty for the condition as a whole) and the message for the user.
    QString ErrorField;
    QString ErrorMessage;
    bool ok() const { return ErrorMessage.isEmpty(); }
};

namespace SearchTexts {
// Items of the call-type group and of the connection-type list, in order.
QStringList callTypeItems();
QStringList connectionTypeItems();
QStringList operatorItems();
// The caption of criterion box n (1 … 8), as the panel shows it.
QString boxCaption(int n);
} // namespace SearchTexts

// The longest condition the search procedures take.
inline constexpr int MaxCriteriaLength = 500;

// A Persian date text to the moment at midnight of that day; may throw for a
// malformed text (the calendar's conversion error).
using PersianDateReader = std::function<QDateTime(const QString &)>;

// Builds range, condition and title from the panel. `now` is the current
// moment (the clock is the caller's, so tests can fix it).
SearchCriteria BuildSearchCriteria(const SearchPanelState &panel, const QDateTime &now,
                                   const PersianDateReader &persianToGregorian);

// Whether `text` may go into criterion box n (1 … 7); empty message when it may.
// The page also uses it on text that arrives by paste or drill-down.
QString CheckSearchInput(int box, const QString &text);
