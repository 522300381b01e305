#pragma once
// The navigation bar at the main window's edge: panels of command buttons,
// one panel open at a time. Each panel is a widget of its own (named by the
// caller), so that hiding it hides its heading and its buttons together.
// A button follows its command: caption, icon, hint, enabled state and
// visibility.

#include <QList>
#include <QSize>
#include <QWidget>

class QAction;
class QToolButton;
class QVBoxLayout;

class TNavBar : public QWidget
{
    Q_OBJECT

public:
    explicit TNavBar(QWidget *parent = nullptr);

    QWidget *addPanel(const QString &name, const QString &caption, const QList<QAction *> &actions);
    QWidget *panel(const QString &name) const;
    QList<QWidget *> panels() const { return m_panels; }

    // Shows or hides a panel; hiding the open one opens the last shown panel.
    void setPanelShown(QWidget *panel, bool shown);
    void setActivePanel(QWidget *panel);
    QWidget *activePanel() const { return m_active; }
    void setButtonIconSize(const QSize &size);

private:
    QWidget *contentOf(QWidget *panel) const;
    QToolButton *headerOf(QWidget *panel) const;

    QVBoxLayout *m_layout = nullptr;
    QList<QWidget *> m_panels;
    QWidget *m_active = nullptr;
    QSize m_iconSize{48, 48};
};
