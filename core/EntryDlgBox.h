#pragma once
// The one-line input box (filled and shown by InputBox, and directly by the
// catalogue windows for category names). Callers set EntryType, the edit's
// text and LbTitle, show it modally and read EditBox when DlgResult is 1.

#include "ui_EntryDlgBox.h"

#include <QDialog>

class TEntryDlgBoxFrm : public QDialog, public Ui::TEntryDlgBoxFrm
{
    Q_OBJECT

public:
    explicit TEntryDlgBoxFrm(QWidget *parent = nullptr);

    // The edit's typing rule (etFree, etNumberList, etNoDigits, etDate, etDecimal).
    unsigned short EntryType = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();
    void cancel();
};

extern TEntryDlgBoxFrm *EntryDlgBoxFrm;
