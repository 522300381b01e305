#include "NavBar.h"

#include <QAction>
#include <QFontMetrics>
#include <QStyle>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *ContentName = "NavBarPanelContent";
const char *HeaderName = "NavBarPanelHeader";

// A caption wider than `width` on two lines, broken at the blank that keeps
// the longer line shortest; one that fits, or has no blank, stays as it is.
QString wrapped(const QString &caption, const QFontMetrics &fm, int width)
{
    if (width <= 0 || fm.horizontalAdvance(caption) <= width)
        return caption;
    QString best = caption;
    int bestWidth = fm.horizontalAdvance(caption);
    for (qsizetype at = caption.indexOf(u' '); at > 0; at = caption.indexOf(u' ', at + 1)) {
        const QString first = caption.left(at).trimmed(), second = caption.mid(at + 1).trimmed();
        const int longer = qMax(fm.horizontalAdvance(first), fm.horizontalAdvance(second));
        if (longer < bestWidth) {
            bestWidth = longer;
            best = first + u'\n' + second;
        }
    }
    return best;
}

void followAction(QToolButton *button, QAction *action, int textWidth)
{
    button->setDefaultAction(action);
    button->setHidden(!action->isVisible());
    // The button takes its command's caption again on every change of the
    // command; a long one goes on two lines rather than past the bar's edges.
    const auto fit = [button, action, textWidth] {
        button->setText(wrapped(action->iconText(), button->fontMetrics(), textWidth));
    };
    fit();
    QObject::connect(action, &QAction::changed, button, [button, action, fit] {
        button->setHidden(!action->isVisible());
        button->setStatusTip(action->statusTip());
        fit();
    });
}

} // namespace

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    m_layout->addStretch(1);
}

QWidget *TNavBar::addPanel(const QString &name, const QString &caption, const QList<QAction *> &actions)
{
    auto *panel = new QWidget(this);
    panel->setObjectName(name);
    auto *outer = new QVBoxLayout(panel);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto *header = new QToolButton(panel);
    header->setObjectName(QLatin1String(HeaderName));
    header->setText(caption);
    header->setCheckable(true);
    header->setAutoRaise(false);
    header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    header->setMinimumHeight(28);
    outer->addWidget(header);

    // The buttons keep the height their icon and caption need; where the
    // screen is too short for all of them the panel scrolls, rather than
    // squeezing the buttons until the captions lose their lower strokes.
    auto *content = new QScrollArea(panel);
    content->setObjectName(QLatin1String(ContentName));
    content->setFrameShape(QFrame::NoFrame);
    content->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content->setWidgetResizable(true);
    auto *list = new QWidget(content);
    list->setObjectName(QStringLiteral("NavBarPanelButtons"));
    content->setWidget(list);
    auto *buttons = new QVBoxLayout(list);
    buttons->setContentsMargins(2, 4, 2, 4);
    buttons->setSpacing(2);
    // The room a caption has: the bar, less the margins, the button's own
    // frame and a scroll bar that a short screen shows beside the buttons.
    const int textWidth = maximumWidth() >= QWIDGETSIZE_MAX
        ? 0
        : maximumWidth() - 4 - 12 - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (QAction *action : actions) {
        auto *button = new QToolButton(list);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(m_iconSize);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followAction(button, action, textWidth);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    outer->addWidget(content);
    content->hide();

    connect(header, &QToolButton::clicked, this, [this, panel] { setActivePanel(panel); });
    m_layout->insertWidget(m_layout->count() - 1, panel); // before the closing stretch
    m_panels.append(panel);
    return panel;
}

QWidget *TNavBar::panel(const QString &name) const
{
    for (QWidget *p : m_panels)
        if (p->objectName() == name)
            return p;
    return nullptr;
}

QWidget *TNavBar::contentOf(QWidget *panel) const
{
    return panel->findChild<QWidget *>(QLatin1String(ContentName), Qt::FindDirectChildrenOnly);
}

QToolButton *TNavBar::headerOf(QWidget *panel) const
{
    return panel->findChild<QToolButton *>(QLatin1String(HeaderName), Qt::FindDirectChildrenOnly);
}

void TNavBar::setActivePanel(QWidget *panel)
{
    m_active = panel;
    for (QWidget *p : m_panels) {
        const bool open = p == panel;
        contentOf(p)->setHidden(!open);
        headerOf(p)->setChecked(open);
        m_layout->setStretchFactor(p, open ? 1 : 0); // the open panel takes the free height
    }
    m_layout->setStretch(m_layout->count() - 1, panel ? 0 : 1);
}

void TNavBar::setPanelShown(QWidget *panel, bool shown)
{
    if (!panel)
        return;
    panel->setHidden(!shown);
    if (shown || panel != m_active)
        return;
    for (auto it = m_panels.crbegin(); it != m_panels.crend(); ++it)
        if (!(*it)->isHidden()) {
            setActivePanel(*it);
            return;
        }
    setActivePanel(nullptr);
}

void TNavBar::setButtonIconSize(const QSize &size)
{
    m_iconSize = size;
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->objectName() != QLatin1String(HeaderName))
            b->setIconSize(size);
}
