#include "Msgdlg.h"

#include "BidiText.h"
#include "General.h"
#include "KeyPreview.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>


TDialogFrm *DialogFrm = nullptr;

TDialogFrm::TDialogFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint)
    , ui(std::make_unique<Ui::TDialogFrm>())
{
    ui->setupUi(this);
    m_designSize = size();
    setFixedSize(m_designSize);
    // The text sits in a scroll area of the label's design place, which
    // fitText() grows with the text.
    m_designArea = ui->MemoDlg->geometry();
    m_textArea = new QScrollArea(ui->PnBackground);
    m_textArea->setObjectName(QStringLiteral("MemoArea"));
    m_textArea->setFrameShape(QFrame::NoFrame);
    m_textArea->setWidgetResizable(true);
    m_textArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_textArea->setGeometry(m_designArea);
    m_textArea->setWidget(ui->MemoDlg);
    m_textArea->viewport()->setAutoFillBackground(false);
    ui->MemoDlg->setAutoFillBackground(false);
    // A message can be selected and copied (a path, a server's error); the
    // copy leaves out the marks that keep a path in its order on screen, so
    // that it pastes as the path itself.
    ui->MemoDlg->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // A selection made with the mouse goes, on X, to the primary selection
    // (pasted with the middle button) as the label holds it, marks and all:
    // once the label has put it there, the clean text takes its place.
    connect(QGuiApplication::clipboard(), &QClipboard::selectionChanged, this, [this] {
        QClipboard *clipboard = QGuiApplication::clipboard();
        if (!ui->MemoDlg->hasSelectedText() || !clipboard->ownsSelection())
            return;
        const QString clean = selectedText(), held = clipboard->text(QClipboard::Selection);
        if (held != clean && BidiText::withoutMarks(held) == clean)
            clipboard->setText(clean, QClipboard::Selection);
    });
    ui->MemoDlg->setContextMenuPolicy(Qt::CustomContextMenu);
    ui->MemoDlg->installEventFilter(this);
    connect(ui->MemoDlg, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        QMenu menu(this);
        QAction *copy = menu.addAction(QStringLiteral("کپی"), this, &TDialogFrm::copySelection);
        copy->setEnabled(ui->MemoDlg->hasSelectedText());
        menu.addAction(QStringLiteral("انتخاب همه"), this,
                       [this] { ui->MemoDlg->setSelection(0, int(ui->MemoDlg->text().size())); });
        menu.exec(ui->MemoDlg->mapToGlobal(at));
    });
    if (ImageModule)
        ImageModule->AdvPanelStyler1.Apply(ui->PnBackground);
    const struct { QLabel *image; const char *name; } icons[] = {
        {ui->InfoImage, "dialog-information"}, {ui->StopImage, "process-stop"},
        {ui->QuestImage, "dialog-question"}, {ui->ErrorImage, "dialog-error"}};
    for (const auto &icon : icons) {
        icon.image->setPixmap(QIcon::fromTheme(QLatin1String(icon.name)).pixmap(32, 32));
        icon.image->hide();
    }
    ui->OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TDialogFrm::confirm);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TDialogFrm::cancel);
    TKeyPreview::confirmCancel(
        this, [this] { confirm(); }, [this] { cancel(); }, true);
    AdvFormStyler1.CopyFrom(AppStyler());
}

void TDialogFrm::Prepare(const QString &text, int buttons, int icon)
{
    QLabel *icons[] = {ui->ErrorImage, ui->InfoImage, ui->StopImage, ui->QuestImage};
    for (int i = 0; i < 4; ++i)
        icons[i]->setVisible(icon == i + 1);
    QStringList lines = text.split(u'\n');
    for (QString &line : lines)
        if (line.startsWith(u'/'))
            line = BidiText::path(line);
    ui->MemoDlg->setText(lines.join(u'\n'));
    ui->CancelBtn->setVisible(buttons != 1);
    fitText();
    ui->OKBtn->move(buttons == 1 ? OKMiddleLeft : OKDesignLeft, ui->OKBtn->y());
}

void TDialogFrm::fitText()
{
    const int width = m_designArea.width() - m_textArea->verticalScrollBar()->sizeHint().width();
    const int needed = ui->MemoDlg->heightForWidth(width) + 2 * ui->MemoDlg->margin();
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    // Room for the window frame that the window manager adds.
    const int screenRoom = screen ? screen->availableGeometry().height() - 40 : m_designSize.height();
    const int chrome = m_designSize.height() - m_designArea.height();
    const int area = std::clamp(needed, m_designArea.height(), std::max(m_designArea.height(), screenRoom - chrome));
    const int grow = area - m_designArea.height();

    setFixedSize(m_designSize.width(), m_designSize.height() + grow);
    ui->PnBackground->resize(m_designSize.width(), m_designSize.height() + grow);
    ui->Bevel1->resize(ui->Bevel1->width(), m_designArea.height() + 4 + grow);
    m_textArea->setGeometry(m_designArea.adjusted(0, 0, 0, grow));
    m_textArea->setVerticalScrollBarPolicy(needed > area ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    m_textArea->verticalScrollBar()->setValue(0);
    const int buttonsTop = m_designSize.height() - 31 + grow;
    ui->OKBtn->move(ui->OKBtn->x(), buttonsTop);
    ui->CancelBtn->move(ui->CancelBtn->x(), buttonsTop);
    // The icon stays beside the middle of the text.
    for (QLabel *image : {ui->InfoImage, ui->StopImage, ui->QuestImage, ui->ErrorImage})
        image->move(image->x(), DesignIconTop + grow / 2);
}

void TDialogFrm::showEvent(QShowEvent *event)
{
    // A busy cursor must never stay over a message.
    NormalCursor();
    ReturnVal = 0;
    ui->OKBtn->setFocus();
    QDialog::showEvent(event);
    // Where no window manager hands the keyboard to a new window, Enter
    // would go to the window behind the question: take it.
    raise();
    activateWindow();
}

// Every way out (buttons, keys, the close box) ends here.
void TDialogFrm::done(int r)
{
    for (QLabel *image : {ui->InfoImage, ui->StopImage, ui->QuestImage, ui->ErrorImage})
        image->hide();
    QDialog::done(r);
}

QString TDialogFrm::selectedText() const
{
    // The label hands its line breaks over as paragraph separators.
    return BidiText::withoutMarks(ui->MemoDlg->selectedText()).replace(QChar::ParagraphSeparator, u'\n');
}

void TDialogFrm::copySelection()
{
    if (ui->MemoDlg->hasSelectedText())
        QGuiApplication::clipboard()->setText(selectedText());
}

bool TDialogFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->MemoDlg && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        if (event->type() == QEvent::KeyPress)
            copySelection();
        event->accept();
        return true;
    }
    return QDialog::eventFilter(watched, event);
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
