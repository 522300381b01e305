#include "ImageModuleUnit.h"

#include "BidiText.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QStyleFactory>
#include <QSvgRenderer>
#include <QWidget>

#include <algorithm>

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

struct IconSource
{
    const char *themeName; // freedesktop icon name, or nullptr
    const char *svg;       // the program's own picture, or nullptr
};

// Index → picture. Windows refer to icons by these indexes.
const IconSource Icons[TImageModule::IconCount] = {
    {"document-new", nullptr},             //  0 new
    {"document-edit", nullptr},            //  1 edit
    {"edit-delete", nullptr},              //  2 delete
    {"document-save", nullptr},            //  3 save
    {"dialog-cancel", nullptr},            //  4 cancel
    {"dialog-ok-apply", nullptr},          //  5 confirm
    {"document-print", nullptr},           //  6 print
    {"document-print-preview", nullptr},   //  7 print preview
    {"edit-find", nullptr},                //  8 search
    {"view-refresh", nullptr},             //  9 refresh
    {"application-exit", nullptr},         // 10 exit
    {"go-next", nullptr},                  // 11 next
    {"go-previous", nullptr},              // 12 previous
    {"go-first", nullptr},                 // 13 first
    {"go-last", nullptr},                  // 14 last
    {"go-up", nullptr},                    // 15 up
    {"go-down", nullptr},                  // 16 down
    {"list-add", nullptr},                 // 17 add to list
    {"list-remove", nullptr},              // 18 remove from list
    {"help-contents", nullptr},            // 19 help
    {"help-about", nullptr},               // 20 about
    {"configure", nullptr},                // 21 settings
    {"system-users", nullptr},             // 22 users
    {"user-group-properties", nullptr},    // 23 groups
    {"dialog-password", nullptr},          // 24 password
    {"security-high", nullptr},            // 25 rights
    {"x-office-address-book", nullptr},    // 26 address book
    {"contact-new", nullptr},              // 27 new contact
    {nullptr, SvgMale},                    // 28 male
    {"x-office-spreadsheet", nullptr},     // 29 spreadsheet export
    {"document-import", nullptr},          // 30 import
    {"document-export", nullptr},          // 31 export
    {"document-open", nullptr},            // 32 open
    {"folder-open", nullptr},              // 33 choose folder
    {"drive-harddisk", nullptr},           // 34 backup
    {"network-wired", nullptr},            // 35 network port
    {"modem", nullptr},                    // 36 serial port
    {"drive-removable-media-usb", nullptr},// 37 USB port
    {"office-chart-bar", nullptr},         // 38 statistics
    {"view-calendar", nullptr},            // 39 calendar (date picker switch)
    {"office-chart-pie", nullptr},         // 40 pie chart
    {"office-chart-line", nullptr},        // 41 traffic chart
    {"go-home", nullptr},                  // 42 office (tree root)
    {"media-playback-start", nullptr},     // 43 play
    {"media-playback-stop", nullptr},      // 44 stop
    {"folder", nullptr},                   // 45 category
    {"view-filter", nullptr},              // 46 filter
    {"edit-clear", nullptr},               // 47 clear
    {"internet-mail", nullptr},            // 48 e-mail
    {"wallet-open", nullptr},              // 49 tariff
    {"accessories-calculator", nullptr},   // 50 invoice
    {"network-server", nullptr},           // 51 server
    {"phone", nullptr},                    // 52 trunk / extension
    {nullptr, SvgFemale},                  // 53 female
    {"view-list-details", nullptr},        // 54 list
    {nullptr, SvgIncoming},                // 55 incoming call (green arrow)
    {nullptr, SvgOutgoing},                // 56 outgoing call (red arrow)
    {nullptr, SvgHandset},                 // 57 unanswered call (handset)
    {"call-stop", nullptr},                // 58 hang up
    {nullptr, SvgInternal},                // 59 internal call (two opposite arrows)
    {"system-lock-screen", nullptr},       // 60 lock
    {"system-log-out", nullptr},           // 61 sign out
    {"dialog-information", nullptr},       // 62 information
    {"dialog-warning", nullptr},           // 63 warning
    {"dialog-error", nullptr},             // 64 error
    {"dialog-question", nullptr},          // 65 question
    {"view-calendar-day", nullptr},        // 66 today
    {"audio-volume-high", nullptr},        // 67 sound
    {"audio-x-generic", nullptr},          // 68 call recording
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

QColor readableOn(const QColor &background)
{
    return background.lightnessF() < 0.5 ? QColor(Qt::white) : QColor(Qt::black);
}

QString gradient(const char *top, const char *bottom)
{
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %1, stop:1 %2)")
        .arg(QLatin1String(top), QLatin1String(bottom));
}

} // namespace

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
    const QColor highlight(QLatin1String(c.highlight));
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, QColor(QLatin1String(c.windowText)));
    p.setColor(QPalette::Base, base);
    p.setColor(QPalette::AlternateBase, base.darker(104));
    p.setColor(QPalette::Text, readableOn(base));
    p.setColor(QPalette::Button, QColor(QLatin1String(c.buttonBottom)));
    p.setColor(QPalette::ButtonText, QColor(QLatin1String(c.buttonText)));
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
        "border-left: 1px solid %3; border-bottom: 1px solid %3; padding: 2px; }\n")
        .arg(QLatin1String(c.buttonText), gradient(c.buttonTop, c.buttonBottom), QLatin1String(c.border),
             gradient(c.hoverTop, c.hoverBottom), QLatin1String(c.hoverBottom), QLatin1String(c.highlight), panel,
             QLatin1String(c.windowText));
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

QIcon TImageList::Icon(int index) const
{
    const QPixmap pixmap = Pixmap(index);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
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

void TImageModule::SetAppTheme(int _Index)
{
    AdvAppStyler1.Style = StyleForTheme(_Index);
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
