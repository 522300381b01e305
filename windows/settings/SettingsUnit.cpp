/*
 * Runs the settings window from filling to storing. Each non-spontaneous show refills the fields
 * from SysParams and the user's stored values, then ApplyAsteriskRule sets the Asterisk button. OK
 * checks the user's rights again and calls SaveSettings under a busy cursor. SaveSettings reloads
 * the office row, overwrites only the fields shown here, writes it, logs the change, and then
 * stores the logo, the exit-password flag and the theme. DlgResult is 0 from each show and becomes
 * 1 only when a theme was chosen and stored.
 */
#include "SettingsUnit.h"
#include "ui_SettingsUnit.h"

#include "General.h"
#include "MsgKinds.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QBuffer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImageReader>
#include <QMouseEvent>
#include <QPixmap>
#include <QSaveFile>
#include <QShowEvent>

namespace {

constexpr int SettingsWindowCode = 115;
constexpr int ChangeAction = 4;
const QString ChangedLogText = QStringLiteral("تغییر در تنظیمات سیستم");
const QString ThemeName = QStringLiteral("Theme");
const QString EnterPassInExitName = QStringLiteral("EnterPassInExit");

// The theme list; an item's index is the stored theme number.
const char *const ThemeItems[] = {
    "-- انتخاب نمایید --", "Office 2007 Luna", "Office 2007 Obsidian", "Office 2007 Silver",
    "Office 2003 Classic", "Office 2003 Blue", "Office 2003 Olive", "Office 2003 Silver",
    "Whidbey", "Windows XP", "Windows Vista", "Windows 7",
    "Office 2010 Black", "Office 2010 Blue", "Office 2010 Silver", "Office 2013 White",
    "Office 2013 Gray", "Office 2013 Light Gray", "Office 2016 White", "Office 2016 Gray",
    "Office 2016 Black",
};

// Pairs BusyCursor with NormalCursor, so the cursor comes back on every return path out of the
// scope.
struct BusyScope
{
    BusyScope() { BusyCursor(); }
    ~BusyScope() { NormalCursor(); }
};

// The picture of a JPEG file's bytes; a null image when they are not one.
QImage jpegImage(const QByteArray &bytes)
{
    // The reader is forced to the JPEG format, so other picture types are refused even when
    // readable; empty bytes give a null image.
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    return reader.read();
}

bool mayChangeSettings()
{
    // No signed-in user means no right to change; either the modify or the write right is enough.
    return CurUser && (CurUser->UserUtils.SystemManagement.pModify || CurUser->UserUtils.SystemManagement.pWrite);
}

} // namespace

const QString TSettingsFrm::LogoMissingText = QStringLiteral("فایل انتخاب شده یک تصویر JPEG قابل خواندن نیست.");
const QString TSettingsFrm::SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");

TSettingsFrm::TSettingsFrm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSettingsFrm>())
{
    ui->setupUi(this);
    // Items are added in array order, so an item's index equals the stored theme number.
    for (const char *item : ThemeItems)
        ui->cbTheme->addItem(QString::fromUtf8(item));
    connect(ui->OKBtn, &QPushButton::clicked, this, &TSettingsFrm::OKBtnClick);
    connect(ui->CancelBtn, &QPushButton::clicked, this, &TSettingsFrm::CancelBtnClick);
    connect(ui->BtnSelectLogo, &QPushButton::clicked, this, &TSettingsFrm::PickLogo);
    connect(ui->ChkAsteriskSrv, &QCheckBox::clicked, this, &TSettingsFrm::ApplyAsteriskRule);
    connect(ui->AsteriskSettingsBtn, &QPushButton::clicked, this, [this] {
        // With no opener set, the button does nothing.
        if (m_openAsterisk)
            m_openAsterisk();
    });
    // The filter lets a double-click on the logo edit open the file picker.
    ui->EdtLogoFile->installEventFilter(this);
}

TSettingsFrm::~TSettingsFrm() = default;

int TSettingsFrm::ThemeIndex() const
{
    return ui->cbTheme->currentIndex();
}

void TSettingsFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimizing;
    // refilling then would wipe the user's unsaved edits.
    if (event->spontaneous())
        return;
    AdvFormStyler1.CopyFrom(AppStyler());
    DlgResult = 0;
    LoadSettings();
}

bool TSettingsFrm::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui->EdtLogoFile && event->type() == QEvent::MouseButtonDblClick) {
        PickLogo();
        // Returning true consumes the double-click, so the edit does not also handle it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TSettingsFrm::LoadSettings()
{
    if (SysParams) {
        ui->EdtOfficeName->setText(SysParams->OfficeName);
        ui->EdtEOfficeName->setText(SysParams->EOfficeName);
        ui->EdtOfficeAddress->setText(SysParams->OfficeAddress);
        ui->EdtOfficeTel->setText(SysParams->OfficeTel);
        ui->EdtOfficeFax->setText(SysParams->OfficeFax);
        ui->SpnInternalNoLength->setValue(SysParams->InternalNoLength);
        ui->EdtRemoveChar->setText(SysParams->RemoveChar);
        ui->ChkAsteriskSrv->setChecked(SysParams->AsteriskSrv);
    }
    // A stored theme that is not one of the list's numbers shows no choice,
    // so that OK leaves it as it is.
    const QString theme = ReadRegString(ThemeName).trimmed();
    bool isNumber = false;
    const int themeNumber = theme.toInt(&isNumber);
    // An empty stored theme selects item 1. A number from 1 up to one less than the list's count
    // is selected as it stands. Anything else, such as "0", "25" or "abc", selects item 0, and OK
    // then leaves the stored theme unchanged.
    if (theme.isEmpty())
        ui->cbTheme->setCurrentIndex(1);
    else
        ui->cbTheme->setCurrentIndex(isNumber && themeNumber > 0 && themeNumber < ui->cbTheme->count() ? themeNumber : 0);

    // The logo edit starts empty, so OK stores a new logo only after a file is picked during this
    // showing.
    ui->EdtLogoFile->clear();
    ui->ImgLogo->clear();
    if (!LogoFileName.isEmpty() && QFileInfo::exists(LogoFileName))
        ui->ImgLogo->setPixmap(QPixmap(LogoFileName));
    ui->ChkEnterPassInExit->setChecked(ReadRegBool(EnterPassInExitName));
    ui->OKBtn->setEnabled(mayChangeSettings());
    // setChecked above does not emit clicked, so the rule is applied here by hand.
    ApplyAsteriskRule();
}

void TSettingsFrm::ApplyAsteriskRule()
{
    const bool ticked = ui->ChkAsteriskSrv->isChecked();
    ui->AsteriskSettingsBtn->setVisible(ticked);
    // The button is visible whenever the box is ticked, but enabled only for a user with the
    // Asterisk modify right.
    ui->AsteriskSettingsBtn->setEnabled(ticked && CurUser && CurUser->UserUtils.AsteriskManagement.pModify);
}

void TSettingsFrm::PickLogo()
{
    const QString file = QFileDialog::getOpenFileName(this, QString(), QString(),
                                                      QStringLiteral("JPEG File (*.jpg *.jpeg)"));
    if (!file.isEmpty())
        SelectLogoFile(file);
}

bool TSettingsFrm::SelectLogoFile(const QString &fileName)
{
    QFile file(fileName);
    // A file that cannot be opened gives a null image and gets the same message as one that is not
    // a JPEG.
    const QImage image = file.open(QIODevice::ReadOnly) ? jpegImage(file.readAll()) : QImage();
    if (image.isNull()) {
        ShowMsg(LogoMissingText, MsgOkOnly, IconError);
        return false;
    }
    ui->EdtLogoFile->setText(fileName);
    ui->ImgLogo->setPixmap(QPixmap::fromImage(image));
    return true;
}

bool TSettingsFrm::SaveSettings()
{
    if (!SysParams)
        return false;
    // Fresh values for what this window does not show.
    if (!SysParams->Load())
        return false;
    SysParams->OfficeName = ui->EdtOfficeName->text();
    SysParams->EOfficeName = ui->EdtEOfficeName->text();
    SysParams->OfficeAddress = ui->EdtOfficeAddress->text();
    SysParams->OfficeTel = ui->EdtOfficeTel->text();
    SysParams->OfficeFax = ui->EdtOfficeFax->text();
    // The spin box value is narrowed to the short field.
    SysParams->InternalNoLength = short(ui->SpnInternalNoLength->value());
    SysParams->RemoveChar = ui->EdtRemoveChar->text();
    SysParams->AsteriskSrv = ui->ChkAsteriskSrv->isChecked();
    if (!SysParams->Update()) {
        // The failed values stay in the edits, but SysParams is set back to the stored row.
        SysParams->Load(); // what is stored, not what was refused
        return false;
    }
    // Without a user, the log entry is written under id 0.
    SysParams->Logging(CurUser ? CurUser->Pid : 0, SettingsWindowCode, ChangeAction, ChangedLogText);

    const QString logo = ui->EdtLogoFile->text();
    if (!logo.isEmpty()) {
        QFile file(logo);
        // Only a file that is still a picture replaces the stored logo.
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = file.readAll();
            // The file is read and checked again because it may have changed since it was picked.
            if (!jpegImage(bytes).isNull()) {
                SysParams->OfficeLogo = bytes;
                // The local copy is written only after the server took the logo and only when
                // LogoFileName is set.
                if (SysParams->SetLogo() && !LogoFileName.isEmpty()) {
                    QSaveFile copy(LogoFileName);
                    // QSaveFile replaces the old file only on commit; a short write is discarded
                    // and the old copy stays.
                    if (copy.open(QIODevice::WriteOnly) && copy.write(bytes) == bytes.size())
                        copy.commit();
                }
            }
        }
    }

    WriteRegBool(EnterPassInExitName, ui->ChkEnterPassInExit->isChecked());
    // Index 0 leaves the stored theme and DlgResult as they are.
    if (ThemeIndex() > 0) {
        WriteRegString(ThemeName, QString::number(ThemeIndex()));
        DlgResult = 1;
    }
    return true;
}

void TSettingsFrm::OKBtnClick()
{
    // The OK button is disabled without the right, but the check is repeated here for any other
    // caller.
    if (!mayChangeSettings())
        return;
    bool saved = false;
    {
        BusyScope busy;
        saved = SaveSettings();
    }
    if (!saved) {
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
        // On failure the window stays open with the user's edits.
        return;
    }
    accept();
}

void TSettingsFrm::CancelBtnClick()
{
    DlgResult = 0;
    reject();
}
