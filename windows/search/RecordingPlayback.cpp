#include "RecordingPlayback.h"

#include "General.h"
#include "MsgKinds.h"
#include "PrivateDir.h"
#include "Settings.h"
#include "SftpClient.h"
#include "UnitAsterisk.h"
#include "UnitRelatedDBs.h"
#include "UnitSecurity.h"
#include "VoicePlayerUnit.h"

#include <QFile>
#include <QFileInfo>

namespace RecordingPlayback {

const QString BadNameText = QStringLiteral("نام فایل مکالمه ضبط شده معتبر نیست و دریافت نشد.");
const QString BadPortText = QStringLiteral("درگاه سرور ضبط مکالمات (%1) معتبر نیست. آن را در تنظیمات Asterisk اصلاح کنید.");
const QString NoFolderText = QStringLiteral("پوشه خصوصی برنامه در دسترس نیست و فایل صدا دریافت نشد.");
const QString UnknownKeyText = QStringLiteral(
    "کلید سرور ضبط مکالمات (%1) تا کنون دیده نشده است.\nاثر انگشت کلید:\n%2\n"
    "تنها اگر این اثر انگشت با کلید سرور یکسان است آن را بپذیرید. کلید پذیرفته و ذخیره شود؟");
const QString ChangedKeyText = QStringLiteral(
    "کلید سرور ضبط مکالمات (%1) با کلید ذخیره شده یکسان نیست. ممکن است ارتباط در دست دیگری باشد؛ "
    "اتصال برقرار نشد.");
const QString KnownHostsSetting = QStringLiteral("SFTPKnownHostsFile");

QString KnownHostsFile()
{
    const QString configured = Settings::readString(Settings::Scope::User, KnownHostsSetting);
    if (!configured.isEmpty())
        return configured;
    return QFileInfo(Settings::filePath(Settings::Scope::User)).absolutePath() + QStringLiteral("/sftp_known_hosts");
}

bool IsSafeName(const QString &recordingFile)
{
    if (recordingFile.isEmpty() || recordingFile.contains(u'/') || recordingFile.contains(u'\\')
        || recordingFile.contains(QStringLiteral("..")))
        return false;
    for (const QChar c : recordingFile)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QString LocalFileName(const QString &folder, const QString &recordingFile)
{
    const qsizetype dot = recordingFile.lastIndexOf(u'.');
    QString extension;
    if (dot >= 0) {
        for (const QChar c : recordingFile.mid(dot + 1))
            if (c.unicode() < 128 && c.isLetterOrNumber() && extension.size() < 8)
                extension += c;
    }
    return folder + QStringLiteral("temp") + (extension.isEmpty() ? QString() : u'.' + extension);
}

void Play(const QString &recordingFile, QWidget *parent)
{
    // Whatever path it leaves by, the cursor is normal again.
    struct CursorBack { ~CursorBack() { NormalCursor(); } } cursorBack;
    BusyCursor();
    TAsteriskSysParam params(ConnStr[0]);
    if (!params.Load())
        return;
    // Refused before any connection: the name is put after a folder on the
    // server and must not lead out of it.
    if (!IsSafeName(recordingFile)) {
        NormalCursor();
        ShowMsg(BadNameText, MsgOkOnly, IconError);
        return;
    }
    if (params.ServicePort < 1 || params.ServicePort > 65535) {
        NormalCursor();
        ShowMsg(BadPortText.arg(params.ServicePort), MsgOkOnly, IconError);
        return;
    }
    const QString folder = TempPath.isEmpty() ? PrivateDir::tempPath() : TempPath;
    if (folder.isEmpty()) {
        NormalCursor();
        ShowMsg(NoFolderText, MsgOkOnly, IconError);
        return;
    }
    const QString localFile = LocalFileName(folder, recordingFile);
    // A failed download must never play the previous call.
    QFile::remove(localFile);

    SftpClient sftp;
    sftp.setKnownHostsFile(KnownHostsFile());
    sftp.confirmUnknownKey = [](const QString &host, int port, const QString &fingerprint) {
        NormalCursor();
        ShowMsg(UnknownKeyText.arg(QStringLiteral("%1:%2").arg(host).arg(port), fingerprint), MsgOkCancel,
                IconQuestion);
        BusyCursor();
        return DlgResult == 1;
    };
    BusyCursor();
    const bool fetched = sftp.logon(params.IPAddress, params.ServicePort, params.UserName, DecryptText(params.UserPass))
                         && sftp.download(params.VoiceRootPath + recordingFile, localFile);
    NormalCursor();
    if (!fetched) {
        switch (sftp.failure()) {
        case SftpClient::Failure::HostKeyDeclined: // the user's own answer
            break;
        case SftpClient::Failure::HostKeyChanged:
            ShowMsg(ChangedKeyText.arg(QStringLiteral("%1:%2").arg(params.IPAddress).arg(params.ServicePort)),
                    MsgOkOnly, IconError);
            break;
        default:
            ShowMsg(sftp.errorString(), MsgOkOnly, IconError);
            break;
        }
    } else if (QFile::exists(localFile)) {
        auto *player = new TVoicePlayerFrm(parent);
        VoicePlayerFrm = player;
        player->setFileName(localFile);
        player->exec();
    }
    sftp.close();
    QFile::remove(localFile);
}

} // namespace RecordingPlayback
