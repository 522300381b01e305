/*
 * Shows the about box, with a fixed picture, the version text and the site as a clickable label.
 * The constructor fills the labels and installs an event filter on the site label. A left-button
 * release on that label is consumed and calls OpenSite, which opens the URL through Opener under a
 * busy cursor.
 */
#include "AboutUnit.h"
#include "ui_AboutUnit.h"

#include "shared/Application.h"
#include "General.h"
#include "Opener.h"

#include <QMouseEvent>
#include <QPixmap>
#include <QShowEvent>

const QString TAboutFrm::VersionText = QStringLiteral("نگارش 3.2.2.1");

TAboutFrm::TAboutFrm(const QUrl &site, QWidget *parent)
    : QDialog(parent), ui(std::make_unique<Ui::TAboutFrm>()), m_site(site)
{
    InitWindowResources();
    ui->setupUi(this);
    ui->ImgAbout->setPixmap(QPixmap(QStringLiteral(":/images/About.svg")));
    ui->LblVersion->setText(VersionText);
    // AlignAbsolute keeps the version on the left even in a right-to-left layout.
    ui->LblVersion->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
    // With the scheme removed, a URL with a host starts with two slashes, which mid(2) drops.
    ui->LblWebSite->setText(site.toString(QUrl::RemoveScheme | QUrl::RemoveUserInfo).mid(2));
    ui->LblWebSite->installEventFilter(this);
}

TAboutFrm::~TAboutFrm() = default;

void TAboutFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Program-made shows only; a show that the window system sends does not restyle the window.
    if (!event->spontaneous())
        AdvFormStyler1.CopyFrom(AppStyler());
}

bool TAboutFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->LblWebSite && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        OpenSite();
        // Consumed, so the label itself never receives the release.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TAboutFrm::OpenSite()
{
    BusyCursor();
    Opener::open(m_site);
    NormalCursor();
}
