#pragma once
// The check-list picker of the group window: the users who are not yet
// members of a group, or the facilities the group has no rights for. Each
// entry carries its id (person id or facility code) as item data beside its
// name. Shown modally; DlgResult is 1 when confirmed with OK.

#include "ListLoad.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class QMenu;

namespace Ui {
class TFacilitiesListFrm;
}

class TFacilitiesListFrm : public QDialog
{
    Q_OBJECT

public:
    static constexpr int IdRole = Qt::UserRole;

    explicit TFacilitiesListFrm(QWidget *parent = nullptr);
    ~TFacilitiesListFrm() override;

    // Fill the list with the candidates of group tmpGroupID, read off the
    // interface thread (ListLoad) while the picker shows.
    void LoadPermissions(int tmpGroupID);
    void LoadUsers(int tmpGroupID);

    // The ids of the ticked entries, in list order.
    QStringList CheckedIDs() const;
    // Their names, in the same order.
    QStringList CheckedNames() const;

    QMenu *popupMenu() const { return m_popup; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void load(ListLoad::Read read, const QString &nameColumn, const QString &idColumn);
    void SelectAllItemClick();

    std::unique_ptr<Ui::TFacilitiesListFrm> ui;
    QMenu *m_popup = nullptr;
    ListLoad *m_lists = nullptr;
};
