#pragma once
// The exchange model layout editor: shows where each item of a call stands in
// the lines of one exchange model, stores changes to that layout, and keeps
// the model's text replacements. It opens on the model the system parameters
// name; new models are not made here.
//
// A stored format or kind that the lists do not offer is shown as no choice
// and written back unchanged, so opening and saving a layout never loses a
// value the capture service relies on.

#include <QDialog>

#include <memory>

class ListLoad;
class QComboBox;
class QLineEdit;
class QSpinBox;
class QTableWidget;
class TDevicesSettings;
namespace Ui { class TCentralPhoneModelFrm; }

class TCentralPhoneModelFrm : public QDialog
{
    Q_OBJECT

public:
    // The offered choices, in their list order.
    static const QStringList TimeFormats;
    static const QStringList DateFormats;
    static const QStringList DurationFormats;
    static const QStringList Kinds;
    // Position and length boxes offer 0 to 200; three of them take any
    // three-digit number.
    static constexpr int MaxPosition = 200;
    static constexpr int MaxUnclamped = 999;

    explicit TCentralPhoneModelFrm(QWidget *parent = nullptr);
    ~TCentralPhoneModelFrm() override;

    // The key of the model shown (0 before any).
    int ShownDeviceID() const { return m_shownDeviceId; }

    void LoadModelList();
    void ShowModel();
    void LoadReplacements(int DeviceID);
    void SaveModel();

    // The index of the format in the list: the same text first, then the
    // same letters in another case; -1 when the list does not offer it.
    static int FormatIndex(const QStringList &formats, const QString &format);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void applyRights();
    void showLayout(const TDevicesSettings &d);
    void takeLayout(TDevicesSettings &d) const;
    void setEntriesReadOnly(bool readOnly);
    void addReplacement();
    void deleteReplacement();
    void gridCellClicked(int row);

    std::unique_ptr<Ui::TCentralPhoneModelFrm> ui;
    int m_shownDeviceId = 0;
    QString m_shownModel;
    ListLoad *m_lists = nullptr;
};
