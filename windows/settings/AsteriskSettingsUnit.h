#pragma once
// The Asterisk settings window: the one row of parameters for reaching the
// Asterisk server, with its two passwords shown plain for the edit and stored
// only in protected form. Modal; answers through DlgResult (1 after a stored
// OK, 0 otherwise). Every showing fills it from the stored row.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TAsteriskSettingsFrm;
}
class QLabel;
class QLineEdit;

class TAsteriskSettingsFrm : public QDialog
{
    Q_OBJECT

public:
    static const QString SaveFailedText;
    // "%1" the field's label.
    static const QString BadPortText;
    static const QString TooLongText; // "%2" the most characters

    explicit TAsteriskSettingsFrm(QWidget *parent = nullptr);
    ~TAsteriskSettingsFrm() override;

public Q_SLOTS:
    void OKBtnClick();
    void CancelBtnClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void LoadParams();
    // The first field that cannot be stored is reported and focused.
    bool checkFields();

    std::unique_ptr<Ui::TAsteriskSettingsFrm> ui;
    TFormStyler AdvFormStyler1{this};
};
