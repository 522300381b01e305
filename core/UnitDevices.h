#pragma once
// Line layouts of the exchange models: where each item of a call stands in the
// line an exchange model sends, and the model's text replacements. The
// capture service cuts the lines with them; the program only stores and shows
// them. Failures become results (false, an empty list), never messages.

#include <QString>

#include <memory>

class StoredProc;

class TDevicesSettings
{
public:
    int DeviceID = 0;
    QString ModelName;
    short TimePOS = 0;
    QString TimeFORMAT;
    unsigned short TimeEQUAL = 0;
    short DatePOS = 0;
    QString DateFORMAT;
    unsigned short DateEQUAL = 0;
    short DurationPOS = 0;
    QString DurationFORMAT;
    unsigned short DurationEQUAL = 0;
    short ExtensionPOS = 0;
    short ExtensionLENGHT = 0;
    short TrunkPOS = 0;
    short TrunkLENGHT = 0;
    short NumberPOS = 0;
    short NumberLENGHT = 0;
    short RecognizeOutPOS = 0;
    QString RecognizeOutSTRING;
    short RecognizeInPOS = 0;
    QString RecognizeInSTRING;
    short RecognizeCommandPOS = 0;
    short RecognizeCommandLENGHT = 0;
    short FilterPos1 = 0;
    QString FilterEqual1;
    short FilterPos2 = 0;
    QString FilterEqual2;
    short MaxStringLen = 0;
    short MinStringLen = 0;

    // By DeviceID: true once the procedure ran, also for a key no row has.
    bool Load();
    // By name: true when a model of that name exists (ModelName then takes
    // it); the layout fields are overwritten either way.
    bool Load(const QString &_ModelName);
    bool Insert(); // true once run, also when no key came back
    bool Update();
    bool Delete(); // the model's replacement pairs go with it
    // "DeviceID", "ModelName", in the order that numbers the models.
    std::unique_ptr<StoredProc> GetAll();
};

class TDevicesSettings_Replacement
{
public:
    int TblKey = 0;
    int DeviceID = 0;
    QString ReturnStr;
    QString ReplacementStr;

    bool Load();
    bool Insert(); // true only when a key came back
    bool Delete();
    // The pairs of DeviceID: "ReturnStr", "ReplacementStr", "TblKey".
    std::unique_ptr<StoredProc> GetAll();
};
