#pragma once
// The backup window: a database backup into a typed folder, a folder as the
// database server sees it (the server checks it against its permitted root).
// The folder is remembered in the user's "BackupPath". Modal; sets no DlgResult.
//
// A dump of a real database takes minutes: it runs off the interface thread,
// and meanwhile the window shows that it is working, takes no second request
// and does not close; the program goes on painting and refreshing.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSelectBackupPathFrm;
}

class TSelectBackupPathFrm : public QDialog
{
    Q_OBJECT

public:
    static const QString EmptyPathText;
    static const QString DoneText;
    static const QString FailedText;
    static const QString RefusedText; // names the folder the server accepts

    explicit TSelectBackupPathFrm(QWidget *parent = nullptr);
    ~TSelectBackupPathFrm() override;

    // A backup is being written.
    bool working() const { return m_working; }

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    struct Outcome;
    void setWorking(bool working);
    void backupEnded(const Outcome &outcome);

    bool m_working = false;
    std::unique_ptr<Ui::TSelectBackupPathFrm> ui;
    TFormStyler AdvFormStyler1{this};
};
