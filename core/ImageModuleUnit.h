#pragma once
// The theme module: the application-wide style that windows copy into their
// own form stylers, the fixed panel and menu styles, and the three icon lists
// (16, 24 and 48 pixels, 69 icons each, the same index meaning the same
// picture in every list).
//
// Creating the module also gives the application its look: right to left,
// the Fusion style, the font Noto Sans Arabic UI (DejaVu Sans where a glyph
// is missing) and the freedesktop icon theme (Breeze, then Adwaita); the
// icons themselves are read when first shown.

#include <QIcon>
#include <QPalette>
#include <QPixmap>
#include <QString>
#include <QVector>

#include <optional>

class QWidget;

// The twenty styles a theme number chooses from.
enum TTMSStyle {
    tsOffice2007Luna,
    tsOffice2007Obsidian,
    tsOffice2007Silver,
    tsOffice2003Classic,
    tsOffice2003Blue,
    tsOffice2003Olive,
    tsOffice2003Silver,
    tsWhidbey,
    tsWindowsXP,
    tsWindowsVista,
    tsWindows7,
    tsOffice2010Black,
    tsOffice2010Blue,
    tsOffice2010Silver,
    tsOffice2013White,
    tsOffice2013Gray,
    tsOffice2013LightGray,
    tsOffice2016White,
    tsOffice2016Gray,
    tsOffice2016Black,
};

// A style as Qt applies it to a window: its palette and its style sheet.
struct TThemeLook
{
    QPalette palette;
    QString styleSheet;
};

// The theme number (as stored in the "Theme" setting) → style: 1 to 20 in
// order; 0, negative numbers and numbers above 20 give tsOffice2007Luna.
TTMSStyle StyleForTheme(int index);
TThemeLook LookOf(TTMSStyle style);

// The application-wide style.
class TAppStyler
{
public:
    TTMSStyle Style = tsOffice2003Classic;
};

// A window's own copy of the application-wide style.
class TFormStyler
{
public:
    explicit TFormStyler(QWidget *form) : m_form(form) {}

    std::optional<TTMSStyle> Style() const { return m_style; }
    // Sets the style and restyles the window.
    void SetStyle(TTMSStyle style);
    // Takes the application's style when the two differ; true when it did.
    bool CopyFrom(const TAppStyler &app);

private:
    QWidget *m_form;
    std::optional<TTMSStyle> m_style;
};

// A fixed style for one panel.
class TPanelStyler
{
public:
    void Apply(QWidget *panel) const;
};

// A fixed style for menus and menu bars.
class TMenuOfficeStyler
{
public:
    QString StyleSheet() const;
};

// Icons by index: the table at the top of ImageModuleUnit.cpp says what each
// index shows (IconName gives its freedesktop name). Each picture is rendered
// the first time it is asked for (interface thread only), so that start-up
// does not wait for icons no window shows yet.
class TImageList
{
public:
    explicit TImageList(int size) : m_size(size) {}

    int Width() const { return m_size; }
    int Height() const { return m_size; }
    int Count() const;
    // A null icon / pixmap outside 0 .. Count() - 1. The icon follows the
    // application's style as it is painted (ThemedPixmap); the pixmap is the
    // picture as drawn.
    QIcon Icon(int index) const;
    QPixmap Pixmap(int index) const;
    // The picture for the application's current style: its colours made to
    // read at least 3:1 against the style's PictureBackdrop (lightened in a
    // dark style, darkened in a light one), hue kept.
    QPixmap ThemedPixmap(int index) const;
    // Pictures rendered so far.
    int Rendered() const;

private:
    int m_size;
    mutable QVector<QPixmap> m_pixmaps; // null: not rendered yet
    mutable QVector<QPixmap> m_themed; // for m_themedFor, null: not made yet
    mutable std::optional<TTMSStyle> m_themedFor;
    mutable QColor m_backdrop; // m_themedFor's
};

// The surface a picture must read against: for a style whose grid cells are
// dark, the lightest of the surfaces where pictures show (window, panels,
// buttons, grid cells, the hover colour); for one with light cells, the
// darkest of its light surfaces.
QColor PictureBackdrop(TTMSStyle style);
// `picture` with each colour that reads below `ratio` against `backdrop`
// lightened (on a dark backdrop) or darkened (on a light one), hue,
// saturation and opacity kept, until it reaches it.
QImage ReadableOn(const QImage &picture, const QColor &backdrop, double ratio = 3.0);

// One use of an icon index: who shows it (see IconUses).
struct TIconUse
{
    int index;
    const char *use; // "<window class>.<command>", or "<class>: <picture in a grid or tree>"
};

class TImageModule
{
public:
    static constexpr int IconCount = 69;

    TImageModule();

    TAppStyler AdvAppStyler1;
    TPanelStyler AdvPanelStyler1;
    TMenuOfficeStyler AdvMenuOfficeStyler1;
    TImageList ImageList_Small{16};
    TImageList ImageList_Medium{24};
    TImageList ImageList_Large{48};

    // A command's picture in the three sizes (menus take the small one, the
    // navigation bar the large one), following the style as Icon() does.
    QIcon CommandIcon(int index) const;

    // Sets the application-wide style by theme number (StyleForTheme).
    void SetAppTheme(int _Index);

    // Every use of every index the windows show: one picture fits them all.
    static QVector<TIconUse> IconUses();
    // The index "<window class>.<command>" shows; -1 when the table has none.
    static int IconOf(const QString &use);

    // The freedesktop icon name behind each index (for reference; "" where
    // the picture is the program's own).
    static QString IconName(int index);
};

// Created first at start-up; lives until the program ends.
extern TImageModule *ImageModule;

// The application-wide style of ImageModule (tsOffice2003Classic when the
// module has not been created, as in some tests).
const TAppStyler &AppStyler();
