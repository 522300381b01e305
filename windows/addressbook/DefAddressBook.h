#pragma once
// The entry window: adds or changes one address-book entry. Made anew for
// every use and freed when it closes. The address-book window runs its new
// or edit command (and FillEditBoxes for a change), sets ContactType for a
// new entry and shows it modally; DlgResult is 1 when an entry was stored.
//
// A store that fails says so and keeps the window open with what was typed,
// so that the user can correct it and confirm again.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <memory>

class QLineEdit;
namespace Ui { class TDefAddressBookFrm; }

class TDefAddressBookFrm : public QDialog
{
    Q_OBJECT

public:
    explicit TDefAddressBookFrm(QWidget *parent = nullptr);
    ~TDefAddressBookFrm() override;

    int ContactType = 0; // 1 public, 0 personal

    // Loads entry _ID into the fields and opens the expander; on failure
    // the window changes nothing (AddressBookID 0).
    void FillEditBoxes(int _ID);
    void NewEntry();  // the new command: adding, fields cleared
    void EditEntry(); // the edit command: changing

    int dataMode() const { return DataMode; }
    int addressBookID() const { return AddressBookID; }
    bool expanded() const;

public slots:
    void OKBtnClick();
    void CancelBtnClick();
    void SetExpanded(bool open);

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetEditMode(bool editing);
    void ClearEdits();
    QList<QLineEdit *> edits() const;

    std::unique_ptr<Ui::TDefAddressBookFrm> ui;
    TFormStyler AdvFormStyler1{this};
    int DataMode = 0; // 0 browsing, 1 changing, 2 adding
    int AddressBookID = 0;
};
