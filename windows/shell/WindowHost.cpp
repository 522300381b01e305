/*
 * Keeps one entry per added row, holding the row, the frame's action of the same object name, the
 * window once built and that window's styler. add links a row's action to open. open builds the
 * window through the row's factory on first use, gives it its own styler and shows it, through
 * exec() when the row is modal. applyRights walks every entry, judges its row against the rights
 * with allowed, and sets the action's visibility, enabled state or both, as the row's gate asks.
 */
#include "WindowHost.h"

#include "ImageModuleUnit.h"

#include <QAction>
#include <QDialog>
#include <QWidget>

#include <cstring>

struct WindowHost::Entry
{
    WindowRow row;
    QAction *action = nullptr;
    // A QPointer clears itself when the window is deleted, so the next open builds a new one.
    QPointer<QWidget> window;
    std::unique_ptr<TFormStyler> styler;
};

WindowHost::WindowHost(QWidget *frame) : QObject(frame), m_frame(frame) {}

WindowHost::~WindowHost() = default;

void WindowHost::add(const WindowRow &row)
{
    auto e = std::make_unique<Entry>();
    e->row = row;
    e->action = m_frame->findChild<QAction *>(QLatin1String(row.command));
    Q_ASSERT_X(e->action, "WindowHost::add", row.command);
    if (e->action && row.create) {
        // The lambda keeps the row's pointer rather than a copy of the text, so that string must
        // outlive this host.
        const char *command = row.command;
        connect(e->action, &QAction::triggered, this, [this, command] { open(command); });
    }
    m_entries.push_back(std::move(e));
}

WindowHost::Entry *WindowHost::entry(const char *command) const
{
    for (const auto &e : m_entries)
        if (std::strcmp(e->row.command, command) == 0)
            return e.get();
    return nullptr;
}

QWidget *WindowHost::window(const char *command) const
{
    const Entry *e = entry(command);
    return e ? e->window.data() : nullptr;
}

QAction *WindowHost::action(const char *command) const
{
    const Entry *e = entry(command);
    return e ? e->action : nullptr;
}

QWidget *WindowHost::open(const char *command)
{
    Entry *e = entry(command);
    if (!e || !e->row.create)
        return nullptr;
    if (!e->window) {
        QWidget *w = e->row.create(m_frame);
        // Top level, though owned by the frame (a QDialog is already).
        if (!w->isWindow())
            w->setWindowFlag(Qt::Window);
        e->window = w;
        e->styler = std::make_unique<TFormStyler>(w);
    }
    // A theme chosen since the last showing reaches the window now.
    e->styler->CopyFrom(AppStyler());
    QWidget *w = e->window;
    if (e->row.modal) {
        if (auto *dialog = qobject_cast<QDialog *>(w))
            dialog->exec();
        return e->window; // the window may have closed itself for good
    }
    if (w->isMinimized())
        w->showNormal();
    else
        w->show();
    w->raise();
    w->activateWindow();
    return w;
}

bool WindowHost::allowed(const WindowRow &row, const TFacility &rights)
{
    bool ok = true;
    if (row.facility != 0) {
        const TPermission *p = rights.byCode(row.facility);
        // A facility missing from the rights counts as denied, whatever right the row asks for.
        ok = p && [&] {
            switch (row.right) {
            case Right::Read: return p->pRead;
            case Right::Write: return p->pWrite;
            case Right::Modify: return p->pModify;
            case Right::Delete: return p->pDelete;
            case Right::Print: return p->pPrint;
            }
            return false;
        }();
    }
    return ok && (!row.also || row.also());
}

void WindowHost::applyRights(const TFacility &rights)
{
    for (const auto &e : m_entries) {
        if (!e->action)
            continue;
        const bool ok = allowed(e->row, rights);
        const int gate = int(e->row.gate);
        // Gate::Both is 3, so both tests pass and both states follow the result.
        if (gate & int(Gate::Visible))
            e->action->setVisible(ok);
        if (gate & int(Gate::Enabled))
            e->action->setEnabled(ok);
    }
}
