#pragma once
// The console window: the eight sensors of the wings as gauges over the aircraft picture, a
// floating oscillograph of the selected sensor, and the spectrum of its last window of
// readings with the amplitude history of one followed harmonic.
//
// Everything runs on the GUI thread. Each decoded reading comes to ShowReading (the program
// subscribes it to the feed of readings), whether this window is shown or not; the window is
// created hidden at start-up and only hides when it is closed. The implementation is split by
// concern: creation and destruction (UserApp01Create.cpp), the reading cycle
// (UserApp01Reading.cpp), the user's interaction (UserApp01Interaction.cpp), the spectrum
// pipeline (UserApp01Spectrum.cpp) and what it tells a spectrogram (UserApp01Spectrogram.cpp).

#include "Common.h"
#include "DTF03.h"
#include "Dialogs.h"
#include "ImageControl.h"
#include "LineScope01.h"
#include "Oscillograph02.h"
#include "RingScope01.h"
#include "ScopeEntry.h"
#include "SensorTable.h"
#include "SpectrScopes02.h"
#include "Types.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class Dialogs;
class QAction;
class QButtonGroup;
class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;
class TLoadSaveImage;

// The window of readings that one spectrum is computed from, and the sensor it belongs to.
struct TSpectrData {
    std::int32_t SensorIndex = 0;
    QString SensorName;
    std::int32_t WindowSize = 401; // samples in a window; the progress bar's maximum
    std::int32_t FillIndex = -1;   // the last stored sample, -1 while the window is empty
    std::vector<Extended> Samples; // WindowSize of them, allocated once
    TArrSpectr Spectrum;           // of the last analysed window, shared with the scope
};

class TUserApp01Form : public QWidget {
    Q_OBJECT
public:
    // Create: lays out the controls, then runs FormCreate, which loads the aircraft picture from
    // under programDir. The dialogs show the boxes of the window and of its components; they
    // outlive the window.
    TUserApp01Form(Dialogs& dialogs, QString programDir, QWidget* parent = nullptr);
    // Free: runs FormDestroy, which frees the window's own objects in their order.
    ~TUserApp01Form() override;
    TUserApp01Form(const TUserApp01Form&) = delete;
    TUserApp01Form& operator=(const TUserApp01Form&) = delete;

    // The controls keep their designed names as object names: others find them by name.

    // The radio group's selected item: 0 "Включить", 1 "Выключить", -1 none. Choosing another
    // item runs rdgrpOscilographClick, as a user's click does.
    int OscilographIndex() const;
    void SetOscilographIndex(int index);
    // Whether the "Спектр" page has its tab.
    bool SpectrumPageShown() const;

    // Room left above an oscillograph's scale, so that a reading at the top of the scale stays
    // inside the chart.
    static constexpr Extended ScaleHeadroom = 1.1L;

    // Where the next floating oscillograph goes; moved inside the window when it opens. The
    // settings read it at the end and put the stored place into it at the start.
    TRect OscRect = Rect(510, 115, 810, 315);

    // The window's state, for those that watch it. The objects stay the window's; the gauges and
    // oscillographs may be operated through the pointers while the window lives.
    const std::array<TScopeEntry, SensorCount>& Registry() const { return ScopeRegistry; }
    std::int32_t SelectedSensorIndex() const { return SelectedSensor; }
    // The entry hit by the last right click, -1 for none.
    std::int32_t PopupSensorIndex() const { return PopupSensor; }
    // The floating oscillograph, nullptr while it is closed.
    TOscillograph* FloatingOscillograph() const { return FloatingOsc.get(); }
    // The loader of the aircraft picture, nullptr once the window has let it go.
    const TLoadSaveImage* ImageLoader() const { return PictureLoader.get(); }
    const TSpectrData& SpectrumWindow() const { return SpectrData; }
    TDTF03* FourierEngine() const { return DftEngine.get(); }
    TSpectrScope* SpectrumView() const { return SpectrumScope.get(); }
    // The amplitude history of the followed harmonic.
    TOscillograph* HarmonicHistory() const { return HarmonicOsc.get(); }
    std::int32_t SelectedHarmonicIndex() const { return SelectedHarmonic; }

    // The spectrogram window is the owner's. The "Спектр" page's
    // "Спектрограмма" button asks the owner to open it through this handler, and shows only
    // while there is one: none hides it.
    void SetShowSpectrogram(std::function<void()> handler);
    // Called with the selected sensor and the followed harmonic after every selection of a
    // sensor and every change of the followed harmonic, so that a spectrogram can mark the
    // harmonic the readout shows; none: nobody is told.
    std::function<void(std::int32_t sensor, std::int32_t harmonic)> OnFollowedHarmonic;

    // Creation and destruction.
    void FormCreate();
    void FormDestroy();
    // Configure a gauge from its row of the sensor table; nothing for no gauge or an index
    // outside 0 to 7.
    void SetupLineScope(TLineScope* Scope, std::int32_t Index);
    void SetupRingScope(TRingScope* Scope, std::int32_t Index);

    // The reading cycle: the gauges, the floating oscillograph, the spectrum window, in that
    // order, and the time it took.
    void ShowReading(const TReading& reading);

    // Interaction.
    void Image1MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y);
    void cbboxSelectSensorClick();
    void rdgrpOscilographClick();
    void menuHidenShowClick();
    void menuStyleClick();
    void menuTranparentClick();
    void spbuttAplyAmpClick();
    void spbuttOptimalScaleClick();
    void spbuttClearHistoryClick();
    // The only place where the selection changes after start-up; nothing for an index outside
    // 0 to 7.
    void SelectSensor(std::int32_t Index);
    // The lowest registry index whose gauge the picture point hits, -1 when none.
    std::int32_t FindScopeAt(int X, int Y) const;
    // The hit test: inside the rectangle with all four edges counted in.
    static bool PointInRect(const TRect& R, int X, int Y);
    // The rectangle moved, its size kept, as little as makes it lie wholly inside a client
    // area of that width and height; one larger than the area gets its top left at 0, 0.
    static TRect KeepInside(const TRect& R, int Width, int Height);
    // A picture point in this window's client coordinates.
    QPoint ImageToFormPoint(int X, int Y) const;
    // Titles and scales an oscillograph for a sensor; nothing for none or an index outside 0 to 7.
    void SetupOscillograph(TOscillograph* Osc, std::int32_t Index);

    // The spectrum pipeline.
    void SetupSpectrumPipeline();
    void ReleaseSpectrumPipeline();
    // Titles and scales the history oscillograph for a sensor and a harmonic, or blanks it
    // when the sensor has no spectrum; shows or hides the "Спектр" page to match.
    void SetupHarmonicOscillograph(TOscillograph* Osc, std::int32_t Index, std::int32_t Harmonic);
    // The scope's report of a harmonic picked by the user (or selected again by the pipeline):
    // another harmonic becomes the followed one, with its index and frequency shown.
    void HarmonicSelected(TSpectrScope* Sender, std::int32_t Index, const TArrSpectr& Spectrum);
    // The followed harmonic's number and its frequency for the selected sensor's period, in
    // stxtGrmNum and stxtGrmFreq; the frequency stays empty when it cannot be worked out.
    void ShowHarmonicReadout();

private:
    void CreateControls();
    void CreatePanel1();
    void CreateSensorsPage();
    void CreateSpectrumPage();
    void CreatePopupMenu();
    void CreateSpectrogramButton();
    void ReportFollowedHarmonic() const;
    void ConnectHandlers();
    // Makes the gauge of row Index in its registry entry, configured.
    void CreateGauge(std::int32_t Index);
    // Stores one reading of the selected sensor; the 402nd since the window was emptied is not
    // stored but analyses the full window.
    void AddSpectrumSample(TSpectrData& Data, Extended Value);
    // Copies the engine's last result into the window's spectrum and shows it on the scope.
    void FillSpectrum(TSpectrData& Data);
    // The progress bar's position; below the minimum it shows an empty bar.
    void SetExtractsPosition(int Position);
    void ShowSpectrumPage(bool Shown);
    // Opens the floating oscillograph of the selected sensor at OscRect, first moved wholly
    // inside this window's client area.
    void OpenFloatingOscillograph();
    // The gauge entry i carries, for the menu's commands: its line gauge, else its ring gauge.
    TLineScope* PopupLineScope() const;
    TRingScope* PopupRingScope() const;

    // Controls, as the window lays them out. Qt's parent-child ownership frees them.
    QFrame* Panel1 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* StaticText3 = nullptr; // X of the last click on the picture
    QLabel* Label6 = nullptr;
    QLabel* StaticText4 = nullptr; // Y of the last click on the picture
    QLabel* Label1 = nullptr;
    QComboBox* cbboxSelectSensor = nullptr;
    QGroupBox* rdgrpOscilograph = nullptr; // its items: "Включить" (0), "Выключить" (1)
    QButtonGroup* OscilographItems = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* StTxtDFTTime = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* StTxtFullTime = nullptr;
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSopes = nullptr;
    ImageControl* Image1 = nullptr;
    QWidget* TabSpectr = nullptr;
    QFrame* PanelSpectr = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* PrBarExtracts = nullptr;
    QFrame* PanelOsc02CTRL = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* stxtGrmNum = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* stxtGrmFreq = nullptr;
    QLineEdit* edYMax = nullptr;
    QLabel* Label8 = nullptr;
    QLineEdit* edY2Alarm = nullptr;
    QLabel* Label10 = nullptr;
    QLineEdit* edY1Alarm = nullptr;
    QLabel* Label9 = nullptr;
    QToolButton* spbuttAplyAmp = nullptr;
    QToolButton* spbuttOptimalScale = nullptr;
    QToolButton* spbuttClearHistory = nullptr;
    QLabel* Label11 = nullptr;
    QFrame* PanelOS2 = nullptr;
    QPushButton* btnSpectrogram = nullptr; // shown while there is a handler to open it
    QMenu* PopupMenuLR = nullptr;
    QAction* menuHidenShow = nullptr;
    QAction* menuStyle = nullptr;
    QAction* menuTranparent = nullptr;

    // The boxes and file dialogs of the window and of its components.
    Dialogs& Messages;
    // The program's folder, without a trailing separator: the aircraft picture lies under it.
    const QString ProgramDir;

    // The window's own state.
    std::array<TScopeEntry, SensorCount> ScopeRegistry;
    std::int32_t SelectedSensor = 0;
    std::int32_t PopupSensor = 0; // the entry hit by the last right click, -1 for none
    std::unique_ptr<TOscillograph> FloatingOsc;
    std::unique_ptr<TLoadSaveImage> PictureLoader;
    TStopwatch FullTimeWatch;

    // The spectrum pipeline's state.
    TSpectrData SpectrData;
    std::unique_ptr<TDTF03> DftEngine;
    std::unique_ptr<TSpectrScope> SpectrumScope;
    std::unique_ptr<TOscillograph> HarmonicOsc; // amplitude history of the followed harmonic
    std::int32_t SelectedHarmonic = 0;
    TStopwatch DftTimeWatch;
    std::function<void()> ShowSpectrogram;
};
