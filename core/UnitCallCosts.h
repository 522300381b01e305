#pragma once
// Call tariffs: what calls to numbers with a given dial prefix cost (an
// initial period and an additional period, each with its price in Rial),
// grouped under the extension categories. The system only keeps them.

#include "Clock.h"

#include <QDateTime>
#include <QString>

#include <memory>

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
    bool Insert();
    bool Update(); // never changes the category
    bool Delete();
    std::unique_ptr<StoredProc> GetAll(); // the tariffs of ExtensionCatID
    bool UpdateCategory(int NewExtensionCatID);
};
