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

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProgressDialog>
#include <QThread>

#include <atomic>
#include <memory>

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

namespace {

// The download under way, if any: one at a time.
QPointer<QProgressDialog> s_download;

// What the worker found, for the interface thread.
struct Fetch
{
    std::atomic<bool> stop{false}; // the user cancelled
    bool ended = false;            // the worker is done: closing its window cancels nothing
    bool fetched = false;
    SftpClient::Failure failure = SftpClient::Failure::None;
    QString error;
};

// On the interface thread once the worker has ended.
void fetched(const Fetch &fetch, const QString &localFile, const QString &hostAndPort, QWidget *parent)
{
    if (fetch.stop) {
        // The user's own choice: nothing to say, and nothing was kept.
    } else if (!fetch.fetched) {
        switch (fetch.failure) {
        case SftpClient::Failure::HostKeyDeclined: // the user's own answer
        case SftpClient::Failure::Stopped:
            break;
        case SftpClient::Failure::HostKeyChanged:
            ShowMsg(ChangedKeyText.arg(hostAndPort), MsgOkOnly, IconError);
            break;
        default:
            ShowMsg(fetch.error, MsgOkOnly, IconError);
            break;
        }
    } else if (QFile::exists(localFile)) {
        auto *player = new TVoicePlayerFrm(parent);
        VoicePlayerFrm = player;
        player->setFileName(localFile);
        player->exec();
    }
    QFile::remove(localFile);
}

} // namespace

const QString DownloadTitle = QStringLiteral("دریافت فایل صدا");
const QString DownloadText = QStringLiteral("در حال دریافت فایل مکالمه ضبط شده...");

bool Downloading()
{
    return !s_download.isNull();
}

void Play(const QString &recordingFile, QWidget *parent)
{
    if (s_download) {
        s_download->raise();
        s_download->activateWindow();
        return;
    }
    TAsteriskSysParam params(ConnStr[0]);
    {
        // Whatever path it leaves by, the cursor is normal again.
        struct CursorBack { ~CursorBack() { NormalCursor(); } } cursorBack;
        BusyCursor();
        if (!params.Load())
            return;
    }
    // Refused before any connection: the name is put after a folder on the
    // server and must not lead out of it.
    if (!IsSafeName(recordingFile)) {
        ShowMsg(BadNameText, MsgOkOnly, IconError);
        return;
    }
    if (params.ServicePort < 1 || params.ServicePort > 65535) {
        ShowMsg(BadPortText.arg(params.ServicePort), MsgOkOnly, IconError);
        return;
    }
    const QString folder = TempPath.isEmpty() ? PrivateDir::tempPath() : TempPath;
    if (folder.isEmpty()) {
        ShowMsg(NoFolderText, MsgOkOnly, IconError);
        return;
    }
    const QString localFile = LocalFileName(folder, recordingFile);
    // A failed download must never play the previous call.
    QFile::remove(localFile);

    // The download runs on a worker: the program answers meanwhile, and a
    // window shows how far it has come and can stop it. The file is written
    // beside its place and put there only once whole.
    auto fetch = std::make_shared<Fetch>();
    auto *progress = new QProgressDialog(DownloadText, QStringLiteral("انصراف"), 0, 0, parent);
    progress->setObjectName(QStringLiteral("RecordingDownload"));
    progress->setWindowTitle(DownloadTitle);
    progress->setWindowModality(Qt::NonModal);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setMinimumDuration(0);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(progress, &QProgressDialog::canceled, progress, [fetch, progress] {
        if (fetch->ended)
            return;
        fetch->stop = true;
        progress->setLabelText(QStringLiteral("در حال توقف دریافت..."));
        progress->setCancelButton(nullptr);
    });
    s_download = progress;
    progress->show();

    const QString host = params.IPAddress, user = params.UserName, password = DecryptText(params.UserPass);
    const int port = params.ServicePort;
    const QString remoteFile = params.VoiceRootPath + recordingFile;
    const QString knownHosts = KnownHostsFile();
    const QPointer<QProgressDialog> shown(progress);
    QThread *worker = QThread::create([fetch, shown, host, port, user, password, remoteFile, knownHosts, localFile] {
        SftpClient sftp;
        sftp.setKnownHostsFile(knownHosts);
        // A new key is the user's to accept, on the interface thread.
        sftp.confirmUnknownKey = [](const QString &host, int port, const QString &fingerprint) {
            bool accepted = false;
            QMetaObject::invokeMethod(qApp, [&] {
                ShowMsg(UnknownKeyText.arg(QStringLiteral("%1:%2").arg(host).arg(port), fingerprint), MsgOkCancel,
                        IconQuestion);
                accepted = DlgResult == 1;
            }, Qt::BlockingQueuedConnection);
            return accepted;
        };
        sftp.progress = [fetch, shown](qint64 done, qint64 total) {
            QMetaObject::invokeMethod(qApp, [shown, done, total] {
                if (!shown)
                    return;
                // In kilobytes: a recording may outgrow the bar's int.
                shown->setMaximum(total > 0 ? int(total / 1024) : 0);
                shown->setValue(int(done / 1024));
            }, Qt::QueuedConnection);
            return !fetch->stop;
        };
        fetch->fetched = sftp.logon(host, port, user, password) && sftp.download(remoteFile, localFile);
        fetch->failure = sftp.failure();
        fetch->error = sftp.errorString();
        sftp.close();
    });
    worker->setObjectName(QStringLiteral("RecordingDownload"));
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    const QString hostAndPort = QStringLiteral("%1:%2").arg(host).arg(port);
    const QPointer<QWidget> owner(parent);
    // Delivered through the application: the window that asked may be gone.
    QObject::connect(worker, &QThread::finished, qApp, [fetch, shown, localFile, hostAndPort, owner] {
        fetch->ended = true;
        s_download = nullptr;
        if (shown)
            shown->close();
        fetched(*fetch, localFile, hostAndPort, owner);
    });
    worker->start();
}

} // namespace RecordingPlayback
