#pragma once
// The about box: the program's picture, its version and a link to its web
// page. Modal; sets no DlgResult.

#include "ImageModuleUnit.h"

#include <QDialog>
#include <QUrl>

#include <memory>

namespace Ui {
class TAboutFrm;
}

class TAboutFrm : public QDialog
{
    Q_OBJECT

public:
    static const QString VersionText;

    // `site`: the page the link opens.
    explicit TAboutFrm(const QUrl &site, QWidget *parent = nullptr);
    ~TAboutFrm() override;

public Q_SLOTS:
    void OpenSite();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui::TAboutFrm> ui;
    TFormStyler AdvFormStyler1{this};
    QUrl m_site;
};
