/*
 * Enforces an entry kind on a line edit by two routes. As an event filter it rewrites or drops
 * typed keys, and as a validator it trims text that arrives any other way to what typing that text
 * would leave. Both routes ask the kind source each time they run, and both rely on IsKeyAllowed
 * and DateMaskKey.
 */
#include "EditFilter.h"

#include "General.h"

#include <QKeyEvent>
#include <QLineEdit>

// The edit is the parent, so the filter is deleted with it.
TEditFilter::TEditFilter(QLineEdit *edit, KindSource kind)
    : QValidator(edit), m_edit(edit), m_kind(std::move(kind))
{
}

TEditFilter *TEditFilter::install(QLineEdit *edit, KindSource kind)
{
    // The old filter leaves both of its roles before it is deleted, so an edit holds at most one
    // filter.
    if (auto *old = edit->findChild<TEditFilter *>(QString(), Qt::FindDirectChildrenOnly)) {
        edit->removeEventFilter(old);
        edit->setValidator(nullptr);
        delete old;
    }
    auto *filter = new TEditFilter(edit, std::move(kind));
    edit->installEventFilter(filter);
    edit->setValidator(filter);
    return filter;
}

QString TEditFilter::typed(int kind, const QString &text)
{
    QString result;
    if (kind == etDate) {
        // A full date takes no further key (typing one only beeps).
        for (QChar key : text) {
            if (result.size() >= 10)
                break;
            result = DateMaskKey(key, result);
        }
        return result;
    }
    for (QChar key : text) {
        // Control characters are keys, not text: a paste never brings them in.
        if (key.unicode() >= 0x20 && key.category() != QChar::Other_Control && IsKeyAllowed(kind, key))
            result += key;
    }
    return result;
}

QValidator::State TEditFilter::validate(QString &input, int &pos) const
{
    const int kind = m_kind();
    if (kind != etNumberList && kind != etNoDigits && kind != etDate && kind != etDecimal)
        return Acceptable;
    // For a date, "1403/" types as "1403", because '/' comes only from the mask. Typing "1403" and
    // adding a '/' gives the input back, so the check below keeps it.
    QString kept = typed(kind, input);
    // Backspace leaves "1403/" or "1403/05/", which typing alone never does.
    if (kind == etDate && kept != input && input.endsWith(QLatin1Char('/'))
        && typed(kind, input.chopped(1)) + QLatin1Char('/') == input)
        kept = input;
    if (kept != input) {
        if (kind != etDate) {
            // The cursor moves back by the number of characters dropped before it: for etDecimal,
            // "1a2.5" with pos 3 becomes "12.5" with pos 2.
            int removedBefore = 0;
            for (int i = 0; i < pos && i < input.size(); ++i)
                if (typed(kind, input.mid(i, 1)).isEmpty())
                    ++removedBefore;
            pos -= removedBefore;
        }
        input = kept;
        // A corrected date always puts the cursor at its end. The text is repaired in place and
        // never refused.
        pos = std::clamp(kind == etDate ? int(input.size()) : pos, 0, int(input.size()));
    }
    return Acceptable;
}

bool TEditFilter::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return false;
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int kind = m_kind();
    QString keys = keyEvent->text();
    // Backspace becomes character 8, which DateMaskKey reads as deleting the last character.
    if (keyEvent->key() == Qt::Key_Backspace)
        keys = QString(QChar(8));
    // Shortcuts (copy, paste, select all, ...) and keys without text are the
    // edit's own; a paste is kept in check by validate().
    if (keys.isEmpty() || (keys.front().unicode() < 0x20 && keys.front() != QChar(8))
        || (keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        return false;
    // The mask rebuilds a date at its end whatever the cursor or selection, and the key is
    // consumed.
    if (kind == etDate) {
        QString text = m_edit->text();
        for (QChar key : keys)
            text = DateMaskKey(key, text);
        m_edit->setText(text);
        return true;
    }
    // One refused character swallows the whole key; keys that are allowed go on to the edit.
    for (QChar key : keys)
        if (!IsKeyAllowed(kind, key))
            return true;
    return false;
}
