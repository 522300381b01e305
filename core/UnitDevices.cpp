/*
 * Reads and writes exchange-model line layouts and their text replacement pairs through stored
 * procedures. The Layout table pairs each procedure parameter after @DeviceID with its
 * TDevicesSettings member and width. declareLayout and readLayout walk that one table, so the
 * by-id Load, the by-name Load, Insert and Update differ only in parameter direction and in what
 * comes before the layout values. Replacement pairs use four explicit parameters. Each call runs
 * on its own and shares no state beyond the object's fields.
 */
#include "UnitDevices.h"

#include "DataCall.h"

#include <variant>

using namespace DataCall;

namespace {

// The layout's values after "@DeviceID", in their declared order: each
// parameter with its field, type and size.
using TextField = QString TDevicesSettings::*;
using SmallField = short TDevicesSettings::*;
using WordField = unsigned short TDevicesSettings::*;
// One layout parameter. The variant tells which of the three member types the value is, and so
// which database type declareLayout uses. size is the declared width and is used only for text, so
// numeric entries carry 0.
struct LayoutValue
{
    const char *name;
    std::variant<TextField, SmallField, WordField> field;
    int size = 0;
};

// Entry 0 must stay @ModelName. Load by name passes first = 1 to skip exactly that entry, because
// there the name is an input and is declared separately.
const LayoutValue Layout[] = {
    {"@ModelName", &TDevicesSettings::ModelName, 30},
    {"@TimePOS", &TDevicesSettings::TimePOS, 0},
    {"@TimeFORMAT", &TDevicesSettings::TimeFORMAT, 15},
    {"@TimeEQUAL", &TDevicesSettings::TimeEQUAL, 0},
    {"@DatePOS", &TDevicesSettings::DatePOS, 0},
    {"@DateFORMAT", &TDevicesSettings::DateFORMAT, 15},
    {"@DateEQUAL", &TDevicesSettings::DateEQUAL, 0},
    {"@DurationPOS", &TDevicesSettings::DurationPOS, 0},
    {"@DurationFORMAT", &TDevicesSettings::DurationFORMAT, 15},
    {"@DurationEQUAL", &TDevicesSettings::DurationEQUAL, 0},
    {"@ExtensionPOS", &TDevicesSettings::ExtensionPOS, 0},
    {"@ExtensionLENGHT", &TDevicesSettings::ExtensionLENGHT, 0},
    {"@TrunkPOS", &TDevicesSettings::TrunkPOS, 0},
    {"@TrunkLENGHT", &TDevicesSettings::TrunkLENGHT, 0},
    {"@NumberPOS", &TDevicesSettings::NumberPOS, 0},
    {"@NumberLENGHT", &TDevicesSettings::NumberLENGHT, 0},
    {"@RecognizeOutPOS", &TDevicesSettings::RecognizeOutPOS, 0},
    {"@RecognizeOutSTRING", &TDevicesSettings::RecognizeOutSTRING, 10},
    {"@RecognizeInPOS", &TDevicesSettings::RecognizeInPOS, 0},
    {"@RecognizeInSTRING", &TDevicesSettings::RecognizeInSTRING, 10},
    {"@RecognizeCommandPOS", &TDevicesSettings::RecognizeCommandPOS, 0},
    {"@RecognizeCommandLENGHT", &TDevicesSettings::RecognizeCommandLENGHT, 0},
    {"@FilterPos1", &TDevicesSettings::FilterPos1, 0},
    {"@FilterEqual1", &TDevicesSettings::FilterEqual1, 10},
    {"@FilterPos2", &TDevicesSettings::FilterPos2, 0},
    {"@FilterEqual2", &TDevicesSettings::FilterEqual2, 10},
    {"@MaxStringLen", &TDevicesSettings::MaxStringLen, 0},
    {"@MinStringLen", &TDevicesSettings::MinStringLen, 0},
};

// Declares the values from `first` on (1 leaves the name out), each as `dir`.
void declareLayout(StoredProc &sp, const TDevicesSettings &d, ParamDir dir, int first)
{
    // first = 0 declares every entry; first = 1 starts after @ModelName.
    for (int i = first; i < int(std::size(Layout)); ++i) {
        const LayoutValue &v = Layout[i];
        const QString name = QLatin1String(v.name);
        // Text goes as WideString with the entry's width, and short goes as SmallInt. Whatever is
        // left can only be the unsigned short alternative, so the std::get below cannot throw.
        if (auto text = std::get_if<TextField>(&v.field))
            sp.addParam(name, FieldType::WideString, dir, v.size, d.*(*text));
        else if (auto small = std::get_if<SmallField>(&v.field))
            sp.addParam(name, FieldType::SmallInt, dir, 0, d.*(*small));
        else
            sp.addParam(name, FieldType::Word, dir, 0, d.*std::get<WordField>(v.field));
    }
}

// NULL outputs read as 0 or an empty text.
void readLayout(const StoredProc &sp, TDevicesSettings &d, int first)
{
    // Values are read by parameter name, so the read does not depend on declaration order. It only
    // needs the same first index as the matching declareLayout call.
    for (int i = first; i < int(std::size(Layout)); ++i) {
        const LayoutValue &v = Layout[i];
        // The narrowing casts keep only the low 16 bits. For example, 70000 read into an unsigned
        // short becomes 4464.
        const QVariant value = sp.paramValue(QLatin1String(v.name));
        if (auto text = std::get_if<TextField>(&v.field))
            d.*(*text) = value.toString();
        else if (auto small = std::get_if<SmallField>(&v.field))
            d.*(*small) = short(value.toInt());
        else
            d.*std::get<WordField>(v.field) = static_cast<unsigned short>(value.toUInt());
    }
}

// Parameter names shared by both classes' calls.
const QString PDeviceID = QStringLiteral("@DeviceID");
const QString PModelName = QStringLiteral("@ModelName");
const QString PTblKey = QStringLiteral("@TblKey");
const QString PReturnStr = QStringLiteral("@ReturnStr");
const QString PReplacementStr = QStringLiteral("@ReplacementStr");

} // namespace

// DeviceID goes in, and every layout value including ModelName comes out and overwrites the
// fields.
bool TDevicesSettings::Load()
{
    return run(QStringLiteral("SP_DevicesSettings_Get"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::In, 0, this->DeviceID);
        declareLayout(sp, *this, ParamDir::Out, 0);
    }, [&](const StoredProc &sp) { readLayout(sp, *this, 0); });
}

bool TDevicesSettings::Load(const QString &_ModelName)
{
    // In this procedure DeviceID is an output, because the model is found by the name passed in
    // @ModelName.
    bool ran = run(QStringLiteral("SP_DevicesSettings_GetByName"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::Out, 0, this->DeviceID);
        sp.addParam(PModelName, FieldType::WideString, ParamDir::In, 30, _ModelName);
        declareLayout(sp, *this, ParamDir::Out, 1);
    }, [&](const StoredProc &sp) {
        this->DeviceID = intOut(sp, PDeviceID);
        readLayout(sp, *this, 1);
    });
    // A run that found no model leaves DeviceID below 1. That counts as failure even though the
    // layout fields were already overwritten.
    if (!ran || this->DeviceID < 1)
        return false;
    // ModelName is set only on success, because readLayout skipped it.
    this->ModelName = _ModelName;
    return true;
}

// Every layout value, ModelName included, goes in, and the new key comes back in DeviceID. The
// result is the run's result, not a check of the key.
bool TDevicesSettings::Insert()
{
    return run(QStringLiteral("SP_DevicesSettings_Insert"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::Out, 0, this->DeviceID);
        declareLayout(sp, *this, ParamDir::In, 0);
    }, [&](const StoredProc &sp) { this->DeviceID = intOut(sp, PDeviceID); });
}

// DeviceID picks the row, and all layout values replace it. Nothing is read back.
bool TDevicesSettings::Update()
{
    return run(QStringLiteral("SP_DevicesSettings_Update"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::In, 0, this->DeviceID);
        declareLayout(sp, *this, ParamDir::In, 0);
    });
}

bool TDevicesSettings::Delete()
{
    return run(QStringLiteral("SP_DevicesSettings_Delete"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::In, 0, this->DeviceID);
    });
}

// The caller owns the open result set.
std::unique_ptr<StoredProc> TDevicesSettings::GetAll()
{
    return open(QStringLiteral("SP_DevicesSettings_GetAll"));
}

// TblKey picks the pair; the device and both texts come back. The widths 30 and 50 match the ones
// Insert sends.
bool TDevicesSettings_Replacement::Load()
{
    return run(QStringLiteral("SP_DevicesSettings_Replacement_Get"), [&](StoredProc &sp) {
        sp.addParam(PTblKey, FieldType::Integer, ParamDir::In, 0, this->TblKey);
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::Out, 0, this->DeviceID);
        sp.addParam(PReturnStr, FieldType::WideString, ParamDir::Out, 30, this->ReturnStr);
        sp.addParam(PReplacementStr, FieldType::WideString, ParamDir::Out, 50, this->ReplacementStr);
    }, [&](const StoredProc &sp) {
        this->DeviceID = intOut(sp, PDeviceID);
        this->ReturnStr = textOut(sp, PReturnStr);
        this->ReplacementStr = textOut(sp, PReplacementStr);
    });
}

bool TDevicesSettings_Replacement::Insert()
{
    const bool ran = run(QStringLiteral("SP_DevicesSettings_Replacement_Insert"), [&](StoredProc &sp) {
        sp.addParam(PTblKey, FieldType::Integer, ParamDir::Out, 0, this->TblKey);
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::In, 0, this->DeviceID);
        sp.addParam(PReturnStr, FieldType::WideString, ParamDir::In, 30, this->ReturnStr);
        sp.addParam(PReplacementStr, FieldType::WideString, ParamDir::In, 50, this->ReplacementStr);
    }, [&](const StoredProc &sp) { this->TblKey = intOut(sp, PTblKey); });
    // Unlike TDevicesSettings::Insert, success here also needs a positive key from the procedure.
    return ran && this->TblKey > 0;
}

bool TDevicesSettings_Replacement::Delete()
{
    return run(QStringLiteral("SP_DevicesSettings_Replacement_Delete"), [&](StoredProc &sp) {
        sp.addParam(PTblKey, FieldType::Integer, ParamDir::In, 0, this->TblKey);
    });
}

// Lists only the pairs of this object's DeviceID, so DeviceID must be set before the call.
std::unique_ptr<StoredProc> TDevicesSettings_Replacement::GetAll()
{
    return open(QStringLiteral("SP_DevicesSettings_Replacement_GetAll"), [&](StoredProc &sp) {
        sp.addParam(PDeviceID, FieldType::Integer, ParamDir::In, 0, this->DeviceID);
    });
}
