#pragma once
// Texts of either direction inside the right-to-left program. A name or a
// title with no right-to-left letter ("099: QA Tariff", "=1+2") is one piece
// of left-to-right text: laid out in a right-to-left line without help, its
// runs would be put in right-to-left order and its leading or trailing signs
// moved to the other end. Such a text is shown as one isolated run.

#include <QString>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace BidiText {

// Whether `text` holds a right-to-left letter (Persian, Arabic, Hebrew).
bool hasRightToLeft(const QString &text);

// `text` as one left-to-right isolate when it holds no right-to-left letter;
// a text with a right-to-left letter, or an empty one, comes back as it is.
QString isolated(const QString &text);

// A path or file name shown in right-to-left text: one left-to-right
// isolate, so that its separators stay where the file system puts them. A
// run with digits that follows a right-to-left word inside it (the date in
// ".../گزارشات آماری 1403-02-25 10-20-30.xlsx") is isolated once more: it
// would otherwise take the word's direction and read backwards.
QString path(const QString &path);

// `text` without the marks that order it on screen (isolates, embeddings,
// direction marks): a copied text pastes as what it names.
QString withoutMarks(const QString &text);

// From now on every item view (grid, tree, list) of the application shows its
// texts through isolated(): a view with the stock delegate gets an
// IsolatingDelegate when it is first polished.
void isolateItemViews();

} // namespace BidiText

// The stock item delegate, showing each cell's text through BidiText::isolated().
class IsolatingDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
};
