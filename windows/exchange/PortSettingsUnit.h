#pragma once
// The exchange port settings: which exchange model the capture service reads
// and how it reaches the exchange (serial line, network or USB), with that
// port's parameters. The model, the kind of port and the network values go to
// the system parameters in the database; the nine serial and USB values go to
// the system settings scope, where the service reads them.
//
// Each showing fills all three port groups from what is stored, so saving
// with one kind of port chosen never blanks the values of the other two.

#include "UsbDevices.h"

#include <QDialog>

#include <memory>

class ListLoad;
class QButtonGroup;
namespace Ui { class TPortSettingsFrm; }

class TPortSettingsFrm : public QDialog
{
    Q_OBJECT

public:
    // The lists' items, in their order, and what each shows before anything is stored.
    static const QStringList PortNos;
    static const QStringList BaudRates;
    static const QStringList Parities;
    static const QStringList ByteSizes;
    static const QStringList StopBits;
    static const QStringList StreamProtocols;

    static const QString SaveFailedText;
    static const QString PortRangeText;
    static const QString AddressText;
    static const QString NoDeviceText;
    // The udev rule text, with %1 vendor id and %2 product id (four hex digits).
    static const QString UdevRuleText;

    explicit TPortSettingsFrm(QWidget *parent = nullptr);
    ~TPortSettingsFrm() override;

    void LoadModelList();
    void ShowSettings();
    void UpdatePipeControls();
    // False (window kept open) when the port number is refused or anything
    // did not land.
    bool SaveSettings();
    void InstallDriver();

    // The chosen kind of port: 0 serial, 1 network, 2 USB, -1 none.
    int PortTypeIndex() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRights();
    void setPortTypeIndex(int index);
    void showPortGroup();
    void refreshDevices();
    void deviceChanged(int index);
    void fillPipes();

    std::unique_ptr<Ui::TPortSettingsFrm> ui;
    QButtonGroup *m_portType;
    QList<UsbDevice> m_devices;
    ListLoad *m_lists = nullptr;
    int m_usbDevice = -1; // the chosen device, as the USB link keeps it
};
