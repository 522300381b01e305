#pragma once
// Keeps an entry field to its typing rule (IsKeyAllowed, or the date mask)
// for every way text gets in: typed keys are filtered one by one, and what
// arrives otherwise (paste, drop, an input method) goes through validate(),
// which keeps what typing the same characters would have let in.

#include <QValidator>

#include <functional>

class QLineEdit;

class TEditFilter : public QValidator
{
    Q_OBJECT

public:
    // The kind is asked at each key, so a window may change it between uses.
    using KindSource = std::function<int()>;

    // Installs a filter on the edit (as its validator and key filter),
    // replacing one installed before.
    static TEditFilter *install(QLineEdit *edit, KindSource kind);

    // What typing each character of text, in order, into an empty field of
    // this kind leaves in it.
    static QString typed(int kind, const QString &text);

    State validate(QString &input, int &pos) const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TEditFilter(QLineEdit *edit, KindSource kind);

    QLineEdit *m_edit;
    KindSource m_kind;
};
