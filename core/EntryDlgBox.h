#pragma once
// The one-line input box (filled and shown by InputBox, and directly by the
// catalogue windows for category names). Callers set EntryType, the edit's
// text and LbTitle, show it modally and read EditBox when DlgResult is 1.

#include "ui_EntryDlgBox.h"

#include <QDialog>

#include <memory>

class TEntryDlgBoxFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TEntryDlgBoxFrm(QWidget *parent = nullptr);

    // The controls, by the names the layout gives them.
    QFrame *PnBackground() const { return ui->PnBackground; }
    QLabel *LbTitle() const { return ui->LbTitle; }
    QLineEdit *EditBox() const { return ui->EditBox; }
    QFrame *Bevel1() const { return ui->Bevel1; }
    QPushButton *OKBtn() const { return ui->OKBtn; }
    QPushButton *CancelBtn() const { return ui->CancelBtn; }

    // The edit's typing rule (etFree, etNumberList, etNoDigits, etDate, etDecimal).
    unsigned short EntryType = 0;

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TEntryDlgBoxFrm> ui;
    void confirm();
    void cancel();
};

extern TEntryDlgBoxFrm *EntryDlgBoxFrm;
