#pragma once
// The program's one message box (filled and shown by ShowMsg).

#include "ImageModuleUnit.h"
#include "ui_Msgdlg.h"

#include <QDialog>

class TDialogFrm : public QDialog, public Ui::TDialogFrm
{
    Q_OBJECT

public:
    // OKBtn's place with Cancel beside it, and alone in the middle.
    static constexpr int OKDesignLeft = 197;
    static constexpr int OKMiddleLeft = 129;

    explicit TDialogFrm(QWidget *parent = nullptr);

    int ReturnVal = 0; // 1 confirmed, 0 cancelled or closed
    TFormStyler AdvFormStyler1{this};

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    void confirm();
    void cancel();
};

extern TDialogFrm *DialogFrm;
