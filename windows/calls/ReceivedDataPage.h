#pragma once
// The received-data page of the main window: today's raw lines from the
// exchange, left to right, one per item, with copy and stop/resume reading.

#include <QWidget>

#include <memory>

class QAction;
class QMenu;
class StoredProc;
namespace Ui { class ReceivedDataPage; }

class ReceivedDataPage : public QWidget
{
    Q_OBJECT

public:
    explicit ReceivedDataPage(QWidget *parent = nullptr);
    ~ReceivedDataPage() override;

    // Refills the list from a list of raw lines (TCalls::GetLogs; handed
    // over and freed here); the last line becomes the selected one. A list
    // that failed to open reads as empty. Throws std::runtime_error when the
    // list has no "CallLog" column; the list then keeps its lines.
    void LoadDeviceLog(std::unique_ptr<StoredProc> lines);
    // Puts the selected line on the clipboard as text; nothing when no line is selected.
    void CopyMenuItemClick();
    void setStaleNotice(const QString &text);

    QAction *StopReadDataAction() const;
    QAction *StartReadDataAction() const;
    QMenu *popupMenu() const { return m_menu; }

private:
    std::unique_ptr<Ui::ReceivedDataPage> ui;
    QMenu *m_menu;
};
