#include "Msgdlg.h"

#include "General.h"
#include "KeyPreview.h"


TDialogFrm *DialogFrm = nullptr;

TDialogFrm::TDialogFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
{
    setupUi(this);
    setFixedSize(size());
    if (ImageModule)
        ImageModule->AdvPanelStyler1.Apply(PnBackground);
    const struct { QLabel *image; const char *name; } icons[] = {
        {InfoImage, "dialog-information"}, {StopImage, "process-stop"},
        {QuestImage, "dialog-question"}, {ErrorImage, "dialog-error"}};
    for (const auto &icon : icons) {
        icon.image->setPixmap(QIcon::fromTheme(QLatin1String(icon.name)).pixmap(32, 32));
        icon.image->hide();
    }
    OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));
    connect(OKBtn, &QPushButton::clicked, this, &TDialogFrm::confirm);
    connect(CancelBtn, &QPushButton::clicked, this, &TDialogFrm::cancel);
    TKeyPreview::confirmCancel(
        this, [this] { confirm(); }, [this] { cancel(); }, true);
    AdvFormStyler1.CopyFrom(AppStyler());
}

void TDialogFrm::showEvent(QShowEvent *event)
{
    // A busy cursor must never stay over a message.
    NormalCursor();
    ReturnVal = 0;
    OKBtn->setFocus();
    QDialog::showEvent(event);
}

// Every way out (buttons, keys, the close box) ends here.
void TDialogFrm::done(int r)
{
    for (QLabel *image : {InfoImage, StopImage, QuestImage, ErrorImage})
        image->hide();
    QDialog::done(r);
}

void TDialogFrm::confirm()
{
    ReturnVal = 1;
    accept();
}

void TDialogFrm::cancel()
{
    ReturnVal = 0;
    reject();
}
