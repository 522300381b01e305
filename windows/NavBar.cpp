/*
 * Builds a vertical navigation bar that works as an accordion. Each panel has a checkable header
 * button above a scroll area of tool buttons, one button per action, and at most one panel's
 * content is open. The bar's layout always ends with a stretch. Panels are inserted before it, and
 * the stretch takes the free height only when no panel is open. Headers and contents are found
 * again by fixed object names, so `contentOf` and `headerOf` depend on the names set in
 * `addPanel`.
 */
#include "NavBar.h"

#include <QAction>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const char *ContentName = "NavBarPanelContent";
const char *HeaderName = "NavBarPanelHeader";

// The button copies the action through `setDefaultAction`. Visibility and status tip are also
// followed on every `changed`, so hiding an action removes its button and closes the gap in the
// list.
void followAction(QToolButton *button, QAction *action)
{
    button->setDefaultAction(action);
    button->setHidden(!action->isVisible());
    QObject::connect(action, &QAction::changed, button, [button, action] {
        button->setHidden(!action->isVisible());
        button->setStatusTip(action->statusTip());
    });
}

} // namespace

TNavBar::TNavBar(QWidget *parent) : QWidget(parent)
{
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(2);
    // This stretch must stay the last layout item; `addPanel` and `setActivePanel` both reach it
    // as `count() - 1`.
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
    // The header is checkable so it shows which panel is open. A click on the open panel's header
    // unchecks it, but `setActivePanel` checks it again at once.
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
    for (QAction *action : actions) {
        auto *button = new QToolButton(list);
        // Button names come from the action's name, so two unnamed actions give two buttons with
        // the same name.
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        button->setAutoRaise(true);
        button->setIconSize(m_iconSize);
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        followAction(button, action);
        buttons->addWidget(button);
    }
    buttons->addStretch(1);
    outer->addWidget(content);
    // Content stays hidden until its panel is made active.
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
    // Only direct children are searched, which keeps the buttons inside the scroll area out of the
    // lookup.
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
        // With three panels and the second open, the stretches are 0, 1, 0, and the trailing
        // stretch becomes 0.
        m_layout->setStretchFactor(p, open ? 1 : 0); // the open panel takes the free height
    }
    // With a null panel every content is hidden and the trailing stretch gets 1, so the headers
    // pack at the top.
    m_layout->setStretch(m_layout->count() - 1, panel ? 0 : 1);
}

void TNavBar::setPanelShown(QWidget *panel, bool shown)
{
    if (!panel)
        return;
    panel->setHidden(!shown);
    if (shown || panel != m_active)
        return;
    // When the active panel is hidden, the last panel still shown becomes active. If every panel
    // is hidden, none is.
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
    // Header buttons keep their size. `m_iconSize` is also stored so panels added later get the
    // new size.
    for (QToolButton *b : findChildren<QToolButton *>())
        if (b->objectName() != QLatin1String(HeaderName))
            b->setIconSize(size);
}
