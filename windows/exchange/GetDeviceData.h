#pragma once
// The exchange data monitor: opens its own link to the exchange over the kind
// of port stored in the system parameters and lists the lines the exchange
// sends, so an administrator can check the link and read the line layout.
//
// It stores nothing. Of its own accord it sends only the optional network
// login; keys typed into the terminal pane reach the exchange only for a user
// who may change the system settings.
//
// Serial ports: "COM n" is the device named by the user setting
// "SerialDevice<n>" ("SerialDevice1" … "SerialDevice8"), /dev/ttyS<n-1> when
// that is empty.
//
// Terminal options per host come from "TNEMULVT.INI" in the program's folder
// ($TIRVANTA_TNEMULVT_INI overrides it): the monitor only reads it, so an
// administrator keeps one copy beside the program for every user.

#include <QDialog>
#include <QFont>
#include <QSerialPort>
#include <QStringList>

#include <memory>

class TelnetLink;
class TerminalView;
namespace Ui { class TGetDeviceDataFrm; }

class TGetDeviceDataFrm : public QDialog
{
    Q_OBJECT

public:
    // The serial link's settings, in the encodings of the stored port values.
    struct SerialSetup
    {
        int Port = 0;       // 0 is COM1
        int BaudRate = 9600;
        int Parity = 0;     // none, odd, even, mark, space
        int ByteSize = 8;
        int StopBit = 2;    // one, one and a half, two
        int FlowControl = 2; // none, XON/XOFF, hardware
        bool operator==(const SerialSetup &) const = default;
    };

    static constexpr int MaxLines = 5000; // lines kept in the list, newest last
    // Bytes taken from the serial line in one turn of the event loop, at most
    // (the network link takes as much): a flood waits in the link, and every
    // window of the program keeps answering.
    static constexpr qint64 ReadBlockBytes = 32 * 1024;

    explicit TGetDeviceDataFrm(QWidget *parent = nullptr);
    ~TGetDeviceDataFrm() override;

    // Adds S as a new line at the end of the list.
    void DoSomethingWithPacket(const QString &S);

    SerialSetup serialSetup() const { return m_setup; }
    // Takes effect on the open port at once; not stored.
    void setSerialSetup(const SerialSetup &setup);

    // The device of "COM <index + 1>".
    static QString SerialDevicePath(int index);
    // The settings this machine's serial driver cannot apply, named ("4 data
    // bits"); empty when all can be.
    static QStringList UnsupportedSerialValues(const SerialSetup &setup);
    static QString TerminalOptionsPath();

    bool serialOpen() const { return m_serial.isOpen(); }
    TerminalView *terminal() const;

    // Keeps the whole window, frame included, inside the screen's free area:
    // the terminal's letters get smaller (down to MinTerminalPoints) until
    // the window fits, and the window moves inside the area; centred when
    // `centre` is set.
    void fitToScreen(bool centre = false);
    static constexpr int MinTerminalPoints = 6;

public slots:
    void done(int r) override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void prepare();
    void prepareSerial();
    void prepareUsb();
    void fillPipes();
    void activeChanged(bool active);
    bool openSerial();
    bool applySerialSetup();
    void openNetwork();
    void networkConnected();
    void networkFailed(const QString &reason);
    void networkClosed();
    bool openUsb();
    void untick();
    void received(const QByteArray &block);
    void addLines(QStringList lines);
    void restoreTerminalOptions(const QString &host);
    void configureSerial();

    int portType() const;

    std::unique_ptr<Ui::TGetDeviceDataFrm> ui;
    QSerialPort m_serial;
    SerialSetup m_setup;
    TelnetLink *m_telnet;
    bool m_usbOpen = false;
    QStringList m_cut;    // lines cut from the block being read
    QFont m_terminalFont; // the terminal's font before any fitting
    bool m_placed = false; // centred once, at the first showing
};

// Creates the monitor on first use, keeps it for the run and shows it without
// waiting; `opener` stays usable, also when it is a modal window.
void OpenDeviceDataMonitor(QWidget *opener);
// The monitor when one has been made, else nullptr.
TGetDeviceDataFrm *DeviceDataMonitor();
