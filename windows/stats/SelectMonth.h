#pragma once
// The month and year picker of the monthly and yearly traffic charts: a
// borderless box with the year (changed only with the spin buttons, within
// the current Persian year and the ten before it) and the month list. Made on
// first use and kept, so it remembers its year and month. Answers in
// DlgResult (1 confirmed, 0 cancelled); with the month list enabled, a month
// must be chosen.

#include <QDialog>

#include <memory>

class QComboBox;
class QSpinBox;
namespace Ui { class TSelectMonthFrm; }

class TSelectMonthFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TSelectMonthFrm(QWidget *parent = nullptr);
    ~TSelectMonthFrm() override;

    QSpinBox *spYear() const;
    QComboBox *cbMonth() const;
    // However the picker is closed without confirming, it answers 0.
    void reject() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void confirm();
    void cancel();

    std::unique_ptr<Ui::TSelectMonthFrm> ui;
};
