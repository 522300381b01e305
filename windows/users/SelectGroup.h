#pragma once
// The group picker: a double-click on a group answers DlgResult 1 with the
// group's id (as text) in SearchValue.CodeVal; closing it any other way
// answers 0. The list is read again at each showing, off the interface
// thread (ListLoad).

#include <QDialog>

#include <memory>

class ListLoad;
namespace Ui {
class TSelectGroupFrm;
}

class TSelectGroupFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int ColName = 1; // column 0 is the fixed, empty one
    static constexpr int ColID = 2;   // hidden

    explicit TSelectGroupFrm(QWidget *parent = nullptr);
    ~TSelectGroupFrm() override;

    void LoadGroups();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AdvGridListGroupsDblClick(int row);

    std::unique_ptr<Ui::TSelectGroupFrm> ui;
    ListLoad *m_lists = nullptr;
};
