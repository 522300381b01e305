#pragma once
// The windows that the main window's commands open. Each is made the first
// time its command is used, takes the program's style, and is kept for the
// rest of the run: the same command brings the same window back. A command's
// state follows the signed-in user's rights, and is set again whenever they
// change.

#include "UnitUsers.h"

#include <QHash>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QAction;
class QWidget;
class TFormStyler;

// A flag of a facility's rights (TPermission).
enum class Right { Read, Write, Modify, Delete, Print };
// What a right switches on its command.
enum class Gate { Visible = 1, Enabled = 2, Both = 3 };

struct WindowRow
{
    const char *command;                          // the command's object name
    std::function<QWidget *(QWidget *frame)> create = {}; // empty: the window is not built yet
    bool modal = false;                           // shown with exec() (a QDialog), else shown and raised
    int facility = 0;                             // 0: open to every signed-in user
    Right right = Right::Read;
    Gate gate = Gate::Both;
    std::function<bool()> also = {};              // a further condition (a system switch)
};

class WindowHost : public QObject
{
    Q_OBJECT

public:
    // `frame` parents the windows and holds the commands (found by object name).
    explicit WindowHost(QWidget *frame);
    ~WindowHost() override;

    // Takes a row; its command opens the window from now on.
    void add(const WindowRow &row);

    // The command's window, made on first use, styled and shown; a modal one
    // returns once it is closed. nullptr for a command with no window.
    QWidget *open(const char *command);
    // The window, or nullptr before its first use.
    QWidget *window(const char *command) const;
    QAction *action(const char *command) const;

    // Sets every command's state from these rights.
    void applyRights(const TFacility &rights);
    static bool allowed(const WindowRow &row, const TFacility &rights);

private:
    struct Entry;
    Entry *entry(const char *command) const;

    QWidget *m_frame;
    std::vector<std::unique_ptr<Entry>> m_entries;
};
