#pragma once
// The program's one message box (filled and shown by ShowMsg).

#include "ImageModuleUnit.h"
#include "ui_Msgdlg.h"

#include <QDialog>

#include <memory>

class QScrollArea;

class TDialogFrm : public QDialog
{
    Q_OBJECT

public:
    // OKBtn's place with Cancel beside it, and alone in the middle.
    static constexpr int OKDesignLeft = 197;
    static constexpr int OKMiddleLeft = 129;
    static constexpr int DesignIconTop = 27;

    explicit TDialogFrm(QWidget *parent = nullptr);

    // The controls, by the names the layout gives them.
    QFrame *PnBackground() const { return ui->PnBackground; }
    QFrame *Bevel1() const { return ui->Bevel1; }
    QLabel *MemoDlg() const { return ui->MemoDlg; }
    QLabel *InfoImage() const { return ui->InfoImage; }
    QLabel *StopImage() const { return ui->StopImage; }
    QLabel *QuestImage() const { return ui->QuestImage; }
    QLabel *ErrorImage() const { return ui->ErrorImage; }
    QPushButton *OKBtn() const { return ui->OKBtn; }
    QPushButton *CancelBtn() const { return ui->CancelBtn; }

    // Fills the box: the text, the button set (1 OK alone in the middle,
    // otherwise OK and Cancel) and the icon kind (1 error, 2 information,
    // 3 stop, 4 question, other none). A long text wraps and the box grows
    // to show all of it, up to the screen's height; beyond that it scrolls.
    // The text is shown as given, as plain text: messages carry names and
    // values people typed, which must never be read as markup.
    // A line that is an absolute path ("/" first) reads in the path's own
    // order (BidiText::path): callers put a path on a line of its own.
    void Prepare(const QString &text, int buttons, int icon);
    // The selected text of the message, as it is copied: without the marks
    // that order it on screen.
    QString selectedText() const;

    int ReturnVal = 0; // 1 confirmed, 0 cancelled or closed
    TFormStyler AdvFormStyler1{this};

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<Ui::TDialogFrm> ui;
    void fitText();
    void confirm();
    void cancel();
    void copySelection();

    QScrollArea *m_textArea = nullptr;
    QSize m_designSize;
    QRect m_designArea;
};

extern TDialogFrm *DialogFrm;
