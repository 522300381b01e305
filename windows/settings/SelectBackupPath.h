#pragma once
// The backup window: a database backup into a typed folder, a folder as the
// database server sees it (the server checks it against its permitted root).
// The folder is remembered in the user's "BackupPath". Modal; sets no DlgResult.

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

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TSelectBackupPathFrm> ui;
    TFormStyler AdvFormStyler1{this};
};
