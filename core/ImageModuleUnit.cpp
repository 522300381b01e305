#include "ImageModuleUnit.h"

#include "BidiText.h"

#include <QApplication>
#include <QAbstractSpinBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QIconEngine>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QStyleOption>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <iterator>

TImageModule *ImageModule = nullptr;

namespace {

// Pictures of the program's own, where no theme icon says the same thing
// (the call arrows must be green and red, whatever the theme).
const char *const SvgIncoming = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<path d="M19 3 L21 5 L9.5 16.5 L15 16.5 L15 19.5 L4.5 19.5 L4.5 9 L7.5 9 L7.5 14.5 Z"
 fill="#2e9e3e" stroke="#1b6b27" stroke-width="0.8" stroke-linejoin="round"/></svg>)";
const char *const SvgOutgoing = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<path d="M5 21 L3 19 L14.5 7.5 L9 7.5 L9 4.5 L19.5 4.5 L19.5 15 L16.5 15 L16.5 9.5 Z"
 fill="#d8322f" stroke="#9c1f1d" stroke-width="0.8" stroke-linejoin="round"/></svg>)";
const char *const SvgInternal = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<path d="M2 8 L8 3 L8 6 L18 6 L18 10 L8 10 L8 13 Z" fill="#2f6fd0" stroke="#1d4a8f" stroke-width="0.7" stroke-linejoin="round"/>
<path d="M22 16 L16 11 L16 14 L6 14 L6 18 L16 18 L16 21 Z" fill="#e0861f" stroke="#9a5a12" stroke-width="0.7" stroke-linejoin="round"/></svg>)";
const char *const SvgHandset = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<path d="M6.6 2.5 C7.4 2.2 8.2 2.6 8.5 3.3 L10 7 C10.3 7.7 10 8.5 9.4 8.9 L7.9 9.9 C8.9 12.2 11.8 15.1 14.1 16.1
 L15.1 14.6 C15.5 14 16.3 13.7 17 14 L20.7 15.5 C21.4 15.8 21.8 16.6 21.5 17.4 L20.7 19.6 C20.3 20.7 19.2 21.4 18 21.2
 C10.6 20.1 3.9 13.4 2.8 6 C2.6 4.8 3.3 3.7 4.4 3.3 Z" fill="#4a4f57" stroke="#23262b" stroke-width="0.7"/></svg>)";
const char *const SvgMale = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<circle cx="12" cy="7" r="4.2" fill="#3b7fd4" stroke="#22508f" stroke-width="0.8"/>
<path d="M3.5 22 C3.5 15.5 7.3 12.8 12 12.8 C16.7 12.8 20.5 15.5 20.5 22 Z" fill="#3b7fd4" stroke="#22508f" stroke-width="0.8"/></svg>)";
const char *const SvgFemale = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<path d="M7.2 10.5 C6.4 5.5 8.6 2.6 12 2.6 C15.4 2.6 17.6 5.5 16.8 10.5 Z" fill="#8a3d63"/>
<circle cx="12" cy="7.4" r="4" fill="#e0699f" stroke="#a8416f" stroke-width="0.8"/>
<path d="M4 22 L7.5 14 C9 13 10.4 12.8 12 12.8 C13.6 12.8 15 13 16.5 14 L20 22 Z" fill="#e0699f" stroke="#a8416f" stroke-width="0.8"/></svg>)";
const char *const SvgBlank = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
<rect x="3.5" y="3.5" width="17" height="17" rx="3" fill="#d9dde3" stroke="#8a919b" stroke-width="1"/></svg>)";

// A folder with a badge: the catalogue's category commands.
#define FOLDER_SVG(badge) \
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\">" \
    "<path d=\"M2 5.5 C2 4.7 2.7 4 3.5 4 L9 4 L11 6 L20.5 6 C21.3 6 22 6.7 22 7.5 L22 18.5 C22 19.3 21.3 20 20.5 20" \
    " L3.5 20 C2.7 20 2 19.3 2 18.5 Z\" fill=\"#e8b64a\" stroke=\"#9a7420\" stroke-width=\"0.8\"/>" badge "</svg>"
const char *const SvgCategoryDelete = FOLDER_SVG(
    "<circle cx=\"16.5\" cy=\"15.5\" r=\"6\" fill=\"#d8322f\" stroke=\"#9c1f1d\" stroke-width=\"0.8\"/>"
    "<path d=\"M14 13 L19 18 M19 13 L14 18\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\"/>");
const char *const SvgCategoryMove = FOLDER_SVG(
    "<path d=\"M9 14 L16 14 L16 10.5 L22.5 15.5 L16 20.5 L16 17 L9 17 Z\" fill=\"#2f6fd0\" stroke=\"#1d4a8f\""
    " stroke-width=\"0.8\" stroke-linejoin=\"round\"/>");
#undef FOLDER_SVG

struct IconSource
{
    const char *themeName; // freedesktop icon name, or nullptr
    const char *svg;       // the program's own picture, or nullptr
};

// Index → picture. Windows refer to icons by these indexes; IconUses below
// lists who shows each one, and each picture means what all of them do.
const IconSource Icons[TImageModule::IconCount] = {
    {"document-new", nullptr},             //  0 new
    {"document-edit", nullptr},            //  1 edit
    {"edit-delete", nullptr},              //  2 delete
    {"application-exit", nullptr},         //  3 leave the program
    {"dialog-cancel", nullptr},            //  4 cancel
    {"dialog-ok-apply", nullptr},          //  5 confirm
    {"document-print", nullptr},           //  6 print
    {"window-restore", nullptr},           //  7 show the window again
    {"edit-find", nullptr},                //  8 search
    {"go-next", nullptr},                  //  9 the day before (to the right, right to left)
    {"dialog-ok-apply", nullptr},          // 10 confirm
    {"dialog-cancel", nullptr},            // 11 cancel
    {"expand-all", nullptr},               // 12 open every branch
    {"collapse-all", nullptr},             // 13 close every branch
    {"document-new", nullptr},             // 14 new
    {"edit-delete", nullptr},              // 15 delete
    {"list-add", nullptr},                 // 16 add to a list
    {"document-edit", nullptr},            // 17 edit
    {"list-remove", nullptr},              // 18 remove from a list
    {"help-contents", nullptr},            // 19 help
    {"help-about", nullptr},               // 20 about
    {"folder-new", nullptr},               // 21 new category
    {"system-users", nullptr},             // 22 users
    {nullptr, SvgCategoryDelete},          // 23 delete a category
    {"edit-rename", nullptr},              // 24 rename a category
    {nullptr, SvgCategoryMove},            // 25 move into another category
    {"x-office-address-book", nullptr},    // 26 address book
    {"contact-new", nullptr},              // 27 new contact
    {nullptr, SvgMale},                    // 28 male
    {"x-office-spreadsheet", nullptr},     // 29 spreadsheet export
    {"edit-find", nullptr},                // 30 search
    {"document-import", nullptr},          // 31 import
    {"dialog-password", nullptr},          // 32 password
    {"user-group-properties", nullptr},    // 33 groups
    {"drive-harddisk", nullptr},           // 34 backup
    {"network-wired", nullptr},            // 35 network port
    {"edit-copy", nullptr},                // 36 copy into
    {"drive-removable-media-usb", nullptr},// 37 USB port
    {"office-chart-bar", nullptr},         // 38 statistics
    {"view-calendar", nullptr},            // 39 calendar (date picker switch)
    {"office-chart-pie", nullptr},         // 40 pie chart
    {"office-chart-line", nullptr},        // 41 traffic chart
    {"go-home", nullptr},                  // 42 office (tree root), home page
    {"media-playback-start", nullptr},     // 43 play, start
    {"media-playback-stop", nullptr},      // 44 stop
    {"folder", nullptr},                   // 45 category
    {"configure", nullptr},                // 46 settings
    {"edit-clear", nullptr},               // 47 clear
    {"view-list-tree", nullptr},           // 48 open branches by themselves
    {"wallet-open", nullptr},              // 49 tariff
    {"accessories-calculator", nullptr},   // 50 invoice
    {"go-down-search", nullptr},           // 51 next match
    {"phone", nullptr},                    // 52 trunk / extension
    {nullptr, SvgFemale},                  // 53 female
    {"view-list-details", nullptr},        // 54 list
    {nullptr, SvgIncoming},                // 55 incoming call (green arrow)
    {nullptr, SvgOutgoing},                // 56 outgoing call (red arrow)
    {nullptr, SvgHandset},                 // 57 unanswered call (handset)
    {"call-stop", nullptr},                // 58 hang up
    {nullptr, SvgInternal},                // 59 internal call (two opposite arrows)
    {"security-high", nullptr},            // 60 rights
    {"system-log-out", nullptr},           // 61 sign out
    {"dialog-information", nullptr},       // 62 information
    {"network-server", nullptr},           // 63 server
    {"dialog-error", nullptr},             // 64 error
    {"dialog-question", nullptr},          // 65 question
    {"view-calendar-day", nullptr},        // 66 today
    {"audio-volume-high", nullptr},        // 67 sound
    {"audio-x-generic", nullptr},          // 68 call recording
};

// Who shows each index: "<window class>.<command>" for a command (an action
// or a button), "<class>: <what>" for a picture in a grid or tree. Adding a
// use means checking that the picture fits it.
const TIconUse Uses[] = {
    {0, "TDefGroupsFrm.NewGroupAction"}, {0, "TDefUsersFrm.NewBtn"},
    {1, "TDefGroupsFrm.RenameItem"}, {1, "TDefUsersFrm.EditBtn"},
    {1, "TManageAddressBookFrm.EditPublicAction"}, {1, "TManageAddressBookFrm.EditPrivateAction"},
    {2, "TDefGroupsFrm.DelGroupAction"}, {2, "TDefUsersFrm.DelBtn"},
    {2, "TManageAddressBookFrm.DeletePublicAction"}, {2, "TManageAddressBookFrm.DeletePrivateAction"},
    {2, "TMainFrm.DeleteLogAction"},
    {3, "TMainFrm.TerminateAction"},
    {4, "TDefUsersFrm.CancelBtn"},
    {5, "TDefUsersFrm.OkBtn"},
    {6, "TCatalogueFrm.PrintAction"}, {6, "TManageAddressBookFrm.PrintAction"},
    {6, "TMainFrm.PrintReportAction"}, {6, "TMainFrm.PrintChartAction"},
    {7, "TMainFrm.ShowAppAction"},
    {8, "TMainFrm.ReportsAction"}, {8, "TManageAddressBookFrm.SearchAction"},
    {9, "TMainFrm.ReportCallsYesterdayAction"},
    {10, "TCatalogueFrm.SubmitAction"},
    {11, "TCatalogueFrm.CancelAction"},
    {12, "TCatalogueFrm.ExpandAction"},
    {13, "TCatalogueFrm.CollapseAction"},
    {14, "TCatalogueFrm.NewTrunkAction"}, {14, "TCatalogueFrm.NewExtensionAction"}, {14, "TCatalogueFrm.NewCostAction"},
    {15, "TCatalogueFrm.DeleteTrunkAction"}, {15, "TCatalogueFrm.DeleteExtensionAction"},
    {15, "TCatalogueFrm.DeleteCostAction"},
    {16, "TDefGroupsFrm.AddUserAction"}, {16, "TDefGroupsFrm.AddPermissionAction"},
    {16, "TDefUserAccessibilityFrm.AddExtenssionAction"}, {16, "TMainFrm.InstallServiceAction"},
    {17, "TCatalogueFrm.EditTrunkAction"}, {17, "TCatalogueFrm.EditExtensionAction"}, {17, "TCatalogueFrm.EditCostAction"},
    {18, "TDefGroupsFrm.DelUserAction"}, {18, "TDefGroupsFrm.DelPermissionAction"},
    {18, "TDefUserAccessibilityFrm.DelExtenssionAction"}, {18, "TMainFrm.UnInstallServiceAction"},
    {19, "TMainFrm.HelpAction"},
    {20, "TMainFrm.AboutAction"},
    {21, "TCatalogueFrm.DefGroupAction"},
    {22, "TMainFrm.DefUsersAction"},
    {23, "TCatalogueFrm.DeleteGroupAction"},
    {24, "TCatalogueFrm.EditGroupAction"},
    {25, "TCatalogueFrm.MoveUpAction"},
    {26, "TMainFrm.PhonebookAction"},
    {27, "TManageAddressBookFrm.NewPublicAction"}, {27, "TManageAddressBookFrm.NewPrivateAction"},
    {28, "TDefUsersFrm: gender column, male"},
    {29, "TMainFrm.ExportExcelAction"}, {29, "TManageAddressBookFrm.ExcelAction"},
    {30, "TCatalogueFrm.SearchAction"},
    {31, "TManageAddressBookFrm.ImportAction"}, {31, "TMainFrm.RestoreAction"},
    {32, "TMainFrm.ChangePassAction"}, {32, "TDefUsersFrm.ResetPasswordAction"},
    {33, "TMainFrm.DefGroupsAction"},
    {34, "TMainFrm.BackupAction"},
    {35, "TMainFrm.PortInfosAction"},
    {36, "TDefGroupsFrm.TransferToItem"},
    {38, "TMainFrm.StatsReportsAction"},
    {39, "TDateChooseFrm.ChangeBtn"}, {39, "TMainFrm.ReportCallsMonthAction"},
    {40, "TMainFrm.ReportSurveyAction"},
    {41, "TMainFrm.ChartReportsAction"},
    {42, "TCatalogueFrm: tree root, the office"}, {42, "TMainFrm.ViewSiteAction"},
    {43, "TMainFrm.StartAction"},
    {44, "TMainFrm.EndAction"},
    {45, "TCatalogueFrm: tree, a category"},
    {46, "TMainFrm.OptionsAction"},
    {47, "TDefGroupsFrm.DelAllUserSBtn"}, {47, "TDefGroupsFrm.DelAllFacilitiesSBtn"},
    {48, "TCatalogueFrm.AutoExpandAction"},
    {49, "TCatalogueFrm: tree, a tariff"}, {49, "TMainFrm.CallCostsAction"},
    {50, "TMainFrm.InvoiceInternalAction"}, {50, "TMainFrm.InvoiceExternalAction"},
    {51, "TCatalogueFrm.SearchNextAction"},
    {52, "TCatalogueFrm: tree, a trunk or an extension"}, {52, "TMainFrm.CentralPhoneModelAction"},
    {52, "TMainFrm.TelephoneLinesAction"},
    {53, "TDefUsersFrm: gender column, female"},
    {54, "TMainFrm.ReportCallsWeekAction"},
    {55, "TMainFrm: call grids, incoming call"},
    {56, "TMainFrm: call grids, outgoing call"},
    {57, "TMainFrm: call grids, unanswered call"},
    {58, "TMainFrm.HideCallNotifyAction"},
    {59, "TMainFrm: call grids, internal call"}, {59, "TMainFrm.InternalLinesAction"},
    {60, "TMainFrm.ExtensionPermissionsAction"},
    {61, "TMainFrm.HideAppAction"},
    {63, "TMainFrm.AsteriskSettingAction"},
    {66, "TMainFrm.ReportCallsTodayAction"},
    {67, "TMainFrm.ShowCallNotifyAction"},
    {68, "TMainFrm: search grid, a call with a recording"}, {68, "TMainFrm.PlayVoiceAction"},
};

QPixmap renderSvg(const char *svg, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QSvgRenderer renderer{QByteArray(svg)};
    QPainter painter(&image);
    renderer.render(&painter);
    painter.end();
    return QPixmap::fromImage(image);
}

// The theme icon at exactly size × size (smaller pictures are centred).
QPixmap renderThemeIcon(const char *name, int size)
{
    const QIcon icon = QIcon::fromTheme(QLatin1String(name));
    if (icon.isNull())
        return {};
    const QPixmap found = icon.pixmap(QSize(size, size));
    if (found.isNull())
        return {};
    if (found.deviceIndependentSize().toSize() == QSize(size, size))
        return found;
    QPixmap canvas(size, size);
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    const QPixmap scaled = found.width() > size || found.height() > size
        ? found.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation)
        : found;
    painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return canvas;
}

// One row of colours per style; the style sheet and palette are made from it.
struct ThemeColours
{
    TTMSStyle style;
    const char *window, *windowText, *panelTop, *panelBottom, *buttonTop, *buttonBottom, *buttonText,
        *hoverTop, *hoverBottom, *border, *highlight, *base;
};

const ThemeColours Themes[] = {
    {tsOffice2007Luna, "#dfe9f5", "#15428b", "#e4effd", "#c3d9f3", "#f8fbff", "#d3e3f7", "#15428b", "#fff6cf", "#ffd767", "#8db2e3", "#ffbd69", "#ffffff"},
    {tsOffice2007Obsidian, "#535353", "#ffffff", "#6a6a6a", "#474747", "#ededed", "#c9c9c9", "#000000", "#fff6cf", "#ffd767", "#2f2f2f", "#ffbd69", "#ffffff"},
    {tsOffice2007Silver, "#e7e9ed", "#000000", "#f2f3f5", "#d0d4dd", "#fbfbfb", "#dcdfe4", "#000000", "#fff6cf", "#ffd767", "#a5acb5", "#ffbd69", "#ffffff"},
    {tsOffice2003Classic, "#d4d0c8", "#000000", "#f0eeea", "#d4d0c8", "#ffffff", "#d4d0c8", "#000000", "#c1d2ee", "#c1d2ee", "#808080", "#316ac5", "#ffffff"},
    {tsOffice2003Blue, "#c3daf9", "#000000", "#e3efff", "#9ebef5", "#e3efff", "#a9c7f5", "#000000", "#fff4cc", "#ffd58e", "#6f9dd9", "#fbc47a", "#ffffff"},
    {tsOffice2003Olive, "#e4e9cd", "#000000", "#f4f7de", "#b7c691", "#f4f7de", "#bcc794", "#000000", "#fff4cc", "#ffd58e", "#8fa56b", "#fbc47a", "#ffffff"},
    {tsOffice2003Silver, "#e3e2ec", "#000000", "#f7f7f9", "#c0c0d3", "#f9f9fb", "#c8c8d8", "#000000", "#fff4cc", "#ffd58e", "#9c9cb0", "#fbc47a", "#ffffff"},
    {tsWhidbey, "#eeede5", "#000000", "#fafaf7", "#e0dfd3", "#fcfcf9", "#e2e1d6", "#000000", "#c1d2ee", "#c1d2ee", "#aca899", "#316ac5", "#ffffff"},
    {tsWindowsXP, "#ece9d8", "#000000", "#ffffff", "#ece9d8", "#ffffff", "#d6d0c5", "#000000", "#fff0cf", "#f8b330", "#003c74", "#316ac5", "#ffffff"},
    {tsWindowsVista, "#f0f0f0", "#000000", "#ffffff", "#e5e5e5", "#f2f2f2", "#cfcfcf", "#000000", "#eaf6fd", "#a7d9f5", "#707070", "#3399ff", "#ffffff"},
    {tsWindows7, "#f0f0f0", "#000000", "#ffffff", "#dce6f4", "#f2f2f2", "#d5d5d5", "#000000", "#eaf6fd", "#bee6fd", "#707070", "#3399ff", "#ffffff"},
    {tsOffice2010Black, "#4f4f4f", "#ffffff", "#6b6b6b", "#3e3e3e", "#ededed", "#c8c8c8", "#000000", "#fff2c4", "#ffd86b", "#2b2b2b", "#f6c35a", "#ffffff"},
    {tsOffice2010Blue, "#cfddee", "#1e395b", "#e9f0f8", "#c8daee", "#fdfeff", "#d6e4f4", "#1e395b", "#fff2c4", "#ffd86b", "#a0b8d8", "#f6c35a", "#ffffff"},
    {tsOffice2010Silver, "#e9edf1", "#000000", "#ffffff", "#dbe0e6", "#ffffff", "#e0e4e9", "#000000", "#fff2c4", "#ffd86b", "#b6bac0", "#f6c35a", "#ffffff"},
    {tsOffice2013White, "#ffffff", "#444444", "#ffffff", "#ffffff", "#ffffff", "#ffffff", "#444444", "#d5e1f2", "#d5e1f2", "#ababab", "#2b579a", "#ffffff"},
    {tsOffice2013Gray, "#e3e3e3", "#444444", "#e3e3e3", "#e3e3e3", "#f3f3f3", "#f3f3f3", "#444444", "#d5e1f2", "#d5e1f2", "#ababab", "#2b579a", "#ffffff"},
    {tsOffice2013LightGray, "#f3f3f3", "#444444", "#f3f3f3", "#f3f3f3", "#fdfdfd", "#fdfdfd", "#444444", "#d5e1f2", "#d5e1f2", "#c6c6c6", "#2b579a", "#ffffff"},
    {tsOffice2016White, "#ffffff", "#262626", "#ffffff", "#ffffff", "#ffffff", "#ffffff", "#262626", "#c5c5c5", "#c5c5c5", "#ababab", "#2b579a", "#ffffff"},
    {tsOffice2016Gray, "#d4d4d4", "#262626", "#d4d4d4", "#d4d4d4", "#e6e6e6", "#e6e6e6", "#262626", "#c5c5c5", "#c5c5c5", "#8a8a8a", "#2b579a", "#ffffff"},
    {tsOffice2016Black, "#262626", "#f0f0f0", "#363636", "#363636", "#444444", "#444444", "#f0f0f0", "#555555", "#555555", "#6a6a6a", "#2b579a", "#444444"},
};

const ThemeColours &coloursOf(TTMSStyle style)
{
    for (const ThemeColours &row : Themes)
        if (row.style == style)
            return row;
    return Themes[0];
}

// The contrast ratio of two colours (1 to 21), as readability rules measure it.
double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableOn(const QColor &background)
{
    return background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

// Red that reads as a warning and stays readable on the window's colour.
QColor warningOn(const QColor &window)
{
    return window.lightnessF() < 0.5 ? QColor(0xff, 0xc8, 0xc8) : QColor(0xa0, 0x00, 0x00);
}

QString gradient(const char *top, const char *bottom)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(QLatin1String(top), QLatin1String(bottom));
}

} // namespace

QColor PictureBackdrop(TTMSStyle style)
{
    const ThemeColours &c = coloursOf(style);
    const bool dark = QColor(QLatin1String(c.base)).lightnessF() < 0.5;
    // The surface nearest the pictures' own brightness: the lightest in a
    // dark style; in a light one the darkest of the light surfaces (a dark
    // panel there shows no picture).
    std::optional<QColor> worst;
    for (const char *surface : {c.window, c.panelTop, c.panelBottom, c.buttonTop, c.buttonBottom, c.hoverTop,
                                c.hoverBottom, c.base}) {
        const QColor colour{QLatin1String(surface)};
        if (!dark && colour.lightnessF() < 0.5)
            continue;
        const double fromBlack = contrast(colour, Qt::black);
        if (!worst || (dark ? fromBlack > contrast(*worst, Qt::black) : fromBlack < contrast(*worst, Qt::black)))
            worst = colour;
    }
    return *worst;
}

QImage ReadableOn(const QImage &picture, const QColor &backdrop, double ratio)
{
    const float step = backdrop.lightnessF() < 0.5 ? 0.02f : -0.02f;
    QImage out = picture.convertToFormat(QImage::Format_ARGB32);
    QHash<QRgb, QRgb> done; // a picture has few colours
    for (int y = 0; y < out.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const QRgb pixel = line[x];
            if (qAlpha(pixel) == 0)
                continue;
            const QRgb opaque = pixel | 0xff000000u;
            auto it = done.constFind(opaque);
            if (it == done.constEnd()) {
                QColor colour = QColor::fromRgb(opaque);
                float h, sat, l;
                colour.getHslF(&h, &sat, &l);
                while (contrast(colour, backdrop) < ratio && l > 0.0f && l < 1.0f) {
                    l = std::clamp(l + step, 0.0f, 1.0f);
                    colour = QColor::fromHslF(h, sat, l);
                }
                it = done.insert(opaque, colour.rgb());
            }
            line[x] = (*it & 0x00ffffffu) | (pixel & 0xff000000u);
        }
    }
    return out;
}

TTMSStyle StyleForTheme(int index)
{
    static const TTMSStyle byNumber[] = {
        tsOffice2007Luna, tsOffice2007Obsidian, tsOffice2007Silver, tsOffice2003Classic, tsOffice2003Blue,
        tsOffice2003Olive, tsOffice2003Silver, tsWhidbey, tsWindowsXP, tsWindowsVista,
        tsWindows7, tsOffice2010Black, tsOffice2010Blue, tsOffice2010Silver, tsOffice2013White,
        tsOffice2013Gray, tsOffice2013LightGray, tsOffice2016White, tsOffice2016Gray, tsOffice2016Black,
    };
    return index >= 1 && index <= 20 ? byNumber[index - 1] : tsOffice2007Luna;
}

TThemeLook LookOf(TTMSStyle style)
{
    const ThemeColours &c = coloursOf(style);
    TThemeLook look;
    QPalette &p = look.palette;
    const QColor window(QLatin1String(c.window)), base(QLatin1String(c.base));
    // A selected row's text must read 4.5:1 on the theme's selection colour
    // as drawn, its glyphs' smoothed edges included, which the colours alone
    // overstate by a tenth or so (the classic blue, 5.25:1 under white, reads
    // 4.47:1): where they give less than 5.5:1 the colour moves away from the
    // text until they do.
    QColor highlight(QLatin1String(c.highlight));
    while (contrast(readableOn(highlight), highlight) < 5.5)
        highlight = readableOn(highlight) == Qt::white ? highlight.darker(102) : highlight.lighter(102);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, QColor(QLatin1String(c.windowText)));
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, base.darker(104));
    p.setColor(QPalette::Text, readableOn(base));
    // The palette's button colour is also what Fusion paints tabs, tab pages
    // and drop-down lists with, under window text: where the theme's own
    // (style-sheet) buttons are too light for that text, those take the
    // window's colour instead.
    const QColor windowText(QLatin1String(c.windowText)), buttonBottom(QLatin1String(c.buttonBottom));
    const QColor button = contrast(windowText, buttonBottom) >= 4.5 ? buttonBottom : window;
    const QColor buttonText(QLatin1String(c.buttonText));
    p.setColor(QPalette::Button, button);
    p.setColor(QPalette::ButtonText, contrast(buttonText, button) >= 4.5 ? buttonText : readableOn(button));
    p.setColor(QPalette::Highlight, highlight);
    p.setColor(QPalette::HighlightedText, readableOn(highlight));
    p.setColor(QPalette::ToolTipBase, QColor(0xff, 0xff, 0xe1));
    p.setColor(QPalette::ToolTipText, Qt::black);
    p.setColor(QPalette::PlaceholderText, readableOn(base) == Qt::white ? QColor(0xa0, 0xa0, 0xa0) : QColor(0x80, 0x80, 0x80));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, QColor(0x8c, 0x8c, 0x8c));

    const QString panel = gradient(c.panelTop, c.panelBottom);
    look.styleSheet = QStringLiteral(
        "QPushButton, QToolButton { color: %1; background: %2; border: 1px solid %3; border-radius: 3px; padding: 2px 6px; }\n"
        "QPushButton:hover, QToolButton:hover { background: %4; }\n"
        "QPushButton:pressed, QToolButton:pressed, QToolButton:checked { background: %5; }\n"
        "QPushButton:focus { border: 1px solid %6; }\n"
        "QPushButton:disabled, QToolButton:disabled { color: #8c8c8c; }\n"
        "QFrame[panel=\"true\"] { background: %7; }\n"
        "QHeaderView::section { color: %8; background: %7; border: none; "
        "border-left: 1px solid %3; border-bottom: 1px solid %3; padding: 2px; }\n"
        "QLabel[warning=\"true\"] { color: %9; }\n")
        .arg(QLatin1String(c.buttonText), gradient(c.buttonTop, c.buttonBottom), QLatin1String(c.border),
             gradient(c.hoverTop, c.hoverBottom), QLatin1String(c.hoverBottom), QLatin1String(c.highlight), panel,
             QLatin1String(c.windowText), warningOn(window).name());
    return look;
}

void TFormStyler::SetStyle(TTMSStyle style)
{
    m_style = style;
    const TThemeLook look = LookOf(style);
    // Style sheet first: re-polishing for a new sheet puts back the palette
    // the window had before the old one.
    m_form->setStyleSheet(look.styleSheet);
    m_form->setPalette(look.palette);
    // A shaded panel hands its gradient to the controls on it as their
    // button and field colours, which the style then reads as black: the
    // boxes that draw with those take the theme's plain colours instead.
    for (QWidget *box : m_form->findChildren<QWidget *>()) {
        if (!qobject_cast<QComboBox *>(box) && !qobject_cast<QAbstractSpinBox *>(box) && !qobject_cast<QLineEdit *>(box))
            continue;
        QPalette own = box->palette();
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Button, QPalette::Base, QPalette::WindowText,
                                         QPalette::ButtonText, QPalette::Text})
            for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
                own.setBrush(group, role, look.palette.brush(group, role));
        box->setPalette(own);
    }
}

bool TFormStyler::CopyFrom(const TAppStyler &app)
{
    if (m_style == app.Style)
        return false;
    SetStyle(app.Style);
    return true;
}

void TPanelStyler::Apply(QWidget *panel) const
{
    // Always the light blue office panel, whatever the theme.
    panel->setStyleSheet(QStringLiteral("#%1 { background: %2; }")
                             .arg(panel->objectName(), gradient("#e4effd", "#c3d9f3")));
}

QString TMenuOfficeStyler::StyleSheet() const
{
    return QStringLiteral(
        "QMenuBar { background: %1; }\n"
        "QMenuBar::item:selected, QMenu::item:selected { background: %2; color: #000000; border: 1px solid #ffbd69; }\n"
        "QMenu { background: #fafafa; border: 1px solid #8db2e3; }\n"
        "QMenu::separator { height: 1px; background: #c5c5c5; margin: 3px 6px; }\n")
        .arg(gradient("#e4effd", "#c3d9f3"), gradient("#fff6cf", "#ffd767"));
}

int TImageList::Count() const
{
    return TImageModule::IconCount;
}

namespace {

// An icon made from the image lists that takes its picture when it is
// painted, so that a shown picture follows a change of style with the next
// repaint, wherever the icon was handed.
class ThemedIconEngine : public QIconEngine
{
public:
    // `lists` from the smallest size up.
    ThemedIconEngine(QVector<const TImageList *> lists, int index) : m_lists(std::move(lists)), m_index(index) {}

    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State) override
    {
        const int wanted = std::max(size.width(), size.height());
        const TImageList *list = m_lists.last();
        for (const TImageList *l : m_lists)
            if (l->Width() >= wanted) {
                list = l;
                break;
            }
        QPixmap picture = list->ThemedPixmap(m_index);
        if (picture.width() > size.width() || picture.height() > size.height())
            picture = picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        if (mode != QIcon::Normal && QApplication::style()) {
            QStyleOption option;
            option.palette = QApplication::palette();
            picture = QApplication::style()->generatedIconPixmap(mode, picture, &option);
        }
        return picture;
    }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        QPixmap picture = pixmap(rect.size() * ratio, mode, state);
        picture.setDevicePixelRatio(ratio);
        const QSizeF shown = picture.deviceIndependentSize();
        painter->drawPixmap(QPointF(rect.x() + (rect.width() - shown.width()) / 2,
                                    rect.y() + (rect.height() - shown.height()) / 2),
                            picture);
    }

    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return pixmap(size, mode, state).size();
    }

    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override
    {
        QList<QSize> sizes;
        for (const TImageList *l : m_lists)
            sizes << QSize(l->Width(), l->Height());
        return sizes;
    }

    QString key() const override { return QStringLiteral("tirvanta-themed"); }
    QIconEngine *clone() const override { return new ThemedIconEngine(*this); }

private:
    QVector<const TImageList *> m_lists;
    int m_index;
};

} // namespace

QIcon TImageList::Icon(int index) const
{
    // Drawn when first painted, not here: a window's commands get their icons
    // at start-up, most of them never shown.
    if (index < 0 || index >= TImageModule::IconCount)
        return {};
    return QIcon(new ThemedIconEngine({this}, index));
}

QPixmap TImageList::ThemedPixmap(int index) const
{
    const QPixmap plain = Pixmap(index);
    // Asked at every paint and size query: the theme's backdrop is worked
    // out once a theme.
    const TTMSStyle style = AppStyler().Style;
    if (m_themedFor != style) {
        m_backdrop = PictureBackdrop(style);
        m_themed = QVector<QPixmap>(TImageModule::IconCount);
        m_themedFor = style;
    }
    if (plain.isNull())
        return plain;
    QPixmap &themed = m_themed[index];
    if (themed.isNull())
        themed = QPixmap::fromImage(ReadableOn(plain.toImage(), m_backdrop));
    return themed;
}

QPixmap TImageList::Pixmap(int index) const
{
    if (index < 0 || index >= TImageModule::IconCount)
        return {};
    if (m_pixmaps.isEmpty())
        m_pixmaps.resize(TImageModule::IconCount);
    QPixmap &pixmap = m_pixmaps[index];
    if (pixmap.isNull()) {
        const IconSource &source = Icons[index];
        pixmap = source.svg ? renderSvg(source.svg, m_size) : renderThemeIcon(source.themeName, m_size);
        if (pixmap.isNull())
            pixmap = renderSvg(SvgBlank, m_size); // the icon theme is not installed
    }
    return pixmap;
}

int TImageList::Rendered() const
{
    return int(std::count_if(m_pixmaps.cbegin(), m_pixmaps.cend(), [](const QPixmap &p) { return !p.isNull(); }));
}

TImageModule::TImageModule()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // A window's theme is its style sheet and its palette. Without this, each
    // control polished under one theme keeps that theme's palette as its own
    // for good, and the next theme's palette never reaches it: dark text
    // stays on a dark window. With it, controls follow their window's palette
    // and take from the style sheet only the colours it names for them.
    QCoreApplication::setAttribute(Qt::AA_UseStyleSheetPropagationInWidgetStyles);
    // Windows without a theme of their own keep Fusion's colours, whose
    // selection blue reads only 3.2:1 under white text: a darker blue.
    QPalette palette = QApplication::palette();
    palette.setColor(QPalette::Highlight, QColor(0x2b, 0x57, 0x9a));
    QApplication::setPalette(palette);
    QApplication::setLayoutDirection(Qt::RightToLeft);
    BidiText::isolateItemViews();
    QFont font(QApplication::font());
    font.setFamilies({QStringLiteral("Noto Sans Arabic UI"), QStringLiteral("DejaVu Sans")});
    font.setPointSize(9);
    QApplication::setFont(font);
    // Some platforms (offscreen, minimal) give no icon folders: look where
    // the freedesktop specification says icons live.
    QStringList searchPaths = QIcon::themeSearchPaths();
    const QString home = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    QStringList dataDirs = qEnvironmentVariable("XDG_DATA_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString &dir : QStringList{home} + dataDirs)
        if (!dir.isEmpty() && !searchPaths.contains(dir + QStringLiteral("/icons")))
            searchPaths << dir + QStringLiteral("/icons");
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setThemeName(QStringLiteral("breeze"));
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

QIcon TImageModule::CommandIcon(int index) const
{
    if (index < 0 || index >= IconCount)
        return {};
    return QIcon(new ThemedIconEngine({&ImageList_Small, &ImageList_Medium, &ImageList_Large}, index));
}

void TImageModule::SetAppTheme(int _Index)
{
    AdvAppStyler1.Style = StyleForTheme(_Index);
}

QVector<TIconUse> TImageModule::IconUses()
{
    return QVector<TIconUse>(std::begin(Uses), std::end(Uses));
}

int TImageModule::IconOf(const QString &use)
{
    for (const TIconUse &u : Uses)
        if (QLatin1String(u.use) == use)
            return u.index;
    return -1;
}

QString TImageModule::IconName(int index)
{
    if (index < 0 || index >= IconCount || !Icons[index].themeName)
        return {};
    return QLatin1String(Icons[index].themeName);
}

const TAppStyler &AppStyler()
{
    static const TAppStyler fallback;
    return ImageModule ? ImageModule->AdvAppStyler1 : fallback;
}
