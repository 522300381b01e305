/*
 * Runs a live monitor of the exchange link, opening one serial, network (telnet) or USB link
 * according to the port type in the system parameters and listing what arrives as text lines.
 * Serial blocks and telnet data go through received(), which feeds the shared line cutter; its
 * sink gathers lines in m_cut, and addLines() moves them into a list capped at MaxLines. Ticking
 * the active box opens the link through activeChanged(), and each open failure unticks it again.
 * The serial settings live in m_setup, and setSerialSetup() keeps the port list and any open port
 * in step with them. One window is kept in Monitor and reused by OpenDeviceDataMonitor().
 */
#include "GetDeviceData.h"

#include "CommLog.h"
#include "ExchangePortValues.h"
#include "General.h"
#include "ImageModuleUnit.h"
#include "MsgKinds.h"
#include "PacketCutter.h"
#include "Settings.h"
#include "TelnetLink.h"
#include "TerminalView.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "UsbDevices.h"
#include "ui_GetDeviceData.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QShowEvent>
#include <QWindow>
#include <QSettings>
#include <QSignalBlocker>

#include <utility>

namespace {

// The port list offers COM1 to COM8 at least; setSerialSetup() and the setup dialog add entries
// when a stored port lies beyond them.
constexpr int CommPorts = 8;

// The setup dialog finds a rate by its decimal text, so a rate not listed here shows as no choice
// and is kept as it is.
const QStringList BaudRates = {u"75"_qs,    u"110"_qs,   u"134"_qs,   u"150"_qs,   u"300"_qs,   u"600"_qs,
                               u"1200"_qs,  u"1800"_qs,  u"2400"_qs,  u"4800"_qs,  u"7200"_qs,  u"9600"_qs,
                               u"14400"_qs, u"19200"_qs, u"38400"_qs, u"57600"_qs, u"115200"_qs, u"128000"_qs};
// These indexes are the Parity, StopBit and FlowControl values of a setup and must keep the order
// of the arrays in applySerialSetup(); ByteSizes is matched by its text instead.
const QStringList Parities = {u"None"_qs, u"Odd"_qs, u"Even"_qs, u"Mark"_qs, u"Space"_qs};
const QStringList ByteSizes = {u"4"_qs, u"5"_qs, u"6"_qs, u"7"_qs, u"8"_qs};
const QStringList StopBits = {u"1"_qs, u"1.5"_qs, u"2"_qs};
const QStringList FlowControls = {u"None"_qs, u"XonXoff"_qs, u"Hardware"_qs};

// activeChanged() compares the status label with these texts, so the label must be set only from
// them.
const QString Connecting = u"Connecting"_qs;
const QString Connected = u"Connected"_qs;
const QString NotConnected = u"Not connected"_qs;

// The QPointer turns null when the window is destroyed, and OpenDeviceDataMonitor() then makes a
// new one.
QPointer<TGetDeviceDataFrm> Monitor;

// Turns a zero-based index into the one-based name: 0 gives "COM1".
QString comName(int index)
{
    return QStringLiteral("COM%1").arg(index + 1);
}

// Builds the one-line summary used in logs and messages: port 0, 9600 baud, 8 bits, parity 2, stop
// bit 0 and flow 0 give "COM1 9600 8E1 none", where the parity letter is taken from NOEMS by
// index. An out-of-range stop bit or flow index gives empty text.
QString describe(const TGetDeviceDataFrm::SerialSetup &s)
{
    return QStringLiteral("%1 %2 %3%4%5 %6")
        .arg(comName(s.Port))
        .arg(s.BaudRate)
        .arg(s.ByteSize)
        .arg(QStringLiteral("NOEMS").at(qBound(0, s.Parity, 4)))
        .arg(StopBits.value(s.StopBit))
        .arg(FlowControls.value(s.FlowControl).toLower());
}

// Typed keys reach the exchange only for a logged-in user who may modify or write system
// management settings.
bool maySendKeys()
{
    if (!CurUser)
        return false;
    const TPermission &rights = CurUser->UserUtils.SystemManagement;
    return rights.pModify || rights.pWrite;
}

// The line settings of the serial link, for this run only.
class SerialSetupDialog : public QDialog
{
public:
    // Port 11, for example, gives a list running from COM1 to COM12. Rates and byte sizes not in
    // their lists give -1 from indexOf and so show no choice.
    SerialSetupDialog(const TGetDeviceDataFrm::SerialSetup &setup, QWidget *parent)
        : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
    {
        setObjectName(u"SerialSetupDialog"_qs);
        setWindowTitle(u"Serial port"_qs);
        setLayoutDirection(Qt::LeftToRight);
        auto *form = new QFormLayout(this);
        QStringList ports;
        for (int i = 0; i < qMax(CommPorts, setup.Port + 1); ++i)
            ports << comName(i);
        m_port = add(form, u"cbPort"_qs, u"Comm Port:"_qs, ports, setup.Port);
        m_baud = add(form, u"cbBaudRate"_qs, u"Baud Rate:"_qs, BaudRates,
                     BaudRates.indexOf(QString::number(setup.BaudRate)));
        m_parity = add(form, u"cbParity"_qs, u"Parity:"_qs, Parities, setup.Parity);
        m_byteSize = add(form, u"cbByteSize"_qs, u"Byte Size:"_qs, ByteSizes,
                         ByteSizes.indexOf(QString::number(setup.ByteSize)));
        m_stopBit = add(form, u"cbStopBit"_qs, u"Stop Bit:"_qs, StopBits, setup.StopBit);
        m_flow = add(form, u"cbStreamProtocol"_qs, u"Stream Protocol:"_qs, FlowControls, setup.FlowControl);
        auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
        form->addRow(buttons);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // Kept so that setup() can return the link's values for any list left without a choice.
        m_setup = setup;
    }

    // Port, parity, stop bit and flow are list indexes, while the rate and byte size are read back
    // from their text.
    TGetDeviceDataFrm::SerialSetup setup() const
    {
        TGetDeviceDataFrm::SerialSetup s = m_setup;
        // A list left without a choice keeps what the link had.
        const auto take = [](QComboBox *box, int &value) {
            if (box->currentIndex() >= 0)
                value = box->currentIndex();
        };
        take(m_port, s.Port);
        take(m_parity, s.Parity);
        take(m_stopBit, s.StopBit);
        take(m_flow, s.FlowControl);
        if (m_baud->currentIndex() >= 0)
            s.BaudRate = m_baud->currentText().toInt();
        if (m_byteSize->currentIndex() >= 0)
            s.ByteSize = m_byteSize->currentText().toInt();
        return s;
    }

private:
    // Any index outside the items, including -1, leaves the box with no choice.
    QComboBox *add(QFormLayout *form, const QString &name, const QString &label, const QStringList &items, int current)
    {
        auto *box = new QComboBox(this);
        box->setObjectName(name);
        box->addItems(items);
        box->setCurrentIndex(current >= 0 && current < items.size() ? current : -1);
        form->addRow(label, box);
        return box;
    }

    TGetDeviceDataFrm::SerialSetup m_setup;
    QComboBox *m_port, *m_baud, *m_parity, *m_byteSize, *m_stopBit, *m_flow;
};

} // namespace

// The list is capped at MaxLines blocks and the port field takes digits only. openNetwork() checks
// the port's range.
TGetDeviceDataFrm::TGetDeviceDataFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint)
    , ui(std::make_unique<Ui::TGetDeviceDataFrm>())
    , m_telnet(new TelnetLink(this))
{
    ui->setupUi(this);
    setLayoutDirection(Qt::LeftToRight);
    setModal(false);
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    ui->lbDeviceData->setMaximumBlockCount(MaxLines);
    ui->EditLANPortNo->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]*"_qs), this));
    for (int i = 0; i < CommPorts; ++i)
        ui->nrDeviceCommList->addItem(comName(i));
    // The current port is chosen before the signals are connected, so building the window does not
    // run setSerialSetup().
    ui->nrDeviceCommList->setCurrentIndex(m_setup.Port);

    // The monitor keeps a look of its own, whatever the theme.
    TFormStyler(this).SetStyle(tsOffice2003Classic);
    // The base size that fitToScreen() shrinks from. restoreTerminalOptions() replaces it.
    m_terminalFont = ui->TnEmulVT1->font();

    // The cutter is shared, and the destructor clears this sink so the cutter never calls into a
    // destroyed window.
    ExchangeLineCutter().setSink([this](const QString &line) { m_cut.append(line); });
    m_serial.setReadBufferSize(ReadBlockBytes);

    connect(ui->chkActiveStatus, &QCheckBox::toggled, this, &TGetDeviceDataFrm::activeChanged);
    // A list left without a choice (-1) or set back to the current port changes nothing.
    connect(ui->nrDeviceCommList, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index != m_setup.Port) {
            SerialSetup s = m_setup;
            s.Port = index;
            setSerialSetup(s);
        }
    });
    // Cancel leaves the setup unchanged.
    connect(ui->Button1, &QPushButton::clicked, this, [this] {
        SerialSetupDialog dialog(m_setup, this);
        if (dialog.exec() == QDialog::Accepted)
            setSerialSetup(dialog.setup());
    });
    connect(ui->nrDeviceList, &QComboBox::currentIndexChanged, this, [this] { fillPipes(); });

    // A password belongs to the host it was stored for: a changed address or
    // port does not take it along.
    for (QLineEdit *edit : {ui->EditIPAddress, ui->EditLANPortNo})
        connect(edit, &QLineEdit::textEdited, ui->EditLANPassword, &QLineEdit::clear);

    // Each signal drains every byte waiting, logs only the count and passes the block on.
    connect(&m_serial, &QSerialPort::readyRead, this, [this] {
        const QByteArray block = m_serial.readAll();
        CommLog::write(QStringLiteral("%1: %2 bytes received").arg(comName(m_setup.Port)).arg(block.size()));
        received(block);
    });
    // Errors are logged only while the port is open. A failed open is logged by openSerial()
    // itself.
    connect(&m_serial, &QSerialPort::errorOccurred, this, [this](QSerialPort::SerialPortError error) {
        if (error != QSerialPort::NoError && m_serial.isOpen())
            CommLog::write(QStringLiteral("%1: %2").arg(comName(m_setup.Port), m_serial.errorString()));
    });

    connect(m_telnet, &TelnetLink::connected, this, &TGetDeviceDataFrm::networkConnected);
    connect(m_telnet, &TelnetLink::failed, this, &TGetDeviceDataFrm::networkFailed);
    connect(m_telnet, &TelnetLink::closed, this, &TGetDeviceDataFrm::networkClosed);
    // Network data goes both to the line list and, raw, to the terminal view.
    connect(m_telnet, &TelnetLink::received, this, [this](const QByteArray &data) {
        received(data);
        ui->TnEmulVT1->write(data);
    });
    // Keys typed while the link is closed or not permitted are dropped.
    connect(ui->TnEmulVT1, &TerminalView::keyTyped, this, [this](const QByteArray &bytes) {
        if (m_telnet->isOpen() && maySendKeys())
            m_telnet->send(bytes);
    });
}

// Only a USB device this window opened is closed here.
TGetDeviceDataFrm::~TGetDeviceDataFrm()
{
    ExchangeLineCutter().setSink({});
    if (m_usbOpen)
        UsbProvider::current().close();
}

TerminalView *TGetDeviceDataFrm::terminal() const
{
    return ui->TnEmulVT1;
}

// A user setting named one-based overrides the device path: index 0 reads "SerialDevice1" and
// otherwise falls back to /dev/ttyS0.
QString TGetDeviceDataFrm::SerialDevicePath(int index)
{
    const QString set = Settings::readString(Settings::Scope::User, QStringLiteral("SerialDevice%1").arg(index + 1));
    return set.isEmpty() ? QStringLiteral("/dev/ttyS%1").arg(index) : set;
}

// Byte sizes outside 5 to 8 (the list still offers 4) and stop bit index 1 are refused. ByteSize 4
// with StopBit 1 gives "4 data bits" and "1.5 stop bits", and a setup the ports take gives an
// empty list.
QStringList TGetDeviceDataFrm::UnsupportedSerialValues(const SerialSetup &setup)
{
    QStringList out;
    if (setup.ByteSize < 5 || setup.ByteSize > 8)
        out << QStringLiteral("%1 data bits").arg(setup.ByteSize);
    if (setup.StopBit == 1)
        out << u"1.5 stop bits"_qs;
    return out;
}

// The environment variable, when set, overrides the default file beside the executable.
QString TGetDeviceDataFrm::TerminalOptionsPath()
{
    const QString set = qEnvironmentVariable("TIRVANTA_TNEMULVT_INI");
    return set.isEmpty() ? QCoreApplication::applicationDirPath() + u"/TNEMULVT.INI"_qs : set;
}

// Gives -1 without system parameters; prepare() and activeChanged() then open and fill nothing.
int TGetDeviceDataFrm::portType() const
{
    return SysParams ? SysParams->CentralPhone.PortType : -1;
}

// A ready line goes straight into the list without passing through the cutter.
void TGetDeviceDataFrm::DoSomethingWithPacket(const QString &S)
{
    addLines({S});
}

// Whatever the sink has gathered by the time feed() returns is taken, and m_cut is left empty for
// the next block.
void TGetDeviceDataFrm::received(const QByteArray &block)
{
    ExchangeLineCutter().feed(block);
    addLines(std::exchange(m_cut, {}));
}

// The lines of a block go to the list together: the list then lays out only
// the last of them, not each one (a flood of long lines held the program for
// minutes), and lines it would drop at once are never added.
void TGetDeviceDataFrm::addLines(QStringList lines)
{
    if (lines.isEmpty())
        return;
    // With MaxLines + 5 lines, the first 5 are removed before the append.
    if (lines.size() > MaxLines)
        lines.remove(0, lines.size() - MaxLines);
    ui->lbDeviceData->appendPlainText(lines.join(u'\n'));
}

// Spontaneous shows, such as the window system restoring the window, keep the list and the
// controls. Each show from code fills the controls again from the stored settings and clears the
// list.
void TGetDeviceDataFrm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!event->spontaneous()) {
        // Centred at the first showing, when the stored kind of port has
        // decided which of the three groups the width holds.
        prepare();
        fitToScreen(!m_placed);
        m_placed = true;
    }
}

// Resets the terminal to its base font, then shrinks it one point at a time until the framed
// window fits the screen or MinTerminalPoints is reached. layout()->activate() makes width() and
// height() follow each font size before they are tested.
void TGetDeviceDataFrm::fitToScreen(bool centre)
{
    QScreen *s = screen();
    if (!s)
        return;
    const QRect area = s->availableGeometry();
    // The frame the window system draws around the window; before the window
    // has one, room for a usual title bar and borders.
    QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
    if (frame.isNull())
        frame = QMargins(4, 32, 4, 4);
    const auto tooBig = [&] {
        return width() + frame.left() + frame.right() > area.width()
            || height() + frame.top() + frame.bottom() > area.height();
    };
    QFont font = m_terminalFont;
    ui->TnEmulVT1->setTerminalFont(font);
    layout()->activate();
    while (tooBig() && font.pointSize() > MinTerminalPoints) {
        font.setPointSize(font.pointSize() - 1);
        ui->TnEmulVT1->setTerminalFont(font);
        layout()->activate();
    }
    // The position is taken with the frame, so the title bar is kept on screen as well.
    QRect outer(pos(), size().grownBy(frame));
    if (centre)
        outer.moveCenter(area.center());
    // Clamps a start so the span stays within the area, aligning it to the area's start when it is
    // too long. In an area from 0 with room 1000, a span of 300 at 900 moves to 700, and a span of
    // 1200 goes to 0.
    const auto inside = [](int at, int length, int from, int room) {
        return length >= room ? from : qBound(from, at, from + room - length);
    };
    const QPoint at(inside(outer.left(), outer.width(), area.left(), area.width()),
                    inside(outer.top(), outer.height(), area.top(), area.height()));
    if (at != pos())
        move(at);
}

// A type from 0 to 2 shows only its own group and shows the terminal only for the network. Any
// other type leaves the groups as they are and fills nothing.
void TGetDeviceDataFrm::prepare()
{
    const int type = portType();
    if (type >= 0 && type <= 2) {
        ui->gbCommPort->setVisible(type == 0);
        ui->gbLANPort->setVisible(type == 1);
        ui->gbUSBPort->setVisible(type == 2);
        ui->TnEmulVT1->setVisible(type == 1);
    }
    if (type == 0) {
        prepareSerial();
    } else if (type == 1) {
        const TCentralPhone &phone = SysParams->CentralPhone;
        ui->EditIPAddress->setText(phone.IPAddress);
        ui->EditLANPortNo->setText(QString::number(phone.PortNo));
        ui->EditLANUsername->setText(phone.UserID);
        ui->EditLANPassword->setText(phone.Password);
    } else if (type == 2) {
        prepareUsb();
    }
    ui->lbDeviceData->clear();
    ui->TnEmulVT1->clear();
    ui->TnEmulVT1->write(QByteArrayLiteral("\x1b[?7h"));
}

// A stored port below 0 keeps the current setup. Indexes outside their lists keep the current
// values.
void TGetDeviceDataFrm::prepareSerial()
{
    // The values the capture service uses, so the monitor opens its port.
    const ExchangePortValues v = ExchangePortValues::read();
    if (v.ComPortNo < 0)
        return;
    SerialSetup s = m_setup;
    s.Port = v.ComPortNo;
    const auto index = [](int value, int count, int &into) {
        if (value >= 0 && value < count)
            into = value;
    };
    index(v.Parity, int(Parities.size()), s.Parity);
    index(v.StopBit, int(StopBits.size()), s.StopBit);
    index(v.StreamProtocol, int(FlowControls.size()), s.FlowControl);
    QStringList bad;
    bool ok = false;
    // Byte size and baud rate are stored as text. A value that is not a number, or a baud rate of
    // 0, keeps the current value and is named in the message.
    const int byteSize = v.ByteSize.toInt(&ok);
    if (ok)
        s.ByteSize = byteSize;
    else
        bad << QStringLiteral("Byte Size \"%1\"").arg(v.ByteSize);
    const int baud = v.BaudRate.toInt(&ok);
    if (ok && baud > 0)
        s.BaudRate = baud;
    else
        bad << QStringLiteral("Baud Rate \"%1\"").arg(v.BaudRate);
    // The setup is applied even when some values were bad; the message then describes the setup
    // actually kept.
    setSerialSetup(s);
    if (!bad.isEmpty())
        ShowMsg(QStringLiteral("The stored port settings hold no number for %1; the monitor keeps %2.")
                    .arg(bad.join(u" and "_qs), describe(m_setup)),
                MsgOkOnly, IconError);
}

// The list grows until the port has an entry: with 8 entries, port 9 adds COM9 and COM10. Blocking
// signals stops the list's handler from calling back in here.
void TGetDeviceDataFrm::setSerialSetup(const SerialSetup &setup)
{
    const bool portChanged = setup.Port != m_setup.Port;
    m_setup = setup;
    {
        const QSignalBlocker quiet(ui->nrDeviceCommList);
        while (ui->nrDeviceCommList->count() <= m_setup.Port)
            ui->nrDeviceCommList->addItem(comName(ui->nrDeviceCommList->count()));
        ui->nrDeviceCommList->setCurrentIndex(m_setup.Port);
    }
    // A closed port only stores the setup, which is applied at the next open.
    if (!m_serial.isOpen())
        return;
    // An open link follows the new settings: another port is opened anew.
    if (portChanged) {
        m_serial.close();
        CommLog::write(u"Serial port closed"_qs);
        // Unticking after a failed reopen finds the port already closed, so activeChanged() has
        // nothing more to close.
        if (!openSerial())
            untick();
    } else if (!applySerialSetup()) {
        m_serial.close();
        untick();
    }
}

// Both lists are filled with signals blocked, so fillPipes() runs once, explicitly, after the
// device is chosen. A stored device or pipe index beyond its list leaves no choice.
void TGetDeviceDataFrm::prepareUsb()
{
    const QList<UsbDevice> devices = UsbProvider::current().devices();
    const int stored = ExchangePortValues::read().USBDevice;
    {
        const QSignalBlocker quiet(ui->nrDeviceList);
        ui->nrDeviceList->clear();
        for (const UsbDevice &d : devices)
            ui->nrDeviceList->addItem(d.text);
        if (stored >= 0)
            ui->nrDeviceList->setCurrentIndex(stored < devices.size() ? stored : -1);
    }
    fillPipes();
    if (stored >= 0) {
        const ExchangePortValues v = ExchangePortValues::read();
        ui->ePipeIn->setCurrentIndex(v.USBPipeIn < ui->ePipeIn->count() ? v.USBPipeIn : -1);
        ui->ePipeOut->setCurrentIndex(v.USBPipeOut < ui->ePipeOut->count() ? v.USBPipeOut : -1);
    }
}

// Each pipe entry carries its endpoint address as data. The pipe boxes are disabled when the
// chosen device offers none.
void TGetDeviceDataFrm::fillPipes()
{
    const int index = ui->nrDeviceList->currentIndex();
    const QList<UsbDevice> devices = UsbProvider::current().devices();
    ui->ePipeIn->clear();
    ui->ePipeOut->clear();
    if (index >= 0 && index < devices.size()) {
        for (const UsbEndpoint &e : devices.at(index).in)
            ui->ePipeIn->addItem(e.text, e.address);
        for (const UsbEndpoint &e : devices.at(index).out)
            ui->ePipeOut->addItem(e.text, e.address);
    }
    ui->ePipeIn->setEnabled(ui->ePipeIn->count() > 0);
    ui->ePipeOut->setEnabled(ui->ePipeOut->count() > 0);
}

// Unchecking emits toggled, so activeChanged(false) closes the link. When the box is already
// unchecked nothing happens.
void TGetDeviceDataFrm::untick()
{
    ui->chkActiveStatus->setChecked(false);
}

// Each port type opens or closes its own link, and a failed open unticks the box again.
void TGetDeviceDataFrm::activeChanged(bool active)
{
    switch (portType()) {
    case 0:
        if (!active) {
            if (m_serial.isOpen()) {
                m_serial.close();
                CommLog::write(QStringLiteral("%1 closed").arg(comName(m_setup.Port)));
            }
        } else if (!openSerial()) {
            untick();
        }
        break;
    case 1:
        if (active) {
            openNetwork();
        } else {
            const QString status = ui->StatusLabel->text();
            m_telnet->close();
            // A close is logged only for a connection in progress or made. networkFailed() sets
            // the status before it unticks, so a failure does not also log a close.
            if (status == Connecting || status == Connected) {
                ui->StatusLabel->setText(NotConnected);
                CommLog::write(u"Network connection closed"_qs);
            }
        }
        break;
    case 2:
        if (!active) {
            if (m_usbOpen) {
                UsbProvider::current().close();
                m_usbOpen = false;
                CommLog::write(u"USB device closed"_qs);
            }
        } else if (!openUsb()) {
            untick();
        }
        break;
    default:
        break;
    }
}

// Unsupported values are refused before the device is touched. After a successful open the
// settings are applied, and a failure there closes the port again so it is never left open with
// other settings.
bool TGetDeviceDataFrm::openSerial()
{
    const QString name = comName(m_setup.Port);
    const QStringList unsupported = UnsupportedSerialValues(m_setup);
    if (!unsupported.isEmpty()) {
        ShowMsg(QStringLiteral("%1 cannot be opened: this system's serial ports do not take %2.")
                    .arg(name, unsupported.join(u" or "_qs)),
                MsgOkOnly, IconError);
        return false;
    }
    const QString path = SerialDevicePath(m_setup.Port);
    m_serial.setPortName(path);
    if (!m_serial.open(QIODevice::ReadWrite)) {
        const QString reason = m_serial.errorString();
        CommLog::write(QStringLiteral("%1 (%2) not opened: %3").arg(name, path, reason));
        ShowMsg(QStringLiteral("%1 (%2) cannot be opened: %3").arg(name, path, reason), MsgOkOnly, IconError);
        return false;
    }
    if (!applySerialSetup()) {
        m_serial.close();
        return false;
    }
    CommLog::write(QStringLiteral("%1 (%2) opened, %3").arg(name, path, describe(m_setup)));
    return true;
}

// The settings are tried in order and the first one the port refuses is named. The arrays follow
// the list orders, and indexes are clamped, so -1 uses the first entry and 7 the last. ByteSize 5
// to 8 matches QSerialPort's DataBits values directly.
bool TGetDeviceDataFrm::applySerialSetup()
{
    static const QSerialPort::Parity parity[] = {QSerialPort::NoParity, QSerialPort::OddParity,
                                                 QSerialPort::EvenParity, QSerialPort::MarkParity,
                                                 QSerialPort::SpaceParity};
    static const QSerialPort::StopBits stop[] = {QSerialPort::OneStop, QSerialPort::OneAndHalfStop,
                                                 QSerialPort::TwoStop};
    static const QSerialPort::FlowControl flow[] = {QSerialPort::NoFlowControl, QSerialPort::SoftwareControl,
                                                    QSerialPort::HardwareControl};
    const QStringList unsupported = UnsupportedSerialValues(m_setup);
    QString failed;
    if (!unsupported.isEmpty())
        failed = unsupported.join(u" or "_qs);
    else if (!m_serial.setBaudRate(m_setup.BaudRate))
        failed = QStringLiteral("%1 baud").arg(m_setup.BaudRate);
    else if (!m_serial.setDataBits(QSerialPort::DataBits(m_setup.ByteSize)))
        failed = QStringLiteral("%1 data bits").arg(m_setup.ByteSize);
    else if (!m_serial.setParity(parity[qBound(0, m_setup.Parity, 4)]))
        failed = QStringLiteral("parity %1").arg(Parities.value(m_setup.Parity));
    else if (!m_serial.setStopBits(stop[qBound(0, m_setup.StopBit, 2)]))
        failed = QStringLiteral("%1 stop bits").arg(StopBits.value(m_setup.StopBit));
    else if (!m_serial.setFlowControl(flow[qBound(0, m_setup.FlowControl, 2)]))
        failed = QStringLiteral("flow control %1").arg(FlowControls.value(m_setup.FlowControl));
    if (failed.isEmpty())
        return true;
    const QString name = comName(m_setup.Port);
    CommLog::write(QStringLiteral("%1: %2 not applied").arg(name, failed));
    ShowMsg(QStringLiteral("%1 cannot be used: this system's serial ports do not take %2.").arg(name, failed),
            MsgOkOnly, IconError);
    return false;
}

// repaint() shows "Connecting" at once, before the connection is started. Any earlier link is
// closed first.
void TGetDeviceDataFrm::openNetwork()
{
    ui->StatusLabel->setText(Connecting);
    ui->StatusLabel->repaint();
    m_telnet->close();
    const QString host = ui->EditIPAddress->text().trimmed();
    bool ok = false;
    const uint port = ui->EditLANPortNo->text().toUInt(&ok);
    // The port must lie from 1 to 65535; "70000" or an empty field fails and unticks the box
    // through networkFailed().
    if (!ok || port == 0 || port > 65535) {
        networkFailed(QStringLiteral("port \"%1\" is not a port number").arg(ui->EditLANPortNo->text()));
        return;
    }
    if (host.isEmpty()) {
        networkFailed(u"no address"_qs);
        return;
    }
    // Terminal options are loaded for the host before connecting, which may resize the window.
    restoreTerminalOptions(host);
    CommLog::write(QStringLiteral("Connecting to %1 port %2").arg(host).arg(port));
    m_telnet->open(host, quint16(port));
}

void TGetDeviceDataFrm::networkConnected()
{
    ui->StatusLabel->setText(Connected);
    CommLog::write(u"Network connection made"_qs);
    const QString user = ui->EditLANUsername->text();
    // Without a user name no login is sent.
    if (user.isEmpty())
        return;
    // The exchange reads its login a byte per character, without waiting for
    // prompts; CR goes out bare.
    QByteArray login;
    // Each character keeps only its low byte: U+00E9 goes out as 0xE9, U+0141 as 0x41. An empty
    // password still sends its CR.
    for (const QChar c : user + u'\r' + ui->EditLANPassword->text() + u'\r')
        login.append(char(c.unicode() & 0xff));
    m_telnet->send(login);
    CommLog::write(QStringLiteral("Login sent for user %1").arg(user));
}

// The status is set to Not connected before unticking, so activeChanged() does not log a second
// close.
void TGetDeviceDataFrm::networkFailed(const QString &reason)
{
    ui->TnEmulVT1->writeText(u"Connection failed: "_qs + reason + u"\r\n"_qs);
    CommLog::write(u"Connection failed: "_qs + reason);
    m_telnet->close();
    ui->StatusLabel->setText(NotConnected);
    untick();
}

// Unticking runs the close path of activeChanged(), which closes the link object.
void TGetDeviceDataFrm::networkClosed()
{
    CommLog::write(u"Network connection closed by the far end"_qs);
    untick();
    ui->StatusLabel->setText(NotConnected);
}

// The device is opened by its index in the provider's list. m_usbOpen lets unticking and the
// destructor close only a device this window opened.
bool TGetDeviceDataFrm::openUsb()
{
    const int index = ui->nrDeviceList->currentIndex();
    if (index < 0) {
        ShowMsg(u"No USB device is chosen."_qs, MsgOkOnly, IconError);
        return false;
    }
    if (!UsbProvider::current().open(index)) {
        CommLog::write(QStringLiteral("USB device %1 not opened").arg(ui->nrDeviceList->currentText()));
        ShowMsg(QStringLiteral("The USB device %1 cannot be opened.").arg(ui->nrDeviceList->currentText()), MsgOkOnly,
                IconError);
        return false;
    }
    m_usbOpen = true;
    CommLog::write(QStringLiteral("USB device %1 opened").arg(ui->nrDeviceList->currentText()));
    return true;
}

// Does nothing unless the options file exists.
void TGetDeviceDataFrm::restoreTerminalOptions(const QString &host)
{
    const QString path = TerminalOptionsPath();
    if (!QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    // Hosts are section names; a "/" would open a nested section.
    ini.beginGroup(QString(host).replace(u'/', u'_'));
    QFont font = ui->TnEmulVT1->font();
    const QString family = ini.value(u"FontName"_qs).toString();
    if (!family.isEmpty())
        font.setFamily(family);
    // A missing or non-numeric size reads as 0, and any size outside 6 to 24 keeps the current
    // one.
    const int size = ini.value(u"FontSize"_qs).toInt();
    if (size >= 6 && size <= 24)
        font.setPointSize(size);
    ini.endGroup();
    // The window is refitted without being centred, since the new font may change its size.
    m_terminalFont = font;
    fitToScreen();
}

void TGetDeviceDataFrm::done(int r)
{
    // Closing the window closes its link; the window is kept for the run.
    if (m_serial.isOpen()) {
        m_serial.close();
        CommLog::write(QStringLiteral("%1 closed").arg(comName(m_setup.Port)));
    }
    // Unticking closes a network or USB link through activeChanged(); the serial port is already
    // closed above.
    untick();
    QDialog::done(r);
}

// The owner is the opener's top-level window, or none for a null opener.
void OpenDeviceDataMonitor(QWidget *opener)
{
    QWidget *owner = opener ? opener->window() : nullptr;
    if (!Monitor) {
        Monitor = new TGetDeviceDataFrm(owner);
    } else if (Monitor->parentWidget() != owner) {
        // A window of the opener's stays usable while the opener is modal.
        const QPoint at = Monitor->pos();
        const bool shown = Monitor->isVisible();
        // setParent() hides the widget, so its position and shown state are saved first and
        // restored after.
        Monitor->setParent(owner, Monitor->windowFlags());
        Monitor->move(at);
        if (shown)
            Monitor->show();
    }
    Monitor->show();
    Monitor->raise();
    Monitor->activateWindow();
}

// Null until a monitor is made, and again after it is destroyed.
TGetDeviceDataFrm *DeviceDataMonitor()
{
    return Monitor.data();
}
