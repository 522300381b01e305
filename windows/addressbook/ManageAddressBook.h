#pragma once
// The address-book window: the public entries (page 0) and the signed-in
// user's personal entries (page 1), each in a grid, with the commands to add,
// change, delete, search, export, import and print them. Rights: facility
// AddressBook (220) governs the personal page, PublicAdrress (221) the
// public page; they are applied once, when the window is created. Created
// on first use and kept; the public list is reloaded at every showing.
//
// Every change is written to the activity log under window code 220.

#include "ImageModuleUnit.h"

#include <QDialog>

#include <functional>
#include <memory>

class GridSearchBar;
class ListLoad;
class StoredProc;
class QDateTime;
class QLabel;
class QTableWidget;
class TImportAddressBookFrm;
class TPrintAddressBookFrm;
namespace Ui { class TManageAddressBookFrm; }

class TManageAddressBookFrm : public QDialog
{
    Q_OBJECT

public:
    enum Page { PublicPage = 0, PrivatePage = 1 };
    // Grid columns: 0 the empty fixed column, 1..8 the entry, 9 its key (hidden).
    static constexpr int KeyColumn = 9;

    explicit TManageAddressBookFrm(QWidget *parent = nullptr);
    ~TManageAddressBookFrm() override;

    QTableWidget *grid(Page page) const;
    GridSearchBar *searchBar(Page page) const;
    QLabel *countPanel(Page page) const;
    int activePage() const;
    TPrintAddressBookFrm *printout() const { return m_print; }

    // The save dialog of the export, opened on `suggested` (a full path);
    // tests may replace it. "" when cancelled.
    static std::function<QString(QWidget *parent, const QString &suggested)> ChooseExportFile;
    // Where the export is offered: the grid exports' folder, the sheet's name
    // and the Persian date of `moment` ("لیست كتابچه آدرس عمومی 1403-02-25.xlsx").
    static QString SuggestedExportFile(const QString &sheetName, const QDateTime &moment);

    // Fills a page's grid from its list; the number of entries.
    // Reads the page's list again and shows it with its count.
    void LoadAddressList(Page page);

public slots:
    void NewEntry(Page page);
    void EditEntry(Page page);
    void DeleteEntry(Page page);
    void Search();
    void ExportExcel();
    void Import();
    void Print();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ApplyRights();
    void UpdatePageCommands();
    void SetCount(Page page, int count);
    int fillAddressList(Page page, StoredProc &list); // the number of entries
    int currentKey(Page page) const;
    bool mayChange(Page page) const;
    void log(int action, const QString &description);

    std::unique_ptr<Ui::TManageAddressBookFrm> ui;
    TFormStyler AdvFormStyler1{this};
    GridSearchBar *m_searchPublic = nullptr;
    GridSearchBar *m_searchPrivate = nullptr;
    QLabel *m_panel0 = nullptr;
    QLabel *m_panel1 = nullptr;
    TImportAddressBookFrm *m_import = nullptr;
    ListLoad *m_lists = nullptr;
    TPrintAddressBookFrm *m_print = nullptr;
};
