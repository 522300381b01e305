#pragma once
// Call tariffs: what calls to numbers with a given dial prefix cost (an
// initial period and an additional period, each with its price in Rial),
// grouped under the extension categories. The system only keeps them.

#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class DbError;
class StoredProc;

class TCallCost
{
public:
    int CallCostID = 0;
    QString CallCostPreCode;
    QString CallCostName;
    int TimeDuration = 0; // seconds
    int Price = 0;        // Rial
    int ExtraTime = 0;    // seconds
    int ExtraPrice = 0;   // Rial
    int ExtensionCatID = 0;
    QDateTime CreateDate = Clock::now(); // never sent

    bool Load();
    // Refusal, when given, receives what the database refused the row for.
    bool Insert(std::optional<DbError> *Refusal = nullptr);
    bool Update(std::optional<DbError> *Refusal = nullptr); // never changes the category
    bool Delete();
    std::unique_ptr<StoredProc> GetAll(); // the tariffs of ExtensionCatID
    bool UpdateCategory(int NewExtensionCatID);
};
