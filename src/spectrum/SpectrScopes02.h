#pragma once
// SpectrScopes02: the bar chart of an amplitude or a phase spectrum, one bar per harmonic, with
// a value scale, a harmonic scale, the mode label and a status line; the harmonic cursor and
// its readout; the spectrum text file; the export to a spreadsheet workbook; the popup menu
// with the mode, the colours and the picture export.
//
// The scope makes its own image control on the panel it is given and composes every picture in
// DrawBitmap, which reaches the control in one copy, so the control never shows half a picture.
// Everything runs on the GUI thread; the hooks are called synchronously from inside the
// operation that fires them.
//
// The scope's five rectangles (PlotRect, YAxisRect, XAxisRect, StatusRect, ModeRect) include
// their right and bottom edges: filling one covers Left..Right and Top..Bottom.

#include "Bitmap.h"
#include "Colors.h"
#include "ImageControl.h"
#include "Result.h"
#include "Types.h"

#include <QChar>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Canvas;
class Dialogs;
class OleVariant;
class QAction;
class QMenu;
class QObject;
class QWidget;

// One harmonic: its amplitude (units of the analysed signal) and its phase in radians.
struct TSpectrItem {
    double Amp = 0;
    double Phase = 0;
};

// A zero-based, reference-counted array of harmonics: copies share their elements, so the
// scope and the caller that handed it a spectrum hold the same items. SetLength on an array
// that is shared gives this holder a fresh copy and leaves the others theirs; that is how a
// caller refills its array while the scope keeps showing the old one.
class TArrSpectr {
public:
    TArrSpectr() = default; // no elements
    explicit TArrSpectr(std::int32_t Length);
    explicit TArrSpectr(std::vector<TSpectrItem> Items);

    std::int32_t Length() const { return Items ? std::int32_t(Items->size()) : 0; }
    std::int32_t High() const { return Length() - 1; }
    bool Empty() const { return Length() == 0; }

    // Keeps the first elements; new ones are zero. A length of 0 or less releases the array.
    void SetLength(std::int32_t NewLength);
    // Drops this holder's reference; the others keep the elements.
    void Release() { Items.reset(); }

    TSpectrItem& operator[](std::int32_t I) { return (*Items)[std::size_t(I)]; }
    const TSpectrItem& operator[](std::int32_t I) const { return (*Items)[std::size_t(I)]; }
    // Element I, or std::out_of_range for an index outside the array.
    const TSpectrItem& At(std::int32_t I) const;

    // True when both hold the very same elements (not merely equal ones).
    bool SameArray(const TArrSpectr& Other) const { return Items && Items == Other.Items; }
    // How many holders share the elements; 0 for an array without elements.
    long UseCount() const { return Items ? Items.use_count() : 0; }

private:
    std::shared_ptr<std::vector<TSpectrItem>> Items;
};

// What the scope shows: the amplitudes, labelled "AMP", or the phases, labelled "PHS". A value
// other than these two, which only a direct write can give, shows the phases.
enum class TSpectrMode : std::uint8_t { Amplitude = 0, Phase = 1 };

// One column of the exported sheet: its two title lines (rows 3 and 4, UTF-8, blanks kept), its
// width and its alignment codes as the spreadsheet takes them (4 right, 2 centre).
struct TExcelColumn {
    const char* Title1;
    const char* Title2;
    std::uint8_t Width;
    std::uint8_t HAlign;
    std::uint8_t VAlign;
};

// Columns B to E of the exported sheet: harmonic number, amplitude, phase in radians and in
// degrees.
inline constexpr std::array<TExcelColumn, 4> ExcelColumns{{
    {" № гармоники ", "", 16, 4, 2},
    {"  Амплитуда  ", "", 16, 4, 2},
    {"Текущая фаза ", "в радианах    ", 16, 4, 2},
    {"Текущая фаза ", "в градусах    ", 16, 4, 2},
}};

class TSpectrScope {
public:
    // Create: enlarges HostPanel to at least 800 x 300, puts the image control on it (2 pixels
    // in from every side) with the popup menu, and shows the title line and "AMP". Without a
    // panel nothing is built, and the scope draws nothing. The scope's dialogs and boxes (its
    // files, its export, its colours and picture, a failed paint) go to Messages, which must
    // outlive it.
    TSpectrScope(QWidget* HostPanel, Dialogs& Messages);
    // Free: calls OnFree first, while the scope is still whole, then releases the load buffer,
    // the menu, the bitmap, the image control and the spectrum.
    ~TSpectrScope();
    TSpectrScope(const TSpectrScope&) = delete;
    TSpectrScope& operator=(const TSpectrScope&) = delete;

    // Operations of the owner.
    // Blanks the picture; the spectrum, the scales, the selection and the mode stay.
    void Clear();
    // Takes a new spectrum (shared, not copied), clears the selection, rescales, draws and calls
    // OnSpectrumSet. An empty array is refused with a red message; the scales then keep their
    // values, but the scope holds no spectrum any more.
    void SetSpectrum(TArrSpectr Array);
    // Recomputes MaxValue and both scales for Spectrum and Mode, clears the selection, paints.
    void Redraw();
    // Selects harmonic Index (-1 clears the cursor), paints and calls OnHarmonicSelected. Does
    // nothing at all without a spectrum or for an index outside -1 to the last one.
    void SelectHarmonic(std::int32_t Index);
    // Enables or greys out the menu item "Загрузить спектр из файла"; nothing without it.
    void EnableLoadFromFile(bool Flag);

    // Operations of the cursor, the file, the export and the menu.
    // Draws with the current scales and selection. A failure while drawing shows an error box;
    // the image control then keeps its former picture.
    void Paint();
    // A blank picture with Text in red in the status line.
    void ShowMessageText(const QString& Text);
    void DrawStatusText(int XOffset, TColor Color, const QString& Text);
    void CopyToImage();
    // Mouse-down on the image: the left button selects the harmonic whose slot is under X.
    void PickHarmonic(QObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    // The status-line readout of the selected harmonic; empty when nothing is selected.
    // Throws std::out_of_range when Selected lies past the spectrum.
    QString ReadoutText() const;
    // The harmonic scale labels every LabelStep(High)-th harmonic, High being the last index;
    // every harmonic gets a tick.
    static std::int32_t LabelStep(std::int32_t High);
    // The value scale's label at tick 0 (the plot's bottom edge) to 10 (its top edge).
    QString ValueLabel(int Tick) const;

    // The spectrum text file: Windows-1251, CR LF, TAB-separated from the dialogs.
    void SaveSpectrumDialog();
    void SaveSpectrumFile(const QString& FileName, QChar Separator);
    void LoadSpectrumDialog();
    void LoadSpectrumFile(const QString& FileName, QChar Separator);
    // The spreadsheet export: a new workbook with the sheet "SPECTR", a two-line title in rows 3
    // and 4 of columns B to E and one row a harmonic from row 5, every cell one call on the
    // "Excel.Application" automation object. The workbook is left to the user, unsaved. A
    // failure ends the export at the failing call with a warning box; the scope is not changed.
    void ExportToExcel();
    // Width and alignments of columns B to E from ExcelColumns.
    void FormatColumns(const OleVariant& Excel);
    // The title rows, then Spectrum: number, amplitude, phase in radians, phase in degrees.
    void WriteCells(const OleVariant& Excel);

    // The popup menu, built once by Create and attached to Image.
    void BuildMenu();
    // What a click on a menu item does, told apart by the item's tag. A switch's check mark is
    // still as the user saw it when it gets here; MenuClick turns it over.
    void MenuClick(QAction* Sender);
    // The colour dialog (not preset with Color); Color when it is cancelled.
    TColor ChooseColor(TColor Color);
    // The first item below Parent, depth first, an item before its children, whose component
    // name is Name (case-sensitive); Parent itself is not compared. nullptr for none.
    static QAction* FindMenuItem(QAction* Parent, const QString& Name);
    // FindMenuItem below the menu's root; nullptr for a menu without items.
    static QAction* FindPopupItem(QMenu* Menu, const QString& Name);
    // Asks for a JPEG file name (".jpg" appended unless it ends in ".jpg" in any case), asks
    // before replacing a file, and saves Image's picture. Any failure ends it without a word.
    void SaveImageDialog(ImageControl* Image);
    // Writes Image's picture to FileName as a JPEG with the encoder's defaults, replacing a file
    // there only once the new one is whole; a failure when there is no picture or it cannot be
    // written.
    static TStatus SaveImageAs(const QString& FileName, ImageControl* Image);

    // Cuts the next field off Rest (trimmed of characters up to code 32 first) at the first
    // Delimiter; the whole of Rest when there is none.
    static void NextToken(const QString& Delimiter, QString& Rest, QString& Token);
    // True for a line that is not a data line (blank, or "//" in its first column); a comment
    // whose second word is "XB" or "XE" and whose third word is a number sets that field.
    bool ParseCommentLine(const QString& Line);

    // The owner assigns the three hooks; the image control and its menu, the spectrum shown,
    // the mode, the colours, the theme, the argument interval and the cursor are the scope's
    // settings and state as it shows them.
    QPointer<ImageControl> Image; // a child of the host panel; released by Free
    std::unique_ptr<QMenu> Menu;  // the image's popup menu, a child of Image
    TArrSpectr Spectrum;          // shared with the caller of SetSpectrum
    TSpectrMode Mode = TSpectrMode::Amplitude;
    TColor BackColor = RGB(64, 64, 64);
    TColor AmpColor = RGB(0, 255, 0);
    TColor PhsColor = RGB(100, 255, 255);
    bool BlackWhite = false; // everything black on white
    // The argument interval of the spectrum: read from and written to its file, never drawn.
    double XB = 0;
    double XE = 0;
    std::int32_t Selected = -1;            // the cursor; -1 for none
    TColor CursorColor = RGB(255, 50, 50); // bar and label of the selected harmonic
    std::function<void(TSpectrScope* Sender, const TArrSpectr& Spectrum)> OnSpectrumSet;
    std::function<void(TSpectrScope* Sender, std::int32_t Index, const TArrSpectr& Spectrum)>
        OnHarmonicSelected;
    std::function<void(TSpectrScope* Sender)> OnFree;

    // What the scope keeps for itself, for readers that look inside: the host panel, the area
    // copied onto the image (0, 0, image width, image height), the bitmap where all drawing
    // goes (24 bits, the image's size), the largest |Amp| or |Phase| of the shown kind, the
    // five rectangles of the layout, the scales (pixels per unit of value and per harmonic, 0
    // when unknown) and what the last load read.
    QWidget* GetPanel() const { return Panel; }
    const TRect& GetImageRect() const { return ImageRect; }
    const Bitmap* GetDrawBitmap() const { return DrawBitmap.get(); }
    double GetMaxValue() const { return MaxValue; }
    const TRect& GetPlotRect() const { return PlotRect; }
    const TRect& GetYAxisRect() const { return YAxisRect; }
    const TRect& GetXAxisRect() const { return XAxisRect; }
    const TRect& GetStatusRect() const { return StatusRect; }
    const TRect& GetModeRect() const { return ModeRect; }
    double GetYScale() const { return YScale; }
    double GetXScale() const { return XScale; }
    const TArrSpectr& GetLoadBuffer() const { return LoadBuffer; }

private:
    Dialogs& Messages;
    QWidget* Panel = nullptr; // not owned
    TRect ImageRect;
    std::unique_ptr<Bitmap> DrawBitmap;
    double MaxValue = 0;
    TRect PlotRect;   // the bars
    TRect YAxisRect;  // value scale, left of the bars
    TRect XAxisRect;  // harmonic scale, below the bars
    TRect StatusRect; // status line, right of ModeRect
    TRect ModeRect;   // bottom left, the mode label
    double YScale = 0;
    double XScale = 0;
    TArrSpectr LoadBuffer;

    // Drawing.
    void ComputeLayout();
    void SetColors(TColor FontColor, TColor PenColor, TColor BrushColor);
    void FillBackground();
    void FillBox(const TRect& R, TColor Color);
    void BoxText(const TRect& Box, TColor FontColor, int Points, int X, int Y, const QString& Text);
    void DrawModeLabel();
    Canvas& ScalePen();
    static void SetRotatedFont(Canvas& Target, int Height, const QString& Face, float Angle);
    void DrawYAxis();
    void DrawYTicks();
    void DrawXAxis();
    void DrawXTicks();
    void DrawXAxisCached();
    void DrawBars();
    bool PhaseMode() const { return Mode != TSpectrMode::Amplitude; }

    // The harmonic scale as drawn the last two times, with everything it depends on: its
    // turned labels are a good part of a paint's cost, and a new spectrum of the same length
    // keeps them. Two, because the console follows a harmonic: each new spectrum is painted
    // without a cursor and at once again with it.
    struct TXAxisKey {
        std::int32_t Count = 0;
        double XScale = 0;
        std::int32_t LabelledSelected = -1; // the selected harmonic if it carries a label
        bool BlackWhite = false;
        TColor BackColor = 0;
        TColor CursorColor = 0;
        bool operator==(const TXAxisKey&) const = default;
    };
    struct TXAxisPicture {
        TXAxisKey Key;
        std::unique_ptr<Bitmap> Band;
    };
    TXAxisKey CurrentXAxisKey() const;
    TRect XAxisBand();
    TXAxisPicture XAxisCache[2]; // the most recent first

    // Scaling.
    void FindMaxValue();
    void ComputeYScale();
    void ComputeXScale();
};
