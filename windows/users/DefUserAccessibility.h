#pragma once
// Which extensions a user sees in the live call list: the chosen user's
// granted extensions on the right, the others on the left, and two commands
// that move the ticked ones across. Modal; created on first use and kept. The
// user list is read once, when the window is created.
//
// The server takes a list of at most 200 characters of extension ids, or 100
// of grant keys, per call: a longer selection goes in consecutive pieces of
// whole "key," items, each logged as it was sent. Each piece is judged where
// it is made against the signed-in user's rights as stored then. A piece
// that fails stops the rest, says so (a right taken away since sign-in
// also takes the command away), and both grids are read again so that they
// show what is stored.

#include "ImageModuleUnit.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QComboBox;
class QTableWidget;
namespace Ui {
class TDefUserAccessibilityFrm;
}

class TDefUserAccessibilityFrm : public QDialog
{
    Q_OBJECT

public:
    enum Column { ColFixed, ColCheck, ColName, ColKey, ColumnCount };
    static constexpr int MaxExtensionIdsText = 200;
    static constexpr int MaxTblKeysText = 100;

    explicit TDefUserAccessibilityFrm(QWidget *parent = nullptr);
    ~TDefUserAccessibilityFrm() override;

    void LoadUsers();
    void LoadAvailableExtensions(int Pid);
    // Also reloads the available extensions.
    void LoadUserExtensions(int Pid);

    // The keys as consecutive "key,key,...," texts of at most maxLength
    // characters each, in order; a key is never split.
    static QStringList splitKeyList(const QStringList &keys, int maxLength);

    QComboBox *users() const;
    QTableWidget *availableGrid() const;
    QTableWidget *grantedGrid() const;
    int chosenPid() const; // 0 while no user is chosen

public Q_SLOTS:
    void AddExtenssionActionExecute();
    void DelExtenssionActionExecute();

private:
    void applyRights();
    void userChosen(int index);
    void fillGrid(QTableWidget *grid, std::unique_ptr<class StoredProc> set, const QString &keyColumn);
    void headerClicked(QTableWidget *grid, int column);
    QStringList tickedKeys(const QTableWidget *grid) const;
    // Sends the keys piece by piece; false after the first piece that failed.
    template <typename Send>
    bool sendInPieces(const QStringList &keys, int maxLength, int logAction, const QString &logText, Send send);

    std::unique_ptr<Ui::TDefUserAccessibilityFrm> ui;
    TFormStyler AdvFormStyler1{this};
};
