#pragma once
// The program settings window: office data, extension digits, line-start
// character, theme, office logo, the Asterisk switch and the exit-password
// setting. Modal; answers through DlgResult (1 after OK with a theme chosen).
//
// Every showing fills the window from the values as they stand, so an edit
// that was cancelled is neither shown again nor stored by a later OK; the
// office row is read again just before it is written, so the values this
// window does not show (password policy, exchange connection) are never
// written back stale.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace Ui {
class TSettingsFrm;
}

class TSettingsFrm : public QDialog
{
    Q_OBJECT

public:
    static const QString LogoMissingText;
    static const QString SaveFailedText;

    explicit TSettingsFrm(QWidget *parent = nullptr);
    ~TSettingsFrm() override;

    // How the Asterisk-settings command opens its window (the main window's
    // one instance).
    void setAsteriskSettingsOpener(std::function<void()> open) { m_openAsterisk = std::move(open); }
    // The theme list's index (0: none chosen).
    int ThemeIndex() const;
    // Shows a picked logo file in the edit and the preview; a file that is not
    // a readable JPEG picture is refused with a message. True when taken.
    bool SelectLogoFile(const QString &fileName);

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();
    void PickLogo();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadSettings();
    // False when the office row could not be written (reported, nothing else done).
    bool SaveSettings();
    void ApplyAsteriskRule();

    std::unique_ptr<Ui::TSettingsFrm> ui;
    TFormStyler AdvFormStyler1{this};
    std::function<void()> m_openAsterisk;
};
