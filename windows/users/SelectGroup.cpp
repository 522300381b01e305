/*
 * Builds the group grid once, then refills it from TGroups().GetAll() at each programmatic showing
 * by handing ListLoad a loader and a callback that fills the grid from the first list returned. A
 * double-click on a row that has an id records the choice and accepts.
 */
#include "SelectGroup.h"
#include "ui_SelectGroup.h"

#include "shared/Application.h"
#include "General.h"
#include "GroupGrid.h"
#include "ListLoad.h"
#include "StoredProc.h"
#include "UnitGroups.h"

#include <QShowEvent>

TSelectGroupFrm::TSelectGroupFrm(QWidget *parent) : QDialog(parent), ui(std::make_unique<Ui::TSelectGroupFrm>())
{
    InitWindowResources();
    ui->setupUi(this);
    m_lists = new ListLoad(this);
    GroupGrid::prepare(ui->AdvGridListGroups, {ColID});
    ui->AdvGridListGroups->horizontalHeader()->setSectionResizeMode(ColName, QHeaderView::Stretch);
    connect(ui->AdvGridListGroups, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { AdvGridListGroupsDblClick(row); });
}

TSelectGroupFrm::~TSelectGroupFrm() = default;

void TSelectGroupFrm::LoadGroups()
{
    m_lists->start([] { return DataCall::listsOf(TGroups().GetAll()); }, [this](DataCall::Lists &lists) {
        GroupGrid::fill(ui->AdvGridListGroups, *lists[0], {QStringLiteral("GroupName"), QStringLiteral("GroupID")});
    });
}

void TSelectGroupFrm::showEvent(QShowEvent *event)
{
    // Only shows the program asks for reset the answer and reload; one from the window system,
    // such as restoring it, keeps the current list and choice.
    if (!event->spontaneous()) {
        DlgResult = 0;
        SearchValue.CodeVal = 0;
        LoadGroups();
    }
    QDialog::showEvent(event);
}

void TSelectGroupFrm::AdvGridListGroupsDblClick(int row)
{
    const QString id = GroupGrid::text(ui->AdvGridListGroups, row, ColID);
    if (id.isEmpty()) // the empty row of an empty list
        return;
    DlgResult = 1;
    SearchValue.CodeVal = id;
    accept();
}
