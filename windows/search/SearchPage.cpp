#include "SearchPage.h"

#include "shared/Application.h"
#include "shared/CallRows.h"
#include "Clock.h"
#include "CallCancel.h"
#include "DataCall.h"
#include "General.h"
#include "shared/GridFit.h"
#include "ImageModuleUnit.h"
#include "PrintInvoice.h"
#include "PrintReport.h"
#include "RecordingPlayback.h"
#include "SearchCallsModel.h"
#include "StoredProc.h"
#include "UnitCalls.h"
#include "UnitRelatedDBs.h"
#include "UnitSysParams.h"
#include "UnitUsers.h"
#include "ui_SearchPage.h"

#include <QAction>
#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QEventLoop>
#include <QFrame>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QToolButton>

#include <stdexcept>

namespace {

// The criterion box that a grid column narrows to (search grid and live grid
// share the columns 3 to 7); 0 for the other columns.
int boxOfColumn(int column)
{
    switch (column) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    case 7: return 7;
    default: return 0;
    }
}

QAction *makeAction(QObject *parent, const char *name, const QString &caption, const QString &hint = {})
{
    auto *a = new QAction(caption, parent);
    a->setObjectName(QLatin1String(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(a->toolTip());
    return a;
}

// A button that shows a command: its caption, icon and enabled state follow
// the command, and so does whether it is shown. A button bound afresh (the
// frame's command in place of the page's own) lets go of the earlier one: a
// tool button with two commands drops down a menu of both.
void bindButton(QToolButton *button, QAction *action)
{
    if (QAction *earlier = button->defaultAction(); earlier && earlier != action) {
        QObject::disconnect(earlier, &QAction::changed, button, nullptr);
        button->removeAction(earlier);
    }
    button->setDefaultAction(action);
    button->setVisible(action->isVisible());
    QObject::connect(action, &QAction::changed, button, [button, action] { button->setVisible(action->isVisible()); });
}

} // namespace

// One search on its way: what it asked, and what came back.
struct SearchPage::Run
{
    int type = 0;
    QDateTime from, to;
    QString criteria;
    QString connection;
    std::shared_ptr<CallCancel> cancel = std::make_shared<CallCancel>();
    TCallStats stats; // the missed and answered lists': of every call of the search
    // What the worker made of the answer: the grid's rows, read there, or
    // why there are none.
    SearchCallsModel::Loaded loaded;
    enum class Failure { None, Connection, Database, Unreadable } failure = Failure::None;
};

SearchPage::SearchPage(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SearchPage>())
{
    ui->setupUi(this);
    // The panel keeps its own height, kept compact; the grid takes the rest.
    ui->SearchPanel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    for (QLayout *l : ui->SearchPanel->findChildren<QLayout *>()) {
        l->setContentsMargins(6, 3, 6, 3);
        l->setSpacing(4);
    }
    layout()->setSpacing(4);

    SearchAction = makeAction(this, "SearchAction", QStringLiteral("جستجو"));
    SelectDate1Action = makeAction(this, "SelectDate1Action", QStringLiteral("انتخاب تاریخ"));
    SelectDate2Action = makeAction(this, "SelectDate2Action", QStringLiteral("انتخاب تاریخ"));
    PrintReportAction = makeAction(this, "PrintReportAction", QStringLiteral("چاپ"), QStringLiteral("چاپ گزارش"));
    DeleteLogAction = makeAction(this, "DeleteLogAction", QStringLiteral("حذف رکورد"));
    PlayVoiceAction = makeAction(this, "PlayVoiceAction", QStringLiteral("پخش مکالمه ضبط شده"));
    connect(SearchAction, &QAction::triggered, this, &SearchPage::Search);
    CancelSearchAction = makeAction(this, "CancelSearchAction", QStringLiteral("توقف جستجو"));
    connect(CancelSearchAction, &QAction::triggered, this, &SearchPage::CancelSearch);
    // Shown while a search runs: the page answers meanwhile, and the search
    // can be stopped.
    m_busy = new QFrame(this);
    m_busy->setObjectName(QStringLiteral("SearchBusy"));
    auto *busyLayout = new QHBoxLayout(m_busy);
    busyLayout->setContentsMargins(6, 2, 6, 2);
    auto *busyText = new QLabel(BusyText, m_busy);
    busyText->setObjectName(QStringLiteral("SearchBusyText"));
    auto *busyBar = new QProgressBar(m_busy);
    busyBar->setRange(0, 0);
    busyBar->setTextVisible(false);
    busyBar->setMaximumHeight(14);
    auto *cancelBtn = new QToolButton(m_busy);
    cancelBtn->setObjectName(QStringLiteral("CancelSearchBtn"));
    cancelBtn->setDefaultAction(CancelSearchAction);
    cancelBtn->setToolButtonStyle(Qt::ToolButtonTextOnly);
    busyLayout->addWidget(busyText);
    busyLayout->addWidget(busyBar, 1);
    busyLayout->addWidget(cancelBtn);
    static_cast<QBoxLayout *>(layout())->insertWidget(1, m_busy);
    m_busy->hide();
    // A search that answers at once shows no busy line: showing and hiding it
    // would lay the page out twice for nothing. One that takes longer shows
    // it after a moment; the cursor and the actions say busy at once.
    m_busyDelay = new QTimer(this);
    m_busyDelay->setSingleShot(true);
    m_busyDelay->setInterval(BusyLineDelayMs);
    connect(m_busyDelay, &QTimer::timeout, m_busy, &QWidget::show);
    CancelSearchAction->setEnabled(false);
    connect(SelectDate1Action, &QAction::triggered, this, [this] { selectDate(ui->EditStartDate); });
    connect(SelectDate2Action, &QAction::triggered, this, [this] { selectDate(ui->EditEndDate); });
    connect(PrintReportAction, &QAction::triggered, this, &SearchPage::PrintReport);
    connect(DeleteLogAction, &QAction::triggered, this, &SearchPage::DeleteLog);
    connect(PlayVoiceAction, &QAction::triggered, this, &SearchPage::PlayVoice);
    bindButton(ui->SearchBtn, SearchAction);
    bindButton(ui->SelectDate1Btn, SelectDate1Action);
    bindButton(ui->SelectDate2Btn, SelectDate2Action);
    bindButton(ui->PrintBtn, PrintReportAction);

    // Call type: the radio buttons as one group with the item numbers as ids.
    m_types = new QButtonGroup(ui->rgInOutType);
    const QList<QRadioButton *> radios = {ui->rbInOutType0, ui->rbInOutType1, ui->rbInOutType2, ui->rbInOutType3,
                                          ui->rbInOutType4};
    for (int i = 0; i < radios.size(); ++i)
        m_types->addButton(radios[i], i);

    // Dates: read-only, picked with the date picker (button or double-click).
    const QDateTime now = Clock::now();
    ui->EditStartDate->setText(GregorianToPersian(now.addSecs(-72 * 3600)));
    ui->EditEndDate->setText(GregorianToPersian(now));
    ui->EditStartDate->installEventFilter(this);
    ui->EditEndDate->installEventFilter(this);

    // Criteria: each box enables its input (and operator list); typing
    // follows each input's rule, and the search checks again whatever
    // arrived another way.
    for (int box = 1; box <= 8; ++box) {
        auto *check = findChild<QCheckBox *>(QStringLiteral("chkSearch%1").arg(box));
        connect(check, &QCheckBox::toggled, this, [this, box] { boxClicked(box); });
    }
    SetEditFilter(ui->SearchEdit1, etNumberList);
    SetEditFilter(ui->SearchEdit3, etNumberList);
    const QRegularExpression digits(QStringLiteral("[0-9]*"));
    for (QLineEdit *edit : {ui->SearchEdit4, ui->SearchEdit5, ui->SearchEdit6, ui->SearchEdit7})
        edit->setValidator(new QRegularExpressionValidator(digits, edit));
    connect(ui->SearchEdit1, &QLineEdit::returnPressed, SearchAction, &QAction::trigger);
    connect(ui->SearchEdit3, &QLineEdit::returnPressed, SearchAction, &QAction::trigger);
    InvoiceInternalListAction = makeAction(this, "InvoiceInternalListAction", QStringLiteral("چاپ جدولی صورتحساب"),
                                           QStringLiteral("صورتحساب خط داخلی - چاپ جدولی"));
    InvoiceInternalSheetAction = makeAction(this, "InvoiceInternalSheetAction", QStringLiteral("چاپ برگهای صورتحساب"),
                                            QStringLiteral("صورتحساب خط داخلی - چاپ برگهای"));
    connect(InvoiceInternalListAction, &QAction::triggered, this, &SearchPage::InvoiceInternalList);
    connect(InvoiceInternalSheetAction, &QAction::triggered, this, &SearchPage::InvoiceInternalSheet);
    auto *invoiceMenu = new QMenu(ui->InvoiceInternalBtn);
    invoiceMenu->setObjectName(QStringLiteral("InvoiceInternalMenu"));
    invoiceMenu->addAction(InvoiceInternalListAction);
    invoiceMenu->addAction(InvoiceInternalSheetAction);
    invoiceMenu->setToolTipsVisible(true);
    ui->InvoiceInternalBtn->setMenu(invoiceMenu);
    ui->InvoiceInternalBtn->setVisible(false);
    ui->InvoiceExternalBtn->setVisible(false);
    // Their place is kept while they are hidden: ticking box 1 or 3 must not
    // push the criteria aside under the user's pointer.
    for (QWidget *button : {static_cast<QWidget *>(ui->InvoiceInternalBtn), static_cast<QWidget *>(ui->InvoiceExternalBtn)}) {
        QSizePolicy policy = button->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        button->setSizePolicy(policy);
    }

    // Result grid.
    m_model = new SearchCallsModel(this);
    m_model->setIconSource([](int i) { return ImageModule ? ImageModule->ImageList_Small.Icon(i) : QIcon(); });
    ui->AdvGridReports->setModel(m_model);
    ui->AdvGridReports->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    ui->AdvGridReports->horizontalHeader()->setSectionsMovable(false);
    ui->AdvGridReports->horizontalHeader()->setMinimumSectionSize(24); // the icon columns are narrow
    ui->AdvGridReports->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ui->AdvGridReports->verticalHeader()->setDefaultSectionSize(ui->AdvGridReports->fontMetrics().height() + 8);
    ui->AdvGridReports->setColumnHidden(SearchCallsModel::ColId, true);
    ui->AdvGridReports->setColumnHidden(SearchCallsModel::ColRecordingFile, true);
    ui->AdvGridReports->setItemDelegateForColumn(SearchCallsModel::ColCost, new CallRows::AmountDelegate(ui->AdvGridReports));
    // Free texts give up width first, so that duration and cost stay in view.
    m_fit = new GridFit(ui->AdvGridReports, {SearchCallsModel::ColExtensionName, SearchCallsModel::ColDialedName,
                                             SearchCallsModel::ColTrunkTelNumber, SearchCallsModel::ColCallTypeDesc,
                                             SearchCallsModel::ColSurvey});
    connect(ui->AdvGridReports, &QTableView::doubleClicked, this, &SearchPage::gridDoubleClicked);
    // The play command follows the selected row: offered only for a call with a recording.
    connect(ui->AdvGridReports, &QTableView::clicked, this, [this](const QModelIndex &index) {
        offerPlayVoice(selectedRow());
    });
    connect(ui->AdvGridReports->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { offerPlayVoice(current.isValid() ? current.row() : -1); });
    // Sorting or deleting puts another call under the same row.
    const auto reoffer = [this] { offerPlayVoice(selectedRow()); };
    connect(m_model, &QAbstractItemModel::modelReset, this, reoffer);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, reoffer);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, reoffer);
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupMenuReport"));
    connect(ui->AdvGridReports, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        m_popup->popup(ui->AdvGridReports->viewport()->mapToGlobal(pos));
    });
    buildPopupMenu();
    offerPlayVoice(-1);
    // The totals keep their places whatever the figures.
    for (QLabel *count : {ui->LbTotalCalls, ui->LbInCalls, ui->LbOutCalls, ui->LbInternalCalls, ui->LbMissCalls})
        count->setMinimumWidth(count->fontMetrics().horizontalAdvance(QStringLiteral("0000000")));
    for (QLabel *duration : {ui->LbTotalDuration, ui->LbInCallsDuration, ui->LbOutCallsDuration,
                             ui->LbInternalCallsDuration})
        duration->setMinimumWidth(duration->fontMetrics().horizontalAdvance(QStringLiteral("0000h00m00s")));
    setTotals(nullptr);
    fitColumns();
}

SearchPage::~SearchPage()
{
    // A search still running is of no use to anybody now.
    if (m_run)
        m_run->cancel->cancel();
}

void SearchPage::useFrameActions(const FrameActions &actions)
{
    m_frame = actions;
    auto take = [this](QAction *frame, auto slot) {
        if (frame)
            connect(frame, &QAction::triggered, this, slot);
    };
    take(actions.ReportsAction, &SearchPage::ShowReports);
    take(actions.ReportCallsTodayAction, &SearchPage::ReportCallsToday);
    take(actions.ReportCallsYesterdayAction, &SearchPage::ReportCallsYesterday);
    take(actions.ReportCallsWeekAction, &SearchPage::ReportCallsWeek);
    take(actions.ReportCallsMonthAction, &SearchPage::ReportCallsMonth);
    if (actions.PrintReportAction) {
        disconnect(PrintReportAction, nullptr, this, nullptr);
        PrintReportAction = actions.PrintReportAction;
        take(PrintReportAction, &SearchPage::PrintReport);
        bindButton(ui->PrintBtn, PrintReportAction);
    }
    if (actions.DeleteLogAction) {
        disconnect(DeleteLogAction, nullptr, this, nullptr);
        DeleteLogAction = actions.DeleteLogAction;
        take(DeleteLogAction, &SearchPage::DeleteLog);
    }
    if (actions.PlayVoiceAction) {
        disconnect(PlayVoiceAction, nullptr, this, nullptr);
        PlayVoiceAction = actions.PlayVoiceAction;
        take(PlayVoiceAction, &SearchPage::PlayVoice);
        offerPlayVoice(selectedRow());
    }
    take(actions.InvoiceInternalAction, &SearchPage::InvoiceInternal);
    take(actions.InvoiceExternalAction, &SearchPage::InvoiceExternal);
    // The trunk-invoice button runs its command; the extension-invoice button
    // drops down the table and sheet commands. Both follow the print right of
    // the single invoices, and so do the table and the sheets.
    if (actions.InvoiceExternalAction) {
        QAction *a = actions.InvoiceExternalAction;
        connect(ui->InvoiceExternalBtn, &QPushButton::clicked, a, &QAction::trigger);
        ui->InvoiceExternalBtn->setEnabled(a->isEnabled());
        connect(a, &QAction::changed, ui->InvoiceExternalBtn, [this, a] { ui->InvoiceExternalBtn->setEnabled(a->isEnabled()); });
    }
    if (actions.InvoiceInternalAction) {
        QAction *a = actions.InvoiceInternalAction;
        auto follow = [this, a] {
            for (QAction *own : {InvoiceInternalListAction, InvoiceInternalSheetAction})
                own->setEnabled(a->isEnabled());
            ui->InvoiceInternalBtn->setEnabled(a->isEnabled());
        };
        follow();
        connect(a, &QAction::changed, this, follow);
    }
    buildPopupMenu();
}

void SearchPage::buildPopupMenu()
{
    m_popup->clear();
    for (QAction *a : {PrintReportAction, static_cast<QAction *>(nullptr), m_frame.ExportExcelAction,
                       static_cast<QAction *>(nullptr), DeleteLogAction, static_cast<QAction *>(nullptr),
                       m_frame.InvoiceInternalAction, m_frame.InvoiceExternalAction, static_cast<QAction *>(nullptr),
                       PlayVoiceAction}) {
        if (a)
            m_popup->addAction(a);
        else
            m_popup->addSeparator(); // doubled separators collapse
    }
}

QTableView *SearchPage::grid() const
{
    return ui->AdvGridReports;
}

int SearchPage::selectedRow() const
{
    const QModelIndex current = ui->AdvGridReports->selectionModel()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

bool SearchPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ui->EditStartDate)
            SelectDate1Action->trigger();
        else if (watched == ui->EditEndDate)
            SelectDate2Action->trigger();
    }
    return QWidget::eventFilter(watched, event);
}

void SearchPage::selectDate(QLineEdit *field)
{
    try {
        field->setText(ChooseDate(field->text()));
    } catch (const std::exception &) {
        // A field the program filled always holds a date; nothing to pick from otherwise.
    }
}

void SearchPage::boxClicked(int box)
{
    auto *check = findChild<QCheckBox *>(QStringLiteral("chkSearch%1").arg(box));
    const bool on = check->isChecked();
    if (box == 8)
        ui->cbConnectionType->setEnabled(on);
    else
        findChild<QLineEdit *>(QStringLiteral("SearchEdit%1").arg(box))->setEnabled(on);
    if (box == 5)
        ui->MathComBox1->setEnabled(on);
    else if (box == 6)
        ui->MathComBox2->setEnabled(on);
    else if (box == 1) {
        ui->InvoiceInternalBtn->setVisible(on);
        ui->InvoiceExternalBtn->setVisible(false);
    } else if (box == 3) {
        ui->InvoiceExternalBtn->setVisible(on);
        ui->InvoiceInternalBtn->setVisible(false);
    }
}

SearchPanelState SearchPage::panelState() const
{
    SearchPanelState p;
    p.CallType = m_types->checkedId();
    p.StartDate = ui->EditStartDate->text();
    p.EndDate = ui->EditEndDate->text();
    p.FromTime = ui->EditFromTime->time();
    p.ToTime = ui->EditToTime->time();
    for (int box = 1; box <= 8; ++box)
        p.Checked[box] = findChild<QCheckBox *>(QStringLiteral("chkSearch%1").arg(box))->isChecked();
    for (int box = 1; box <= 7; ++box)
        p.Text[box] = findChild<QLineEdit *>(QStringLiteral("SearchEdit%1").arg(box))->text();
    p.DurationOp = ui->MathComBox1->currentText();
    p.CostOp = ui->MathComBox2->currentText();
    p.ConnectionType = ui->cbConnectionType->currentIndex();
    return p;
}

SearchCriteria SearchPage::BuildSearchCriteria() const
{
    return ::BuildSearchCriteria(panelState(), Clock::now(), [](const QString &t) { return PersianToGregorian(t); });
}

void SearchPage::refuse(const SearchCriteria &criteria)
{
    if (QWidget *field = criteria.ErrorField.isEmpty() ? nullptr : findChild<QWidget *>(criteria.ErrorField))
        field->setFocus();
    ShowMsg(criteria.ErrorMessage, 1, 3);
}

void SearchPage::Search()
{
    const SearchCriteria c = BuildSearchCriteria();
    if (!c.ok()) {
        refuse(c);
        return;
    }
    StartSearch(c.FromDate, c.ToDate, c.Criteria);
}

const QString SearchPage::BusyText = QStringLiteral("در حال جستجو...");

void SearchPage::StartSearch(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    // A new search replaces one still running: its answer is not waited for.
    if (m_run)
        m_run->cancel->cancel();
    auto run = std::make_shared<Run>();
    run->type = panelState().CallType;
    run->from = FromDate;
    run->to = ToDate;
    run->criteria = Criteria;
    run->connection = ConnStr[0];
    m_run = run;
    showBusy(true);
    QPointer<SearchPage> self(this);
    DataCall::inBackground([run, self] {
        {
            CallCancel::Scope scope(run->cancel);
            TCalls calls;
            const QString &db = run->connection;
            const TCalls::ResultSet rows = run->type == 3 ? calls.GetMissCalls(run->from, run->to, run->criteria, db)
                                           : run->type == 4
                                               ? calls.GetAnsweredCalls(run->from, run->to, run->criteria, db)
                                               : calls.GetBy(run->from, run->to, run->criteria, db);
            if (const DbError *error = rows->lastError()) {
                run->failure = error->isConnectionError() ? Run::Failure::Connection : Run::Failure::Database;
            } else {
                // The rows are read here, so that the interface thread only
                // shows them, however many there are.
                try {
                    run->loaded = SearchCallsModel::read(*rows);
                } catch (const std::runtime_error &) {
                    run->failure = Run::Failure::Unreadable;
                }
                if ((run->type == 3 || run->type == 4) && !rows->eof())
                    run->stats = calls.GetStatsBy(run->from, run->to, run->criteria, db);
            }
        }
        QMetaObject::invokeMethod(qApp, [run, self] {
            if (self)
                self->searchDone(run);
        }, Qt::QueuedConnection);
    });
}

void SearchPage::CancelSearch()
{
    if (!m_run)
        return;
    // The grid keeps the previous result; the server is asked to stop.
    m_run->cancel->cancel();
    m_run.reset();
    showBusy(false);
    Q_EMIT searchFinished(false);
}

bool SearchPage::searching() const
{
    return m_run != nullptr;
}

void SearchPage::showBusy(bool on)
{
    if (on) {
        m_busyDelay->start();
    } else {
        m_busyDelay->stop();
        m_busy->hide();
    }
    SearchAction->setEnabled(!on);
    CancelSearchAction->setEnabled(on);
    if (on)
        BusyCursor();
    else
        NormalCursor();
}

bool SearchPage::LoadSearchResults(const QDateTime &FromDate, const QDateTime &ToDate, const QString &Criteria)
{
    bool found = false;
    QEventLoop wait;
    const auto done = connect(this, &SearchPage::searchFinished, &wait, [&](bool ok) {
        found = ok;
        wait.quit();
    });
    StartSearch(FromDate, ToDate, Criteria);
    if (searching())
        wait.exec(QEventLoop::ExcludeUserInputEvents);
    disconnect(done);
    return found;
}

void SearchPage::searchDone(const std::shared_ptr<Run> &run)
{
    // A large result is freed on a worker: it takes a while.
    const auto freeElsewhere = [](SearchCallsModel::Loaded &rows) {
        auto *dropped = new SearchCallsModel::Loaded(std::move(rows));
        DataCall::inBackground([dropped] { delete dropped; });
    };
    if (run != m_run) { // cancelled, or replaced by a later search
        freeElsewhere(run->loaded);
        return;
    }
    m_run.reset();
    showBusy(false);
    QString failure;
    if (run->failure == Run::Failure::Connection) {
        failure = QStringLiteral("ارتباط با بانک اطلاعاتی برقرار نشد؛ جستجو انجام نشد.");
    } else if (run->failure != Run::Failure::None) {
        failure = QStringLiteral("جستجو با خطا روبرو شد و نتیجه ای در دست نیست.");
    } else {
        m_model->take(run->loaded);
        freeElsewhere(run->loaded); // now the rows shown before
    }

    ui->AdvGridReports->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    if (failure.isEmpty() && !m_model->isBlank()) {
        // Every call of the range and condition is in the grid: its totals
        // were counted as it was filled. The missed and answered lists hold
        // only some of them, and the totals are of them all.
        const TCallStats stats = run->type == 3 || run->type == 4 ? run->stats : m_model->totals();
        setTotals(&stats);
    } else {
        if (!failure.isEmpty())
            m_model->clear();
        setTotals(nullptr);
    }
    ui->AdvGridReports->setColumnHidden(SearchCallsModel::ColId, true);
    ui->AdvGridReports->setColumnHidden(SearchCallsModel::ColRecordingFile, true);
    fitColumns();
    ui->AdvGridReports->setCurrentIndex(m_model->index(0, SearchCallsModel::ColRowNo));
    offerPlayVoice(selectedRow());
    if (!failure.isEmpty())
        ShowMsg(failure, 1, 1); // an empty grid here means "not searched", not "no calls"
    Q_EMIT searchFinished(failure.isEmpty());
}

void SearchPage::setTotals(const TCallStats *s)
{
    const auto count = [s](int n) { return s ? QString::number(n) : QStringLiteral("0"); };
    const auto duration = [s](const QString &d) { return s ? d : QStringLiteral("-"); };
    ui->LbTotalCalls->setText(count(s ? s->DayCalls : 0));
    ui->LbInCalls->setText(count(s ? s->DayInCalls : 0));
    ui->LbOutCalls->setText(count(s ? s->DayOutCalls : 0));
    ui->LbInternalCalls->setText(count(s ? s->DayInternalCalls : 0));
    ui->LbMissCalls->setText(count(s ? s->DayMissCalls : 0));
    ui->LbTotalDuration->setText(duration(s ? s->CallsDuration : QString()));
    ui->LbInCallsDuration->setText(duration(s ? s->InCallsDuration : QString()));
    ui->LbOutCallsDuration->setText(duration(s ? s->OutCallsDuration : QString()));
    ui->LbInternalCallsDuration->setText(duration(s ? s->InternalCallsDuration : QString()));
}

void SearchPage::fitColumns()
{
    // The widths follow the longest texts the model kept (so a large result
    // costs no more than a small one), each with 8 pixels to spare.
    QTableView *g = ui->AdvGridReports;
    // Sized without room for the sort arrow in every header: only the sorted
    // column shows one, and fifteen arrows' room would push the cost out of view.
    QHeaderView *header = g->horizontalHeader();
    header->setSortIndicatorShown(false);
    m_fit->sizeColumns([this](int column) { return m_model->longestTexts(column); },
                       {SearchCallsModel::ColCallTypeIcon, SearchCallsModel::ColRecordingIcon}, 8);
    header->setSortIndicatorShown(true);
}

void SearchPage::ResetSearchCriteria()
{
    ui->EditFromTime->setTime(QTime(0, 0));
    ui->EditToTime->setTime(QTime(23, 59));
    ui->rbInOutType0->setChecked(true);
    for (int box = 1; box <= 7; ++box) {
        findChild<QCheckBox *>(QStringLiteral("chkSearch%1").arg(box))->setChecked(false);
        boxClicked(box);
        findChild<QLineEdit *>(QStringLiteral("SearchEdit%1").arg(box))->clear();
    }
}

void SearchPage::narrowTo(int box, const QString &text)
{
    auto *check = findChild<QCheckBox *>(QStringLiteral("chkSearch%1").arg(box));
    check->setChecked(true);
    boxClicked(box);
    findChild<QLineEdit *>(QStringLiteral("SearchEdit%1").arg(box))->setText(text);
}

void SearchPage::gridDoubleClicked(const QModelIndex &index)
{
    const int box = boxOfColumn(index.column());
    if (box) {
        const QString text = m_model->cellText(index.row(), index.column());
        if (text.isEmpty())
            return;
        ResetSearchCriteria();
        narrowTo(box, text);
        Search();
    } else if (index.column() == SearchCallsModel::ColRecordingIcon
               && !m_model->cellText(index.row(), SearchCallsModel::ColRecordingFile).isEmpty()) {
        offerPlayVoice(index.row());
        PlayVoiceAction->trigger();
    }
}

void SearchPage::offerPlayVoice(int row)
{
    const bool recorded = row >= 0 && !m_model->cellText(row, SearchCallsModel::ColRecordingFile).isEmpty();
    PlayVoiceAction->setVisible(recorded);
    PlayVoiceAction->setEnabled(recorded);
}

void SearchPage::PlayVoice()
{
    const int row = selectedRow();
    const QString file = row >= 0 ? m_model->cellText(row, SearchCallsModel::ColRecordingFile) : QString();
    if (!file.isEmpty())
        RecordingPlayback::Play(file, this);
}

void SearchPage::AdvGridCallsLogDblClickCell(int row, int column, const QString &text)
{
    const int box = boxOfColumn(column);
    if (row < 1 || !box || text.isEmpty())
        return;
    ResetSearchCriteria();
    const QString today = GregorianToPersian(Clock::now());
    ui->EditStartDate->setText(today);
    ui->EditEndDate->setText(today);
    Q_EMIT showRequested();
    narrowTo(box, text);
    Search();
}

void SearchPage::ShowReports()
{
    Q_EMIT showRequested();
}

void SearchPage::preset(const QDate &start, const QDate &end)
{
    Q_EMIT showRequested();
    ResetSearchCriteria();
    ui->EditStartDate->setText(GregorianToPersian(QDateTime(start, QTime(0, 0))));
    ui->EditEndDate->setText(GregorianToPersian(QDateTime(end, QTime(0, 0))));
    Search();
}

void SearchPage::ReportCallsToday()
{
    const QDate today = Clock::now().date();
    preset(today, today);
}

void SearchPage::ReportCallsYesterday()
{
    const QDate yesterday = Clock::now().date().addDays(-1);
    preset(yesterday, yesterday);
}

void SearchPage::ReportCallsWeek()
{
    const QDate today = Clock::now().date();
    preset(today.addDays(-7), today);
}

void SearchPage::ReportCallsMonth()
{
    const QDate today = Clock::now().date();
    preset(today.addMonths(-1), today);
}

void SearchPage::DeleteLog()
{
    if (!CurUser || !CurUser->UserUtils.TirvantaSys.pDelete)
        return;
    const int row = selectedRow();
    if (row < 0 || m_model->cellText(row, SearchCallsModel::ColDate).isEmpty())
        return;
    ShowMsg(QStringLiteral("مورد انتخاب شده حذف گردد؟"), 0, 4);
    if (DlgResult != 1)
        return;
    TCalls calls;
    calls.ID = m_model->callId(row);
    if (calls.Delete())
        m_model->removeCall(row);
    else
        ShowMsg(QStringLiteral("رکورد تماس حذف نشد."), 1, 1);
}

void SearchPage::PrintReport()
{
    // The condition is checked before anything is looked up or sent.
    const SearchCriteria c = BuildSearchCriteria();
    if (!c.ok()) {
        refuse(c);
        return;
    }
    if (!m_report)
        m_report = std::make_unique<TPrintReportFrm>(GregorianToPersian(Clock::now()), LogoFileName);
    else // the program runs for days: every print takes today's date and the current logo
        m_report->setPrintDateAndLogo(GregorianToPersian(Clock::now()), LogoFileName);
    TPrintReportFrm &r = *m_report;
    r.label(QStringLiteral("QRLbCompanyName"))->setText(SysParams ? SysParams->OfficeName : QString());
    r.label(QStringLiteral("QRLbSubTitle"))->setText(QStringLiteral("از تاریخ ") + ui->EditStartDate->text()
                                                     + QStringLiteral(" تا تاریخ ") + ui->EditEndDate->text());
    r.label(QStringLiteral("QRLbSubTitle2"))->setText(c.Title);

    BusyCursor();
    std::optional<DbError> error;
    const bool loaded = r.Load(panelState().CallType, c.FromDate, c.ToDate, c.Criteria, &error);
    NormalCursor();
    if (!loaded) {
        // No preview; the program's error handler tells the user, as for
        // every database failure nobody else handles.
        if (error)
            TApplication::handleException(std::make_exception_ptr(*error));
        return;
    }
    if (!r.Preview())
        ShowMsg(QStringLiteral("چاپگر یا فایل چاپ در دسترس نیست."), 1, 1);
}
