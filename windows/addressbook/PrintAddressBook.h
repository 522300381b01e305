#pragma once
// The printed address list: A4 landscape, right to left. Its page header
// (title, office logo, print date), the shaded column header and the page
// footer (page number, office name) print on every page; the detail rows are
// the list the address-book window hands it (the active page's entries).
//
// The window is never shown: it holds the band labels that the address-book
// window fills, and only its preview appears. Created on first use and kept;
// the print date is taken each time the preview opens.

#include <QImage>
#include <QString>
#include <QVector>
#include <QWidget>

#include <memory>

class QLabel;
class QPrinter;
namespace Ui { class TPrintAddressBookFrm; }

class TPrintAddressBookFrm : public QWidget
{
    Q_OBJECT

public:
    struct Row
    {
        QString FirstName, LastName, CompanyName, BusinessAddress, BusinessTel, BusinessFax, Email;
    };

    // `logoFile`: the office logo, loaded only when it exists.
    explicit TPrintAddressBookFrm(const QString &logoFile, QWidget *parent = nullptr);
    ~TPrintAddressBookFrm() override;

    QLabel *QRLbCompanyName() const;
    QLabel *QRLbPrintDate() const;
    void SetRows(QVector<Row> rows) { m_rows = std::move(rows); }

    // Shows the list on the print target (the preview in the program).
    // Returns false when the printer or the file could not be opened.
    bool Preview();
    void PaintReport(QPrinter *printer);
    int pageCount() const { return m_pages; }

private:
    std::unique_ptr<Ui::TPrintAddressBookFrm> ui;
    QImage m_logo;
    QVector<Row> m_rows;
    int m_pages = 0;
};
