#pragma once
// The Persian date picker (shown by ChooseDate): a month grid with Saturday
// first and Friday tinted, a month list and a year box, and a Gregorian month
// calendar to pick from instead. SelectedDate is the preset on entry and the
// answer on exit ("" when cancelled).
//
// AdvGridDay's header is the row of day names; day rows are table rows 0 to 5.

#include "ImageModuleUnit.h"
#include "ui_DateChoose.h"

#include <QDateTime>
#include <QDialog>

#include <memory>

class TPersianCalendar;

class TDateChooseFrm : public QDialog
{
    Q_OBJECT

public:
    static inline const QColor FridayColour{242, 134, 134};

    explicit TDateChooseFrm(QWidget *parent = nullptr);

    // The controls, by the names the layout gives them.
    QFrame *Panel1() const { return ui->Panel1; }
    QLabel *Label15() const { return ui->Label15; }
    QComboBox *cbMonth() const { return ui->cbMonth; }
    QLabel *Label11() const { return ui->Label11; }
    QSpinBox *spYear() const { return ui->spYear; }
    QTableWidget *AdvGridDay() const { return ui->AdvGridDay; }
    QPushButton *OKBtn() const { return ui->OKBtn; }
    QPushButton *CancelBtn() const { return ui->CancelBtn; }
    QPushButton *ChangeBtn() const { return ui->ChangeBtn; }
    QCalendarWidget *AdvCalendar() const { return ui->AdvCalendar; }
    ~TDateChooseFrm() override;

    QString StrDay;       // the two-character day of the last confirmation or switch
    QString SelectedDate; // the preset on entry, the answer on exit
    TFormStyler AdvFormStyler1{this};

    // Prepares the window for SelectedDate and shows it modally. Throws
    // EConvertError (before showing anything) when SelectedDate's year,
    // month or day part is not a number.
    void Execute();

    void ClearGrid();
    // Lays out the Persian month that holds gDate and selects gDate's day.
    void ShowMonth(const QDateTime &gDate);

protected:
    void done(int r) override;

private:
    std::unique_ptr<Ui::TDateChooseFrm> ui;
    void cbMonthChange();
    void takeSelection();
    void confirm();
    void cancel();
    void changeClick();
    void calendarSelection();

    std::unique_ptr<TPersianCalendar> pCalendar;
};

extern TDateChooseFrm *DateChooseFrm;
