/*
 * Edits the exchange's model and link. Each showing rereads the USB device list and then fills
 * every control from the system parameters and the stored port values. Saving checks the network
 * port and address first, then reloads and updates the system parameters, and then writes the
 * serial and USB values. The OK button closes the window only when all of that succeeds. The
 * monitor button opens the shared data monitor over this window.
 */
#include "PortSettingsUnit.h"
#include "ui_PortSettingsUnit.h"

#include "ExchangePortValues.h"
#include "General.h"
#include "ListLoad.h"
#include "GetDeviceData.h"
#include "ImageModuleUnit.h"
#include "MsgKinds.h"
#include "UnitDevices.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHostAddress>
#include <QRegularExpression>
#include <QGroupBox>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>

// The serial values are stored as indexes into these lists, except the baud rate and byte size,
// which are stored as their text.
const QStringList TPortSettingsFrm::PortNos = {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"),
                                               QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                               QStringLiteral("7"), QStringLiteral("8")};
const QStringList TPortSettingsFrm::BaudRates = {
    QStringLiteral("75"),    QStringLiteral("110"),   QStringLiteral("134"),   QStringLiteral("150"),
    QStringLiteral("300"),   QStringLiteral("600"),   QStringLiteral("1200"),  QStringLiteral("1800"),
    QStringLiteral("2400"),  QStringLiteral("4800"),  QStringLiteral("7200"),  QStringLiteral("9600"),
    QStringLiteral("14400"), QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
    QStringLiteral("115200"), QStringLiteral("128000")};
const QStringList TPortSettingsFrm::Parities = {QStringLiteral("None"), QStringLiteral("Odd"), QStringLiteral("Even"),
                                                QStringLiteral("Mark"), QStringLiteral("Space")};
const QStringList TPortSettingsFrm::ByteSizes = {QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6"),
                                                 QStringLiteral("7"), QStringLiteral("8")};
const QStringList TPortSettingsFrm::StopBits = {QStringLiteral("1"), QStringLiteral("1.5"), QStringLiteral("2")};
const QStringList TPortSettingsFrm::StreamProtocols = {QStringLiteral("None"), QStringLiteral("XonXoff"),
                                                       QStringLiteral("Hardware")};

const QString TPortSettingsFrm::SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString TPortSettingsFrm::PortRangeText =
    QStringLiteral("شماره پورت شبکه (Port No) باید عددی از 1 تا 65535 باشد. چیزی ثبت نشد.");
const QString TPortSettingsFrm::AddressText =
    QStringLiteral("نشانی شبکه (IP Address) باید یک نشانی IPv4 یا IPv6 یا نام یک میزبان باشد. چیزی ثبت نشد.");
const QString TPortSettingsFrm::NoDeviceText = QStringLiteral("ابتدا یک دستگاه USB را انتخاب کنید.");
// The file name, the rule and the commands are embedded left to right (LRE
// ... PDF), each on a line of its own, so that the right-to-left message
// keeps them readable as typed.
const QString TPortSettingsFrm::UdevRuleText = QStringLiteral(
    "در لینوکس برای این دستگاه درایوری لازم نیست و چیزی نصب نمی‌شود.\n"
    "برای آنکه سرویس دریافت اطلاعات بدون دسترسی مدیر سیستم به دستگاه دسترسی داشته باشد، "
    "مدیر سیستم این قاعده را در پرونده زیر می‌نویسد:\n"
    "\u202A/etc/udev/rules.d/70-tirvanta-usb.rules\u202C\n\n"
    "\u202ASUBSYSTEM==\"usb\", ATTRS{idVendor}==\"%1\", ATTRS{idProduct}==\"%2\", MODE=\"0660\", GROUP=\"plugdev\"\u202C\n\n"
    "و سپس قواعد را دوباره بار می‌کند:\n"
    "\u202Audevadm control --reload-rules\u202C\n"
    "\u202Audevadm trigger\u202C");

namespace {

// An IPv4 or IPv6 address, or a host name (letters, digits and "-" in dot-
// separated labels of at most 63 characters, none starting or ending with
// "-"; at most 253 characters in all). Digits and dots alone are meant as an
// IPv4 address and must be one ("999.1.1.1" is no host).
bool isHostAddress(const QString &text)
{
    static const QRegularExpression blank(QStringLiteral("\\s"));
    if (text.contains(blank)) // the address parser would overlook them
        return false;
    static const QRegularExpression dotted(QStringLiteral("^[0-9.]+$"));
    if (dotted.match(text).hasMatch()) {
        static const QRegularExpression ipv4(
            QStringLiteral("^((25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])\\.){3}(25[0-5]|2[0-4][0-9]|1[0-9][0-9]|[1-9]?[0-9])$"));
        return ipv4.match(text).hasMatch();
    }
    // Any other text that parses as an address, such as "::1", is accepted.
    if (QHostAddress(text).protocol() != QAbstractSocket::UnknownNetworkLayerProtocol)
        return true;
    static const QRegularExpression label(QStringLiteral("^[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?$"));
    // The length limits apply only to host names; an empty text is refused.
    if (text.isEmpty() || text.size() > 253)
        return false;
    const QStringList labels = text.split(u'.');
    // "a..b" gives an empty label, and that fails the label rule.
    return std::all_of(labels.begin(), labels.end(), [](const QString &l) { return label.match(l).hasMatch(); });
}


// An initial value that is not in the list leaves the list without a choice.
void fill(QComboBox *list, const QStringList &items, const QString &initial)
{
    list->addItems(items);
    list->setCurrentIndex(items.indexOf(initial));
}

// An index beyond the list, or -1, leaves the list without a choice.
void choose(QComboBox *list, int index)
{
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

QString chosenText(const QComboBox *list)
{
    // An empty text stands for "no choice", so an unchosen list saves as empty text rather than as
    // a leftover entry.
    return list->currentIndex() >= 0 ? list->currentText() : QString();
}

} // namespace

TPortSettingsFrm::TPortSettingsFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TPortSettingsFrm>())
    , m_portType(new QButtonGroup(this))
{
    // The button ids 0, 1 and 2 below are the stored PortType values, and PortTypeIndex reads them
    // back through checkedId.
    ui->setupUi(this);
    m_lists = new ListLoad(this);

    fill(ui->cbPortNo, PortNos, QStringLiteral("1"));
    fill(ui->cbBaudRate, BaudRates, QStringLiteral("19200"));
    fill(ui->cbParity, Parities, QStringLiteral("None"));
    fill(ui->cbByteSize, ByteSizes, QStringLiteral("8"));
    fill(ui->cbStopBit, StopBits, QStringLiteral("1"));
    fill(ui->cbStreamProtocol, StreamProtocols, QStringLiteral("None"));
    // Keeps the box to digits only; the range is checked in SaveSettings.
    ui->EditLANPortNo->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), ui->EditLANPortNo));

    m_portType->addButton(ui->rbRS232, 0);
    m_portType->addButton(ui->rbLAN, 1);
    m_portType->addButton(ui->rbUSB, 2);
    m_portType->setExclusive(true);
    // The three groups share one place; the window is sized for the largest.
    for (QGroupBox *group : {ui->gbCommPort, ui->gbLANPort, ui->gbUSBPort}) {
        QSizePolicy policy = group->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        group->setSizePolicy(policy);
    }

    ui->GetDeviceDataBtn->setIcon(QIcon::fromTheme(QStringLiteral("utilities-terminal")));
    ui->OKBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelBtn->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));

    connect(m_portType, &QButtonGroup::idClicked, this, &TPortSettingsFrm::showPortGroup);
    connect(ui->nrDeviceList, &QComboBox::currentIndexChanged, this, &TPortSettingsFrm::deviceChanged);
    connect(ui->ePipeIn, &QComboBox::currentIndexChanged, this, &TPortSettingsFrm::UpdatePipeControls);
    connect(ui->InstallUSBBtn, &QPushButton::clicked, this, &TPortSettingsFrm::InstallDriver);
    connect(ui->OKBtn, &QPushButton::clicked, this, [this] {
        if (SaveSettings())
            accept();
    });
    connect(ui->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(ui->GetDeviceDataBtn, &QToolButton::clicked, this, [this] { OpenDeviceDataMonitor(this); });

    // The group visibility and the rights are set after the lists and devices exist; showEvent
    // fills in the stored values later.
    LoadModelList();
    refreshDevices();
    showPortGroup();
    applyRights();
    TFormStyler(this).CopyFrom(AppStyler());
    adjustSize();
    // The window is at least 420 pixels wide and cannot be resized; the hidden groups still hold
    // their space, so switching port types does not change its size.
    setFixedSize(sizeHint().expandedTo(QSize(420, 0)));
}

TPortSettingsFrm::~TPortSettingsFrm() = default;

void TPortSettingsFrm::applyRights()
{
    // With no current user, a default-built permission is used, and the rights it carries decide
    // whether the buttons are enabled.
    const TPermission rights = CurUser ? CurUser->UserUtils.SystemManagement : TPermission();
    // Saving needs the modify or the write right; without either, OK and Cancel are both disabled.
    const bool change = rights.pModify || rights.pWrite;
    ui->OKBtn->setEnabled(change);
    ui->CancelBtn->setEnabled(change);
}

// Read off the interface thread; once the list has come it shows the stored
// model, as ShowSettings does.
void TPortSettingsFrm::LoadModelList()
{
    {
        // The list is emptied at once, so a model left from an earlier load cannot stay on show
        // while the new list is loading.
        const QSignalBlocker quiet(ui->cbCentralPhoneModel);
        ui->cbCentralPhoneModel->clear();
    }
    m_lists->start([] { return DataCall::listsOf(TDevicesSettings().GetAll()); }, [this](DataCall::Lists &lists) {
        const QSignalBlocker quiet(ui->cbCentralPhoneModel);
        ui->cbCentralPhoneModel->clear();
        for (StoredProc &list = *lists[0]; !list.eof(); list.next())
            ui->cbCentralPhoneModel->addItem(list.text(QStringLiteral("ModelName")));
        // The stored Model is 1-based: Model 3 picks the third row (index 2), and Model 0, or a
        // model past the list, leaves no choice.
        ui->cbCentralPhoneModel->setCurrentIndex(-1);
        choose(ui->cbCentralPhoneModel, (SysParams ? SysParams->CentralPhone : TCentralPhone()).Model - 1);
    });
}

void TPortSettingsFrm::showEvent(QShowEvent *event)
{
    // The devices are read again first, because ShowSettings picks the stored USB device by its
    // place in this list.
    refreshDevices();
    ShowSettings();
    QDialog::showEvent(event);
}

int TPortSettingsFrm::PortTypeIndex() const
{
    return m_portType->checkedId();
}

void TPortSettingsFrm::setPortTypeIndex(int index)
{
    // A known id just checks its button.
    if (QAbstractButton *button = m_portType->button(index)) {
        button->setChecked(true);
        return;
    }
    // An exclusive group will not let its checked button be unchecked, so exclusivity is lifted
    // while all three are cleared; PortTypeIndex then gives -1.
    m_portType->setExclusive(false);
    for (QAbstractButton *button : m_portType->buttons())
        button->setChecked(false);
    m_portType->setExclusive(true);
}

void TPortSettingsFrm::showPortGroup()
{
    const int index = PortTypeIndex();
    ui->gbCommPort->setVisible(index == 0);
    ui->gbLANPort->setVisible(index == 1);
    // With no port type chosen (-1), the USB group is the one shown.
    ui->gbUSBPort->setVisible(index != 0 && index != 1);
}

void TPortSettingsFrm::ShowSettings()
{
    const TCentralPhone phone = SysParams ? SysParams->CentralPhone : TCentralPhone();
    choose(ui->cbCentralPhoneModel, phone.Model - 1);
    setPortTypeIndex(phone.PortType);

    const ExchangePortValues port = ExchangePortValues::read();
    // When ComPortNo is negative, the serial lists keep what they show.
    if (port.ComPortNo >= 0) {
        choose(ui->cbPortNo, port.ComPortNo);
        // The baud rate is found by its text: "19200" picks index 13, and a text not in the list
        // leaves no choice.
        ui->cbBaudRate->setCurrentIndex(BaudRates.indexOf(port.BaudRate));
        choose(ui->cbParity, port.Parity);
        ui->cbByteSize->setCurrentIndex(ByteSizes.indexOf(port.ByteSize));
        choose(ui->cbStopBit, port.StopBit);
        choose(ui->cbStreamProtocol, port.StreamProtocol);
    }

    ui->EditIPAddress->setText(phone.IPAddress);
    ui->EditLANPortNo->setText(QString::number(phone.PortNo));
    ui->EditLANUsername->setText(phone.UserID);
    ui->EditLANPassword->setText(phone.Password);

    if (port.USBDevice >= 0) {
        // A stored device index past the devices present now is treated as no device.
        const int device = port.USBDevice < m_devices.size() ? port.USBDevice : -1;
        {
            // Signals are blocked and deviceChanged is called once by hand, so it runs even when
            // the index does not change.
            const QSignalBlocker quiet(ui->nrDeviceList);
            ui->nrDeviceList->setCurrentIndex(device);
        }
        deviceChanged(device);
        if (device >= 0) {
            // The pipes are chosen only after fillPipes has rebuilt their lists for this device.
            choose(ui->ePipeIn, port.USBPipeIn);
            choose(ui->ePipeOut, port.USBPipeOut);
        }
    }
    showPortGroup();
}

void TPortSettingsFrm::refreshDevices()
{
    // Devices come and go between showings: keep the chosen one when it is
    // still there, wherever it now stands in the list.
    const UsbDevice chosen = m_usbDevice >= 0 ? m_devices.at(m_usbDevice) : UsbDevice();
    m_devices = UsbProvider::current().devices();
    int keep = -1;
    for (int i = 0; i < m_devices.size() && m_usbDevice >= 0 && keep < 0; ++i) {
        const UsbDevice &d = m_devices.at(i);
        if (d.bus == chosen.bus && d.port == chosen.port && d.vendorId == chosen.vendorId
            && d.productId == chosen.productId)
            keep = i;
    }
    const QSignalBlocker quiet(ui->nrDeviceList);
    ui->nrDeviceList->clear();
    for (const UsbDevice &d : m_devices)
        ui->nrDeviceList->addItem(d.text);
    // When the device is gone, keep is -1, so there is no choice and the pipe lists are disabled.
    ui->nrDeviceList->setCurrentIndex(keep);
    m_usbDevice = keep;
    UpdatePipeControls();
}

void TPortSettingsFrm::UpdatePipeControls()
{
    const bool device = m_usbDevice >= 0;
    ui->ePipeIn->setEnabled(device);
    ui->ePipeOut->setEnabled(device);
}

void TPortSettingsFrm::deviceChanged(int index)
{
    // -1 from an emptied list, or an index out of range, counts as no device.
    m_usbDevice = index >= 0 && index < m_devices.size() ? index : -1;
    UpdatePipeControls();
    fillPipes();
}

void TPortSettingsFrm::fillPipes()
{
    if (m_usbDevice < 0)
        return; // the lists keep what they hold
    const UsbDevice &d = m_devices.at(m_usbDevice);
    const QSignalBlocker quietIn(ui->ePipeIn);
    const QSignalBlocker quietOut(ui->ePipeOut);
    ui->ePipeIn->clear();
    ui->ePipeOut->clear();
    // Each item carries its endpoint address as its data.
    for (const UsbEndpoint &e : d.in)
        ui->ePipeIn->addItem(e.text, e.address);
    for (const UsbEndpoint &e : d.out)
        ui->ePipeOut->addItem(e.text, e.address);
    // Nothing is chosen until the user or the stored values say so.
    ui->ePipeIn->setCurrentIndex(-1);
    ui->ePipeOut->setCurrentIndex(-1);
}

bool TPortSettingsFrm::SaveSettings()
{
    // The box takes digits only, but not every run of digits is a port
    // number. 0 stands for "none yet" while the exchange is not on the
    // network; on the network it must name a port.
    const bool lan = PortTypeIndex() == 1;
    const QString portText = ui->EditLANPortNo->text();
    bool portOk = true;
    // For example, "70000" converts but is over 65535; "0" passes for serial but is refused on the
    // network; an empty box gives 0 and is checked further on, against the stored number.
    const int portNo = portText.isEmpty() ? 0 : portText.toInt(&portOk);
    if (!portOk || portNo < 0 || portNo > 65535 || (lan && !portText.isEmpty() && portNo == 0)) {
        ShowMsg(PortRangeText, MsgOkOnly, IconError);
        ui->EditLANPortNo->setFocus();
        return false;
    }
    const QString address = ui->EditIPAddress->text();
    // An address is required on the network; for the other port types it may be empty, but any
    // text given must still be valid.
    if ((lan || !address.isEmpty()) && !isHostAddress(address)) {
        ShowMsg(AddressText, MsgOkOnly, IconError);
        ui->EditIPAddress->setFocus();
        return false;
    }
    // The row is read again so that what this window does not show is
    // written back as it stands now, not as it stood when the program started.
    if (!SysParams || !SysParams->Load()) {
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
        return false;
    }
    TCentralPhone &phone = SysParams->CentralPhone;
    // An empty box keeps the stored number, which on the network must then
    // be a port too (not the 0 of "none yet").
    if (lan && portText.isEmpty() && (phone.PortNo < 1 || phone.PortNo > 65535)) {
        ShowMsg(PortRangeText, MsgOkOnly, IconError);
        ui->EditLANPortNo->setFocus();
        return false;
    }
    // Model is 1-based: no choice (-1) is stored as 0.
    phone.Model = ui->cbCentralPhoneModel->currentIndex() + 1;
    // When no port type is chosen, the stored type is kept.
    if (PortTypeIndex() >= 0)
        phone.PortType = static_cast<unsigned short>(PortTypeIndex());
    phone.IPAddress = ui->EditIPAddress->text();
    // An empty box leaves the stored port number as it is.
    if (!portText.isEmpty())
        phone.PortNo = portNo;
    phone.UserID = ui->EditLANUsername->text();
    phone.Password = ui->EditLANPassword->text();
    if (!SysParams->Update()) {
        SysParams->Load(); // what is stored, not what was refused
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
        return false;
    }

    // These values are written after the system parameters are updated, so a failure here leaves
    // the database part saved.
    ExchangePortValues port;
    // An unchosen list stores -1, or empty text for the baud rate and byte size.
    port.ComPortNo = ui->cbPortNo->currentIndex();
    port.BaudRate = chosenText(ui->cbBaudRate);
    port.Parity = ui->cbParity->currentIndex();
    port.ByteSize = chosenText(ui->cbByteSize);
    port.StopBit = ui->cbStopBit->currentIndex();
    port.StreamProtocol = ui->cbStreamProtocol->currentIndex();
    port.USBDevice = ui->nrDeviceList->currentIndex();
    port.USBPipeIn = ui->ePipeIn->currentIndex();
    port.USBPipeOut = ui->ePipeOut->currentIndex();
    if (!port.write()) {
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
        return false;
    }
    return true;
}

void TPortSettingsFrm::InstallDriver()
{
    if (m_usbDevice < 0) {
        ShowMsg(NoDeviceText, MsgOkOnly, IconStop);
        return;
    }
    const UsbDevice &d = m_devices.at(m_usbDevice);
    // The ids are written as four lower-case hex digits, padded with zeros: vendor 0x46d becomes
    // "046d".
    ShowMsg(UdevRuleText.arg(d.vendorId, 4, 16, QLatin1Char('0')).arg(d.productId, 4, 16, QLatin1Char('0')),
            MsgOkOnly, IconInformation);
}
