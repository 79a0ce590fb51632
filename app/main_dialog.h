// The main window: panel, waveform strip, properties list, buttons, menu and status bar, and the
// owner of the decoder and the capture stream.
#pragma once

#include "audio_outputs.h"
#include "capture_backend.h"
#include "capture_stream.h"
#include "display_fonts.h"
#include "host.h"
#include "ltc_decoder.h"
#include "panel_appearance.h"
#include "panel_layout.h"
#include "panel_log.h"
#include "panel_sinks.h"
#include "qt_capture_host.h"
#include "settings_store.h"
#include "view_modes.h"
#include "window_outputs.h"

#include <QDialog>

#include <array>
#include <cstdio>
#include <deque>
#include <map>
#include <memory>

class QAction;
class QCheckBox;
class QFrame;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QStatusBar;
class QTimer;

namespace orvane {

class PropertiesList;
class TimecodeView;
class WaveformView;

// Menu and control command ids; the routing table maps each to its handler.
enum CommandId : int {
    kCmdDecode = 1002,
    kCmdStop = 1003,
    kCmdWaveformBox = 1012,
    kCmdPropertiesBox = 1015,
    kCmdCenterBox = 1016,
    kCmdExit = 32771,
    kCmdDevice1 = 32773,
    kCmdDevice2 = 32774,
    kCmdDevice3 = 32775,
    kCmdDevice4 = 32776,
    kCmdDevice5 = 32777,
    kCmdRate96000 = 32779,
    kCmdRate48000 = 32780,
    kCmdJamSync = 32781,
    kCmdViewNormal = 32787,
    kCmdViewAllItems = 32788,
    kCmdViewMinimum = 32789,
    kCmdViewIcon = 32790,
    kCmdViewFullScreen = 32791,
    kCmdAbout = 32793,
    kCmdBackMainPanel = 32800,
    kCmdBackWave = 32801,
    kCmdFontClassic = 32806,
    kCmdFontModern = 32807,
    kCmdFontGothic = 32808,
    kCmdFontMeiryo = 32809,
    kCmdColorWave = 32815,
    kCmdColorTimecode = 32817,
    kCmdColorUserBits = 32818,
    kCmdColorStatus = 32819,
    kCmdTopMost = 32821,
    kCmdTimecodeOutputs = 32822,
};

struct DialogServices {
    SettingsStore& settings;
    CaptureBackend& capture;
    Clock& clock;
    QStringList fontFolders;
    ColorPicker* colorPicker = nullptr;  // null: Qt's colour dialog
};

class COrvane3Dlg final : public QDialog,
                          private PanelSink,
                          private StatusSink,
                          private PropertySink {
  public:
    static constexpr const char* kWindowTitle = "Orvane" ORVANE_VERSION;

    explicit COrvane3Dlg(const DialogServices& services, QWidget* parent = nullptr);
    ~COrvane3Dlg() override;

    // Start-up: settings, properties, status bar, devices, fonts, menu state, first layout.
    void OnInitDialog();
    // Shut-down: timers, capture, fonts, then every setting. Runs once.
    void OnDestroy();

    // Runs the handler of a command id, as the menu, the buttons and the check boxes do.
    void Dispatch(int id);
    void LayoutPanel();
    void RefreshMenuState();
    // Told of every push of the texts, status report and layout; null for none.
    void SetPanelObserver(PanelObserver* observer) { observer_ = observer; }

    // For tests and the test hook.
    LtcDecoder& Decoder() { return decoder_; }
    CaptureStream& Stream() { return *stream_; }
    QString PaneText(int pane) const;
    QWidget* Control(LayoutControl c) const { return controls_[c]; }
    QWidget* Client() const { return client_; }
    PropertiesList* Properties() const { return properties_; }
    QMenuBar* MenuBar() const { return menuBar_; }
    QAction* Action(int id) const;
    const BoundTexts& Texts() const { return decoder_.Texts(); }
    bool CheckState(LayoutControl box) const;
    int DisplayFont() const { return appearance_->DisplayFont(); }
    const PanelColors& Colors() const { return appearance_->Colors(); }
    bool JamSync() const { return decoder_.JamSync(); }
    bool TopMost() const { return views_->TopMost(); }
    bool TitleBar() const { return views_->TitleBar(); }
    ViewModes& Views() { return *views_; }
    QtCaptureHost& Host() { return captureHost_; }
    int ClockTolerance() const { return decoder_.ClockState().Tolerance(); }
    WindowOutputs& Outputs() { return outputs_; }
    // The audio outputs the Timecode Outputs dialog lists and measures on (tests: a double).
    void SetAudioOutputs(std::unique_ptr<AudioOutputs> outputs) {
        audioOutputs_ = std::move(outputs);
    }
    const PanelLayout& LastLayout() const { return lastLayout_; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    using Handler = void (COrvane3Dlg::*)(int id);
    struct MenuEntry;
    static const std::vector<MenuEntry>& MainMenu();

    // PanelSink and StatusSink for the decoder and the stream.
    void PushTexts(const BoundTexts& texts) override;
    void SetPaneText(int pane, std::string_view text) override;
    void SetPropertyValue(int row, std::string_view text) override;

    void BuildControls();
    void BuildMenu();
    void PullChecks();
    void PushChecks();
    void OnSize();
    // The device list is read again when the Config menu opens and, while no stream is open,
    // every kDeviceWatchMs.
    void WatchDevices();
    void WatchSignal();
    static constexpr int kDeviceWatchMs = 2000;

    void OnDecode(int);
    void OnStop(int);
    void OnCheckBox(int);
    void OnExit(int);
    void OnAbout(int);
    void OnDevice(int id);
    void OnSamplingRate(int id);
    void OnColor(int id);
    void OnFont(int id);
    void OnJamSync(int);
    void OnTimecodeOutputs(int);
    void OnView(int id);
    void OnTopMost(int);

    DialogServices services_;
    LtcDecoder decoder_;
    QtCaptureHost captureHost_;
    std::unique_ptr<CaptureStream> stream_;
    WindowOutputs outputs_{decoder_, *this, *this};
    std::unique_ptr<AudioOutputs> audioOutputs_ = std::make_unique<ProgramAudioOutputs>();
    DisplayFontFiles fonts_;

    QWidget* client_ = nullptr;
    QMenuBar* menuBar_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    std::array<QLabel*, 2> panes_{};
    std::array<QWidget*, kLayoutControlCount> controls_{};
    TimecodeView* timecode_ = nullptr;
    TimecodeView* userBits_ = nullptr;
    QLabel* source_ = nullptr;
    QLabel* rate_ = nullptr;
    QCheckBox* centerBox_ = nullptr;
    QCheckBox* waveformBox_ = nullptr;
    QCheckBox* propertiesBox_ = nullptr;
    PropertiesList* properties_ = nullptr;
    std::map<int, QAction*> actions_;
    std::array<QMenu*, 2> capturePopups_{};  // kPopupAudioDevice, kPopupSamplingRate
    QMenu* configMenu_ = nullptr;
    QTimer* deviceWatch_ = nullptr;
    QTimer* signalWatch_ = nullptr;
    std::deque<SignalSurvey> surveys_;  // the last three seconds' (see WatchSignal)
    int quietSeconds_ = 0;              // seconds in a row without a frame decoded

    // Check states exchanged with the boxes, all three together.
    std::array<int, 3> checks_{0, 1, 1};  // Center, Waveform, Properties
    int showCommand_ = 1;
    QtColorPicker qtColorPicker_;
    std::unique_ptr<PanelAppearance> appearance_;
    std::unique_ptr<ViewModes> views_;
    WaveformView* wave_ = nullptr;
    bool startupDone_ = false;
    bool layoutInProgress_ = false;
    bool destroyed_ = false;
    bool focusPending_ = false;  // the focus goes to "&Decode" when the window first shows
    PanelLayout lastLayout_;
    PanelObserver* observer_ = nullptr;  // not owned
};

}  // namespace orvane
