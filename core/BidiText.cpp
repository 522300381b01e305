/*
 * Keeps text of either direction readable inside right-to-left lines by wrapping left-to-right
 * text in Unicode isolate controls, and removes such controls again for copying. isolated() leaves
 * any text with a right-to-left letter as it is. path() isolates a whole path and isolates again
 * each digit-bearing run that follows a right-to-left letter. isolateItemViews() installs one
 * application-wide event filter that gives item views with the stock delegate an
 * IsolatingDelegate, which sends every cell text through isolated().
 */
#include "BidiText.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>

#include <algorithm>

namespace {

bool rightToLeft(QChar c)
{
    // Only the two strong right-to-left classes count, so digits, spaces and punctuation never
    // make a text right-to-left.
    return c.direction() == QChar::DirR || c.direction() == QChar::DirAL;
}

} // namespace

namespace BidiText {

bool hasRightToLeft(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), rightToLeft);
}

QString isolated(const QString &text)
{
    if (text.isEmpty() || hasRightToLeft(text))
        return text;
    return QChar(0x2066) + text + QChar(0x2069); // LRI … PDI
}

QString path(const QString &path)
{
    QString out = QChar(0x2066); // LRI
    bool afterRightToLeft = false;
    // Example "a/گزارش 1403.xlsx": "a/" is copied bare, each Persian letter sets the flag, then "
    // 1403.xlsx" holds digits after it and gets its own LRI…PDI.
    for (qsizetype i = 0; i < path.size();) {
        if (rightToLeft(path[i])) {
            afterRightToLeft = true;
            out += path[i++];
            continue;
        }
        qsizetype end = i;
        bool digits = false;
        for (; end < path.size() && !rightToLeft(path[end]); ++end)
            digits = digits || path[end].isDigit();
        const QString run = path.mid(i, end - i);
        out += afterRightToLeft && digits ? QChar(0x2066) + run + QChar(0x2069) : run;
        i = end;
    }
    return out + QChar(0x2069); // PDI
}

QString withoutMarks(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The left-to-right, right-to-left and Arabic letter marks, the embedding and override
        // controls, and the isolate controls.
        const bool mark = u == 0x200E || u == 0x200F || u == 0x061C || (u >= 0x202A && u <= 0x202E)
                          || (u >= 0x2066 && u <= 0x2069);
        if (!mark)
            out += c;
    }
    return out;
}

namespace {

// Swaps the stock delegate of each item view for the isolating one as the
// view is polished, before it first paints. Views with delegates of their
// own keep them.
class ViewWatcher : public QObject
{
public:
    using QObject::QObject;

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Polish arrives before a view first paints, so the swap is never seen. Returning false
        // below lets every event go on unchanged.
        if (event->type() == QEvent::Polish)
            if (auto *view = qobject_cast<QAbstractItemView *>(watched))
                if (QAbstractItemDelegate *current = view->itemDelegate();
                    current && current->metaObject() == &QStyledItemDelegate::staticMetaObject) {
                    view->setItemDelegate(new IsolatingDelegate(view));
                    // Only a delegate the view owns is deleted, and later, because it may still be
                    // in use. A shared delegate is left alone.
                    if (current->parent() == view)
                        current->deleteLater();
                }
        return false;
    }
};

} // namespace

void isolateItemViews()
{
    static ViewWatcher *watcher = nullptr;
    // A repeat call does nothing. Without an application nothing is installed, so a later call can
    // still install the filter.
    if (watcher || !qApp)
        return;
    watcher = new ViewWatcher(qApp);
    qApp->installEventFilter(watcher);
}

} // namespace BidiText

void IsolatingDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    option->text = BidiText::isolated(option->text);
}
