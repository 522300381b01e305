/*
 * A fixed-size dialog that edits the stored layout of a phone exchange model: the positions,
 * lengths, marks, formats and kinds kept in TDevicesSettings, plus that model's replacement pairs
 * in TDevicesSettings_Replacement. Showing the dialog reads the model list, selects the stored
 * model and calls ShowModel, which fills the controls through showLayout and the grid through
 * LoadReplacements. SaveModel reloads the chosen model and writes the controls back through
 * takeLayout. m_shownDeviceId and m_shownModel record which model the controls show, so
 * addReplacement adds pairs only to that model.
 */
#include "CentralPhoneModel.h"
#include "ui_CentralPhoneModel.h"

#include "General.h"
#include "GetDeviceData.h"
#include "ImageModuleUnit.h"
#include "ListLoad.h"
#include "MsgKinds.h"
#include "StoredProc.h"
#include "UnitDevices.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QSignalBlocker>

// Formats are stored as the list's text and found again by FormatIndex, so renaming an entry
// breaks the match for values already stored. "Now" is offered for time and date, but not for
// duration.
const QStringList TCentralPhoneModelFrm::TimeFormats = {
    QStringLiteral("hhmmss"), QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm'ss\""), QStringLiteral("hhmm"),
    QStringLiteral("hh:mm"), QStringLiteral("hh:mmtt"), QStringLiteral("HH:mm:ss"), QStringLiteral("hh:mm:ss tt"),
    QStringLiteral("Now")};
const QStringList TCentralPhoneModelFrm::DateFormats = {
    QStringLiteral("MM/dd/yy"), QStringLiteral("MMddyy"), QStringLiteral("MM/dd/yyyy"), QStringLiteral("MMddyyyy"),
    QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyyMMdd"), QStringLiteral("yy/MM/dd"), QStringLiteral("yyMMdd"),
    QStringLiteral("dd/MM/yy"), QStringLiteral("ddMMyy"), QStringLiteral("dd/MM/yyyy"), QStringLiteral("ddMMyyyy"),
    QStringLiteral("MM/dd"), QStringLiteral("MMdd"), QStringLiteral("dd/MM"), QStringLiteral("ddMM"),
    QStringLiteral("yy/dd/MM"), QStringLiteral("yyddMM"), QStringLiteral("yyyy/dd/MM"), QStringLiteral("yyyyddMM"),
    QStringLiteral("Now")};
const QStringList TCentralPhoneModelFrm::DurationFormats = {
    QStringLiteral("hh:mm:ss"), QStringLiteral("hh:mm'ss"), QStringLiteral("hh:mm'ss\""), QStringLiteral("hh:mm"),
    QStringLiteral("h:mm:ss"), QStringLiteral("hhmmss"), QStringLiteral("hmmss"), QStringLiteral("mmm:ss"),
    QStringLiteral("mm:ss"), QStringLiteral("mmss"), QStringLiteral("mmmss"), QStringLiteral("sssss")};
// Kinds are stored by position, not text: showLayout selects the stored code as the index and
// takeLayout writes the index back. So 0 means IsChar and 3 means IsTime, and reordering this list
// changes what stored codes mean.
const QStringList TCentralPhoneModelFrm::Kinds = {QStringLiteral("IsChar"), QStringLiteral("IsNumeric"),
                                                  QStringLiteral("IsDate"), QStringLiteral("IsTime")};

namespace {

const QString SavedText = QStringLiteral("تغییرات ثبت گردید.");
const QString SaveFailedText = QStringLiteral("خطا در ثبت اطلاعات.");
const QString DeleteQuestion = QStringLiteral("مورد انتخاب شده حذف گردد؟");

// The grid's columns in order; KeyColumn holds each pair's TblKey and stays hidden, and
// deleteReplacement reads it to find the pair.
enum ReplacementColumn { RowNumberColumn, ReturnColumn, ReplacementColumn, KeyColumn };

// The database's sizes: longer texts are refused there, so they cannot be typed.
constexpr int NameLength = 30;
constexpr int MarkLength = 10;
constexpr int ReturnLength = 30;
constexpr int ReplacementLength = 50;

// Cells are selectable but not editable, so with the grid's NoEditTriggers the pairs change only
// through the add and delete commands.
void setItem(QTableWidget *grid, int row, int column, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    grid->setItem(row, column, item);
}

// Returns empty text for a cell with no item, such as the blank row an empty grid keeps.
QString cell(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

TCentralPhoneModelFrm::TCentralPhoneModelFrm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowCloseButtonHint)
    , ui(std::make_unique<Ui::TCentralPhoneModelFrm>())
{
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    setFixedSize(794, 520);

    ui->cbTimeOutFORMAT->addItems(TimeFormats);
    ui->cbDateOutFORMAT->addItems(DateFormats);
    ui->cbDurationOutFORMAT->addItems(DurationFormats);
    // Formats start with nothing selected and kinds at IsChar, until showLayout sets both for the
    // loaded model.
    for (QComboBox *formats : {ui->cbTimeOutFORMAT, ui->cbDateOutFORMAT, ui->cbDurationOutFORMAT})
        formats->setCurrentIndex(-1);
    for (QComboBox *kinds : {ui->cbTimeOutEQUAL, ui->cbDateOutEQUAL, ui->cbDurationOutEQUAL}) {
        kinds->addItems(Kinds);
        kinds->setCurrentIndex(0);
    }

    // spFilterPos2 and the two string-length boxes get the MaxUnclamped upper bound; every other
    // spin box gets MaxPosition. showLayout's values are clamped to these ranges.
    for (QSpinBox *box : findChildren<QSpinBox *>()) {
        const bool clamps = box != ui->spFilterPos2 && box != ui->spMaxStringLen && box != ui->spMinStringLen;
        box->setRange(0, clamps ? MaxPosition : MaxUnclamped);
        box->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
        box->setLayoutDirection(Qt::LeftToRight);
        box->setFixedWidth(58);
    }
    for (QLineEdit *mark : {ui->EditFilterEqual1, ui->EditFilterEqual2})
        mark->setFixedWidth(80);
    // Everything fits the fixed window at the application font: the general
    // group takes what it needs and the two groups below share the rest.
    ui->GroupBoxGeneral->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // Widgets whose parent is a spin box or combo box, such as their inner line edits, are
    // skipped, so only the outer control gets the fixed height of 23.
    for (QWidget *field : findChildren<QWidget *>())
        if (qobject_cast<QAbstractSpinBox *>(field) || qobject_cast<QLineEdit *>(field) || qobject_cast<QComboBox *>(field))
            if (field->parentWidget() && !qobject_cast<QAbstractSpinBox *>(field->parentWidget())
                && !qobject_cast<QComboBox *>(field->parentWidget()))
                field->setFixedHeight(23);
    // Spacing applies to every layout; margins apply only to layouts owned by a group box other
    // than the dialog itself.
    for (QLayout *layout : findChildren<QLayout *>()) {
        layout->setSpacing(3);
        if (layout->parentWidget() != this && qobject_cast<QGroupBox *>(layout->parentWidget()))
            layout->setContentsMargins(6, 4, 6, 4);
    }
    ui->EditModelName->setMaxLength(NameLength);
    for (QLineEdit *mark : {ui->EditFilterEqual1, ui->EditFilterEqual2, ui->EditRecognizeOutSTRING,
                            ui->EditRecognizeInSTRING})
        mark->setMaxLength(MarkLength);
    ui->EditReturnStr->setMaxLength(ReturnLength);
    ui->EditReplacementStr->setMaxLength(ReplacementLength);

    QTableWidget *grid = ui->AdvGridReplacement;
    grid->setColumnCount(4);
    grid->setHorizontalHeaderLabels({QStringLiteral("ردیف"), QStringLiteral("رشته جایگزین"),
                                     QStringLiteral("رشته برگشتی"), QStringLiteral("TblKey")});
    grid->verticalHeader()->hide();
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setColumnWidth(RowNumberColumn, 40);
    grid->setColumnHidden(KeyColumn, true);
    // One row is kept even with no pairs; LoadReplacements and deleteReplacement both keep at
    // least that one row.
    grid->setRowCount(1);

    // Each button carries its command (text, hint, enabled state).
    const struct { QToolButton *button; QAction *action; } commands[] = {
        {ui->PostBtn, ui->PostAction}, {ui->CancelBtn, ui->CancelAction},
        {ui->GetDeviceDataBtn, ui->GetDeviceDataAction}, {ui->AddReplanementStrBtn, ui->AddReplanementStrAction},
        {ui->DelReplanementStrBtn, ui->DelReplanementStrAction},
        {ui->PostReplanementStrBtn, ui->PostReplanementStrAction},
        {ui->CancelReplanementStrBtn, ui->CancelReplanementStrAction}};
    // With a default action, each button follows its action's text, icon and enabled state, so
    // applyRights only switches the actions.
    for (const auto &c : commands)
        c.button->setDefaultAction(c.action);
    ui->PostAction->setIcon(QIcon::fromTheme(QStringLiteral("dialog-ok-apply")));
    ui->CancelAction->setIcon(QIcon::fromTheme(QStringLiteral("dialog-cancel")));

    // ShowModel runs on every change of the current model. LoadModelList blocks this signal while
    // it fills the list, so ShowModel does not run once per item.
    connect(ui->cbCentralPhoneModel, &QComboBox::currentIndexChanged, this, &TCentralPhoneModelFrm::ShowModel);
    connect(ui->PostAction, &QAction::triggered, this, &TCentralPhoneModelFrm::SaveModel);
    connect(ui->CancelAction, &QAction::triggered, this, &QDialog::reject);
    // Add only makes the two entry edits writable; PostReplanementStrAction stores the pair.
    connect(ui->AddReplanementStrAction, &QAction::triggered, this, [this] { setEntriesReadOnly(false); });
    connect(ui->PostReplanementStrAction, &QAction::triggered, this, &TCentralPhoneModelFrm::addReplacement);
    connect(ui->CancelReplanementStrAction, &QAction::triggered, this, [this] {
        ui->EditReturnStr->clear();
        ui->EditReplacementStr->clear();
        setEntriesReadOnly(true);
    });
    connect(ui->DelReplanementStrAction, &QAction::triggered, this, &TCentralPhoneModelFrm::deleteReplacement);
    connect(grid, &QTableWidget::cellClicked, this, [this](int row, int) { gridCellClicked(row); });
    connect(ui->GetDeviceDataAction, &QAction::triggered, this, [this] { OpenDeviceDataMonitor(this); });

    applyRights();
    TFormStyler(this).CopyFrom(AppStyler());
}

// Defined here, where the generated Ui type is complete, because the unique_ptr ui must be able to
// delete it.
TCentralPhoneModelFrm::~TCentralPhoneModelFrm() = default;

void TCentralPhoneModelFrm::applyRights()
{
    const TPermission rights = CurUser ? CurUser->UserUtils.SystemManagement : TPermission();
    // With no current user, a default TPermission is used. Save, cancel and the pair commands need
    // modify or write; deleting a pair needs both modify and delete. The device data command is
    // not changed here.
    const bool change = rights.pModify || rights.pWrite;
    for (QAction *a : {ui->PostAction, ui->CancelAction, ui->AddReplanementStrAction,
                       ui->PostReplanementStrAction, ui->CancelReplanementStrAction})
        a->setEnabled(change);
    ui->DelReplanementStrAction->setEnabled(rights.pModify && rights.pDelete);
}

void TCentralPhoneModelFrm::showEvent(QShowEvent *event)
{
    // The list is read again each time the dialog is shown.
    LoadModelList();
    QDialog::showEvent(event);
}

// Read off the interface thread; the stored model is shown once the list
// has come. Its replacement pairs are read again after each change to them,
// on the interface thread, as ShowModel reads the model itself.
void TCentralPhoneModelFrm::LoadModelList()
{
    {
        const QSignalBlocker quiet(ui->cbCentralPhoneModel);
        // Cleared before the read starts so the old list is not shown while it runs; blocked so
        // ShowModel is not called for the emptied list.
        ui->cbCentralPhoneModel->clear();
    }
    m_lists->start([] { return DataCall::listsOf(TDevicesSettings().GetAll()); }, [this](DataCall::Lists &lists) {
        {
            const QSignalBlocker quiet(ui->cbCentralPhoneModel);
            ui->cbCentralPhoneModel->clear();
            for (StoredProc &list = *lists[0]; !list.eof(); list.next())
                ui->cbCentralPhoneModel->addItem(list.text(QStringLiteral("ModelName")));
        }
        // With no models, nothing is selected and ShowModel is not called, so the controls keep
        // their previous values.
        if (ui->cbCentralPhoneModel->count() == 0)
            return;
        // The stored model number counts from 1: 3 selects index 2, while 0 or any number above
        // the list's count selects nothing.
        const int stored = SysParams ? SysParams->CentralPhone.Model : 0;
        {
            const QSignalBlocker quiet(ui->cbCentralPhoneModel);
            ui->cbCentralPhoneModel->setCurrentIndex(stored >= 1 && stored <= ui->cbCentralPhoneModel->count()
                                                         ? stored - 1
                                                         : -1);
        }
        // Called directly because the selection above was made with signals blocked; with nothing
        // selected it loads by an empty name.
        ShowModel();
    });
}

// Tries an exact match first, then the first case-insensitive one. "HH:mm:ss" finds index 6
// exactly, while "HH:MM:SS" falls back to "hh:mm:ss" at index 1. When neither matches it returns
// -1, meaning no choice.
int TCentralPhoneModelFrm::FormatIndex(const QStringList &formats, const QString &format)
{
    const int exact = formats.indexOf(format);
    if (exact >= 0)
        return exact;
    for (int i = 0; i < formats.size(); ++i)
        if (formats[i].compare(format, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

void TCentralPhoneModelFrm::ShowModel()
{
    TDevicesSettings d;
    const QString chosen = ui->cbCentralPhoneModel->currentIndex() >= 0 ? ui->cbCentralPhoneModel->currentText() : QString();
    if (!d.Load(chosen)) {
        // The values shown stay, but they belong to no chosen model any more:
        // nothing may be added to the model shown before.
        m_shownDeviceId = 0;
        m_shownModel.clear();
        return;
    }
    ui->EditModelName->setText(d.ModelName);
    m_shownDeviceId = d.DeviceID;
    m_shownModel = d.ModelName;
    // The layout is shown before the pairs are requested, and both use the same DeviceID.
    showLayout(d);
    LoadReplacements(d.DeviceID);
}

void TCentralPhoneModelFrm::showLayout(const TDevicesSettings &d)
{
    const struct { QSpinBox *box; short value; } positions[] = {
        {ui->spFilterPos1, d.FilterPos1}, {ui->spFilterPos2, d.FilterPos2},
        {ui->spMaxStringLen, d.MaxStringLen}, {ui->spMinStringLen, d.MinStringLen},
        {ui->spTimeOutPOS, d.TimePOS}, {ui->spDateOutPOS, d.DatePOS}, {ui->spDurationOutPOS, d.DurationPOS},
        {ui->spExtensionOutPOS, d.ExtensionPOS}, {ui->spExtensionOutLENGHT, d.ExtensionLENGHT},
        {ui->spTrunkOutPOS, d.TrunkPOS}, {ui->spTrunkOutLENGHT, d.TrunkLENGHT},
        {ui->spNumberOutPOS, d.NumberPOS}, {ui->spNumberOutLENGHT, d.NumberLENGHT},
        {ui->spRecognizeOutPOS, d.RecognizeOutPOS}, {ui->spRecognizeInPOS, d.RecognizeInPOS},
        {ui->spRecognizeCommandPOS, d.RecognizeCommandPOS}, {ui->spRecognizeCommandLENGHT, d.RecognizeCommandLENGHT}};
    for (const auto &p : positions)
        p.box->setValue(p.value); // clamped to the box's range
    ui->EditFilterEqual1->setText(d.FilterEqual1);
    ui->EditFilterEqual2->setText(d.FilterEqual2);
    ui->EditRecognizeOutSTRING->setText(d.RecognizeOutSTRING);
    ui->EditRecognizeInSTRING->setText(d.RecognizeInSTRING);
    ui->cbTimeOutFORMAT->setCurrentIndex(FormatIndex(TimeFormats, d.TimeFORMAT));
    ui->cbDateOutFORMAT->setCurrentIndex(FormatIndex(DateFormats, d.DateFORMAT));
    ui->cbDurationOutFORMAT->setCurrentIndex(FormatIndex(DurationFormats, d.DurationFORMAT));
    // A code outside Kinds shows as no choice: 7 gives -1, and takeLayout then keeps 7 when
    // saving.
    const auto kind = [](unsigned short code) { return code < Kinds.size() ? int(code) : -1; };
    ui->cbTimeOutEQUAL->setCurrentIndex(kind(d.TimeEQUAL));
    ui->cbDateOutEQUAL->setCurrentIndex(kind(d.DateEQUAL));
    ui->cbDurationOutEQUAL->setCurrentIndex(kind(d.DurationEQUAL));
}

// Takes the window's values into a layout freshly loaded from the database;
// a list with no choice leaves the stored text or kind as it is.
void TCentralPhoneModelFrm::takeLayout(TDevicesSettings &d) const
{
    d.FilterPos1 = short(ui->spFilterPos1->value());
    d.FilterEqual1 = ui->EditFilterEqual1->text();
    d.FilterPos2 = short(ui->spFilterPos2->value());
    d.FilterEqual2 = ui->EditFilterEqual2->text();
    d.MinStringLen = short(ui->spMinStringLen->value());
    d.MaxStringLen = short(ui->spMaxStringLen->value());
    d.TimePOS = short(ui->spTimeOutPOS->value());
    d.DatePOS = short(ui->spDateOutPOS->value());
    d.DurationPOS = short(ui->spDurationOutPOS->value());
    // A list with no choice keeps the loaded value, so a format FormatIndex could not find is
    // saved unchanged.
    const auto format = [](const QComboBox *list, QString &field) {
        if (list->currentIndex() >= 0)
            field = list->currentText();
    };
    format(ui->cbTimeOutFORMAT, d.TimeFORMAT);
    format(ui->cbDateOutFORMAT, d.DateFORMAT);
    format(ui->cbDurationOutFORMAT, d.DurationFORMAT);
    const auto kind = [](const QComboBox *list, unsigned short &field) {
        if (list->currentIndex() >= 0)
            field = static_cast<unsigned short>(list->currentIndex());
    };
    kind(ui->cbTimeOutEQUAL, d.TimeEQUAL);
    kind(ui->cbDateOutEQUAL, d.DateEQUAL);
    kind(ui->cbDurationOutEQUAL, d.DurationEQUAL);
    d.ExtensionPOS = short(ui->spExtensionOutPOS->value());
    d.ExtensionLENGHT = short(ui->spExtensionOutLENGHT->value());
    d.TrunkPOS = short(ui->spTrunkOutPOS->value());
    d.TrunkLENGHT = short(ui->spTrunkOutLENGHT->value());
    d.NumberPOS = short(ui->spNumberOutPOS->value());
    d.NumberLENGHT = short(ui->spNumberOutLENGHT->value());
    d.RecognizeOutPOS = short(ui->spRecognizeOutPOS->value());
    d.RecognizeOutSTRING = ui->EditRecognizeOutSTRING->text();
    d.RecognizeInPOS = short(ui->spRecognizeInPOS->value());
    d.RecognizeInSTRING = ui->EditRecognizeInSTRING->text();
    d.RecognizeCommandPOS = short(ui->spRecognizeCommandPOS->value());
    d.RecognizeCommandLENGHT = short(ui->spRecognizeCommandLENGHT->value());
}

void TCentralPhoneModelFrm::SaveModel()
{
    // The model stored is the one chosen in the list, under its listed name.
    TDevicesSettings d;
    const QString chosen = ui->cbCentralPhoneModel->currentIndex() >= 0 ? ui->cbCentralPhoneModel->currentText() : QString();
    // When the chosen name does not load, nothing is saved and no message is shown.
    if (!d.Load(chosen))
        return;
    // Loading first keeps the columns the window does not edit, such as DeviceID and ModelName, as
    // they are stored.
    takeLayout(d);
    if (d.Update())
        ShowMsg(SavedText, MsgOkOnly, IconInformation);
    else
        ShowMsg(SaveFailedText, MsgOkOnly, IconError);
}

void TCentralPhoneModelFrm::LoadReplacements(int DeviceID)
{
    QTableWidget *grid = ui->AdvGridReplacement;
    // DeviceID is captured by value, so a later ShowModel cannot change which device this call
    // reads.
    m_lists->now([DeviceID] {
        TDevicesSettings_Replacement pairs;
        pairs.DeviceID = DeviceID;
        return DataCall::listsOf(pairs.GetAll());
    }, [this, grid](DataCall::Lists &lists) {
        const auto &list = lists[0];
        grid->clearContents();
        // At least one row stays, blank when the model has no pairs; row numbers start at 1.
        grid->setRowCount(std::max(1, list->recordCount()));
        for (int row = 0; !list->eof(); list->next(), ++row) {
            setItem(grid, row, RowNumberColumn, QString::number(row + 1));
            setItem(grid, row, ReturnColumn, list->text(QStringLiteral("ReturnStr")));
            setItem(grid, row, ReplacementColumn, list->text(QStringLiteral("ReplacementStr")));
            setItem(grid, row, KeyColumn, list->text(QStringLiteral("TblKey")));
        }
        // The key column is hidden again after the refill, and only the two text columns are
        // resized to fit.
        grid->setColumnHidden(KeyColumn, true);
        grid->resizeColumnToContents(ReturnColumn);
        grid->resizeColumnToContents(ReplacementColumn);
        // Every reload sets the entry edits back to read-only, which ends any add in progress.
        setEntriesReadOnly(true);
    });
}

void TCentralPhoneModelFrm::setEntriesReadOnly(bool readOnly)
{
    ui->EditReturnStr->setReadOnly(readOnly);
    ui->EditReplacementStr->setReadOnly(readOnly);
}

void TCentralPhoneModelFrm::gridCellClicked(int row)
{
    // Clicking the blank row clears both edits, since cell returns empty text there.
    ui->EditReturnStr->setText(cell(ui->AdvGridReplacement, row, ReturnColumn));
    ui->EditReplacementStr->setText(cell(ui->AdvGridReplacement, row, ReplacementColumn));
}

void TCentralPhoneModelFrm::addReplacement()
{
    // Only to the model whose layout is shown and chosen in the list.
    if (m_shownDeviceId == 0 || ui->cbCentralPhoneModel->currentText() != m_shownModel)
        return;
    TDevicesSettings_Replacement pair;
    pair.DeviceID = m_shownDeviceId;
    pair.ReturnStr = ui->EditReturnStr->text();
    pair.ReplacementStr = ui->EditReplacementStr->text();
    // The grid is reloaded only when the insert succeeds. On failure the entries stay writable and
    // keep their text.
    if (pair.Insert())
        LoadReplacements(pair.DeviceID);
}

void TCentralPhoneModelFrm::deleteReplacement()
{
    ShowMsg(DeleteQuestion, MsgOkCancel, IconQuestion);
    // Continues only when the answer to the question leaves DlgResult at 1.
    if (DlgResult != 1)
        return;
    QTableWidget *grid = ui->AdvGridReplacement;
    // With no current row, the first row is used.
    const int row = std::max(0, grid->currentRow());
    TDevicesSettings_Replacement pair;
    // The key is read from the hidden column; on the blank row it is empty, which converts to 0.
    pair.TblKey = cell(grid, row, KeyColumn).toInt();
    if (!pair.Delete())
        return;
    // The last row is emptied rather than removed, keeping the single blank row; takeItem hands
    // back each item, which is then deleted. Other rows are removed without renumbering the rest,
    // so the numbers stay as loaded until the next LoadReplacements.
    if (grid->rowCount() < 2) {
        for (int column = 0; column < grid->columnCount(); ++column)
            delete grid->takeItem(0, column);
    } else {
        grid->removeRow(row);
    }
}
