#include "main_dialog.h"

#include "about_box.h"
#include "copy_menu.h"
#include "properties_list.h"
#include "signal_conditions.h"
#include "stored_settings.h"
#include "timecode_outputs_dialog.h"
#include "timecode_view.h"
#include "view_modes.h"
#include "waveform_view.h"
#include "window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include <ctime>
#include <vector>

namespace orvane {

// The pop-ups the menu state greys as a whole.
enum CapturePopup : int { kPopupNone = -1, kPopupAudioDevice = 0, kPopupSamplingRate = 1 };

// The menu bar: each item with the handler its action is connected to, and its command id (kept
// for the stored check states and the tests that find an action by it).
struct COrvane3Dlg::MenuEntry {
    int id;  // 0: separator; -1: pop-up
    const char* text;
    std::vector<MenuEntry> items;
    CapturePopup popup = kPopupNone;
    Handler handler = nullptr;
};

const std::vector<COrvane3Dlg::MenuEntry>& COrvane3Dlg::MainMenu() {
    using D = COrvane3Dlg;
    static const std::vector<MenuEntry> menu = {
        {-1, "&File", {{kCmdExit, "&Exit", {}, kPopupNone, &D::OnExit}}},
        {-1,
         "&Config",
         {{-1,
           "&Audio Device",
           {{kCmdDevice1, "&1.", {}, kPopupNone, &D::OnDevice},
            {kCmdDevice2, "&2.", {}, kPopupNone, &D::OnDevice},
            {kCmdDevice3, "&3.", {}, kPopupNone, &D::OnDevice},
            {kCmdDevice4, "&4.", {}, kPopupNone, &D::OnDevice},
            {kCmdDevice5, "&5.", {}, kPopupNone, &D::OnDevice}},
           kPopupAudioDevice},
          {-1,
           "&Sampling Rate",
           {{kCmdRate96000, "&96000Hz (Performance Priority)", {}, kPopupNone, &D::OnSamplingRate},
            {kCmdRate48000, "&48000Hz (Lightness Priority)", {}, kPopupNone, &D::OnSamplingRate}},
           kPopupSamplingRate},
          {0, "", {}},
          {kCmdJamSync, "&Jam Sync", {}, kPopupNone, &D::OnJamSync},
          {kCmdTimecodeOutputs, "&Timecode Outputs...", {}, kPopupNone, &D::OnTimecodeOutputs}}},
        {-1,
         "&Panel",
         {{-1,
           "&Display Color",
           {{kCmdColorTimecode, "&Timecode", {}, kPopupNone, &D::OnColor},
            {kCmdColorUserBits, "&User Bits", {}, kPopupNone, &D::OnColor},
            {kCmdColorStatus, "&Status", {}, kPopupNone, &D::OnColor},
            {kCmdColorWave, "&Wave", {}, kPopupNone, &D::OnColor}}},
          {-1,
           "&Back Color",
           {{kCmdBackMainPanel, "&Main Panel", {}, kPopupNone, &D::OnColor},
            {kCmdBackWave, "&Wave", {}, kPopupNone, &D::OnColor}}},
          {-1,
           "&Font",
           {{kCmdFontClassic, "&Classic 7-Seg", {}, kPopupNone, &D::OnFont},
            {kCmdFontModern, "&Modern 7-Seg", {}, kPopupNone, &D::OnFont},
            {kCmdFontGothic, "M&S UI Gothic", {}, kPopupNone, &D::OnFont},
            {kCmdFontMeiryo, "M&eiryo UI", {}, kPopupNone, &D::OnFont}}}}},
        {-1,
         "&View",
         {{kCmdViewNormal, "&Nomal", {}, kPopupNone, &D::OnView},
          {kCmdViewAllItems, "&All Items", {}, kPopupNone, &D::OnView},
          {kCmdViewMinimum, "&Minimum", {}, kPopupNone, &D::OnView},
          {kCmdViewIcon, "&Icon", {}, kPopupNone, &D::OnView},
          {kCmdViewFullScreen, "&Full Screen", {}, kPopupNone, &D::OnView},
          {0, "", {}},
          {kCmdTopMost, "&TopMost", {}, kPopupNone, &D::OnTopMost}}},
        {-1, "&About", {{kCmdAbout, "&Orvane...", {}, kPopupNone, &D::OnAbout}}},
    };
    return menu;
}

namespace {

// The panel background and the waveform area: sunken frames filled with their back colour.
QFrame* SunkenFrame(const char* name, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::Panel);
    frame->setFrameShadow(QFrame::Sunken);
    frame->setAutoFillBackground(true);
    return frame;
}

// A font whose cell (ascent plus descent) is `cellHeight` pixels, as Windows sizes fonts by cell.
QFont CellHeightFont(const QString& family, const QString& style, int cellHeight) {
    QFont font(family);
    if (!style.isEmpty()) {
        font.setStyleName(style);
    }
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(100);
    const int reference = std::max(1, QFontMetrics(font).height());
    font.setPixelSize(std::max(1, cellHeight * 100 / reference));
    return font;
}

}  // namespace

COrvane3Dlg::COrvane3Dlg(const DialogServices& services, QWidget* parent)
    : QDialog(parent),
      services_(services),
      decoder_({*this, *this, *this, services.clock}),
      captureHost_(
          *this,
          [this](long index) {
              if (stream_) {
                  stream_->OnCaptureMessage(index);
                  outputs_.OnCaptureNotified(stream_->Buffer(), index);
              }
          },
          [this](int id) { decoder_.OnTimer(id); }),
      fonts_(services.fontFolders) {
    setWindowTitle(kWindowTitle);
    setObjectName("Orvane");
    // The dialog font: 8 points of Arial's metrics (Liberation Sans), about as wide as the
    // designed face, so the list's labels fit their 110-pixel column.
    setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    setWindowIcon(QIcon(QStringLiteral(":/orvane/orvane.svg")));
    BuildControls();
    BuildMenu();
    PanelWidgets widgets{controls_[kPanelBackground], timecode_, userBits_, source_, rate_, wave_};
    appearance_ = std::make_unique<PanelAppearance>(
        widgets,
        PanelAppearance::Host{
            [this] { LayoutPanel(); }, [this] { RefreshMenuState(); },
            [this](int face) { decoder_.SetSevenSegmentDigits(DrawsSevenSegments(face)); }},
        services_.colorPicker != nullptr ? *services_.colorPicker : qtColorPicker_);
    decoder_.SetLapEndListener(wave_);
    StatusSink& viewStatus = *this;
    views_ = std::make_unique<ViewModes>(
        *this, *menuBar_, viewStatus,
        ViewModes::Host{[this] { RefreshMenuState(); }, [this] { reject(); }});
    captureHost_.SetMenuRefresher([this] { RefreshMenuState(); });
    StatusSink& status = *this;
    PropertySink& properties = *this;
    stream_ = std::make_unique<CaptureStream>(services_.capture, decoder_, captureHost_, status,
                                              properties);
}

COrvane3Dlg::~COrvane3Dlg() {
    OnDestroy();
    stream_.reset();
}

void COrvane3Dlg::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    menuBar_ = new QMenuBar(this);
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setObjectName("client");
    layout->addWidget(client_);
    client_->installEventFilter(this);

    QFrame* panel = SunkenFrame("PanelBackground", client_);
    timecode_ = new TimecodeView(client_);
    timecode_->setObjectName("TimecodeDisplay");
    // The user bits are drawn as the time is, fitted whole into their rectangle: a label
    // sized to the font's cell let the digits' tops and bottoms touch its edges.
    userBits_ = new TimecodeView(client_);
    userBits_->setText("USER BITS");
    userBits_->setObjectName("UserBitsDisplay");
    source_ = new QLabel("External", client_);
    source_->setObjectName("SourceLabel");
    rate_ = new QLabel("fps", client_);
    rate_->setObjectName("RateLabel");
    for (QLabel* label : {source_, rate_}) {
        label->setAlignment(Qt::AlignCenter);
    }
    InstallCopyMenu(timecode_, [this] { return timecode_->text(); });
    InstallCopyMenu(userBits_, [this] { return userBits_->text(); });
    centerBox_ = new QCheckBox("Center", client_);
    centerBox_->setObjectName("CenterBox");
    waveformBox_ = new QCheckBox("Waveform", client_);
    waveformBox_->setObjectName("WaveformBox");
    propertiesBox_ = new QCheckBox("Properties", client_);
    propertiesBox_->setObjectName("PropertiesBox");
    wave_ = new WaveformView(client_);
    properties_ = new PropertiesList(client_);
    // Enter always decodes (see keyPressEvent): a button that has the focus does not become the
    // default one, so Stop, given the focus when Decode was hidden for a moment, never takes
    // Enter.
    auto* decode = new QPushButton("&Decode", client_);
    decode->setObjectName("DecodeButton");
    decode->setAutoDefault(false);
    decode->setDefault(true);
    auto* stop = new QPushButton("&Stop", client_);
    stop->setObjectName("StopButton");
    stop->setAutoDefault(false);

    controls_ = {centerBox_,   panel, timecode_,      userBits_,   source_, rate_,
                 waveformBox_, wave_, propertiesBox_, properties_, decode,  stop};
    for (QWidget* w : controls_) {
        w->hide();  // the layout shows what fits
    }
    connect(decode, &QPushButton::clicked, this, [this] { OnDecode(kCmdDecode); });
    connect(stop, &QPushButton::clicked, this, [this] { OnStop(kCmdStop); });
    for (QCheckBox* box : {centerBox_, waveformBox_, propertiesBox_}) {
        connect(box, &QCheckBox::clicked, this, [this] { OnCheckBox(0); });
    }

    statusBar_ = new QStatusBar(client_);
    statusBar_->setObjectName("StatusBar");
    statusBar_->setSizeGripEnabled(false);
    statusBar_->hide();
    resize(320, 360);
}

void COrvane3Dlg::BuildMenu() {
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill =
        [&](QMenu* menu, const std::vector<MenuEntry>& items) {
            for (const MenuEntry& e : items) {
                if (e.id == 0) {
                    menu->addSeparator();
                } else if (e.id < 0) {
                    QMenu* sub = menu->addMenu(QString::fromUtf8(e.text));
                    if (e.popup != kPopupNone) {
                        capturePopups_[static_cast<std::size_t>(e.popup)] = sub;
                    }
                    fill(sub, e.items);
                } else {
                    QAction* action = menu->addAction(QString::fromUtf8(e.text));
                    action->setData(e.id);
                    const int id = e.id;
                    const Handler handler = e.handler;
                    connect(action, &QAction::triggered, this,
                            [this, id, handler] { (this->*handler)(id); });
                    actions_[id] = action;
                }
            }
        };
    for (const MenuEntry& top : MainMenu()) {
        QMenu* menu = menuBar_->addMenu(QString::fromUtf8(top.text));
        fill(menu, top.items);
        if (std::string_view(top.text) == "&Config") {
            configMenu_ = menu;
        }
    }
    connect(configMenu_, &QMenu::aboutToShow, this, [this] {
        if (startupDone_ && !destroyed_) {
            stream_->RefreshDevices();
        }
    });
    // One-of-N choices are radio items; jam sync and top-most are check items.
    auto exclusive = [this](int first, int last) {
        auto* group = new QActionGroup(this);
        group->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
        for (int id = first; id <= last; ++id) {
            actions_[id]->setCheckable(true);
            group->addAction(actions_[id]);
        }
    };
    exclusive(kCmdDevice1, kCmdDevice5);
    exclusive(kCmdRate96000, kCmdRate48000);
    exclusive(kCmdFontClassic, kCmdFontMeiryo);
    actions_[kCmdJamSync]->setCheckable(true);
    actions_[kCmdTopMost]->setCheckable(true);
}

QAction* COrvane3Dlg::Action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void COrvane3Dlg::Dispatch(int id) {
    if (id == kCmdDecode || id == kCmdStop) {
        (this->*(id == kCmdDecode ? &COrvane3Dlg::OnDecode : &COrvane3Dlg::OnStop))(id);
    } else if (QAction* action = Action(id); action != nullptr) {
        action->trigger();
    }
}

void COrvane3Dlg::OnInitDialog() {
    StoredSettings stored;
    stored.Load(services_.settings);
    // The texts and check states go to the controls first.
    PushTexts(decoder_.Texts());

    // Window placement; the show command is applied with the view, further down. A rectangle
    // that fits on no screen comes back onto the primary one.
    showCommand_ = stored.showCommand;
    std::vector<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens()) {
        screens.push_back(screen->availableGeometry());
    }
    const QScreen* primary = QGuiApplication::primaryScreen();
    const QRect placed = PlaceOnScreens(
        stored.normal, screens, primary != nullptr ? primary->availableGeometry() : QRect());
    views_->PlaceFrame(placed.topLeft(), placed.size());

    checks_ = stored.checks;
    PushChecks();
    PullChecks();

    appearance_->Colors() = stored.colors;
    appearance_->SetDisplayFont(stored.displayFont);
    decoder_.SetSevenSegmentDigits(DrawsSevenSegments(appearance_->DisplayFont()));

    // Properties columns and rows, then the status bar.
    properties_->InsertColumns();
    panes_[0] = new QLabel("sb_0");
    panes_[1] = new QLabel("sb_1");
    panes_[1]->setFixedWidth(80);
    statusBar_->addWidget(panes_[0], 1);
    statusBar_->addPermanentWidget(panes_[1]);
    statusBar_->show();

    // Capture and window choices.
    stream_->SetDeviceIndex(stored.device);
    stream_->SetSamplingRate(stored.samplingRate);
    decoder_.SetJamSync(stored.jamSync);
    outputs_.Apply(stored.outputs, stream_->SamplingRate());
    views_->SetTopMost(stored.topMost);

    // Panel colours, and the clock tolerance for the internal clock.
    appearance_->ApplyColors();
    decoder_.ClockState().SetTolerance(SystemClockTolerance());

    // Devices and the first open, paused; then the seven-segment faces.
    stream_->EnumerateDevices();
    fonts_.LoadDisplayFontFiles(*this);

    // With no stream open (no audio server yet, no interface plugged in), the list is read
    // again until a device appears.
    deviceWatch_ = new QTimer(this);
    connect(deviceWatch_, &QTimer::timeout, this, &COrvane3Dlg::WatchDevices);
    deviceWatch_->start(kDeviceWatchMs);
    // Each second, what the conditioning saw of the last two seconds of input.
    signalWatch_ = new QTimer(this);
    connect(signalWatch_, &QTimer::timeout, this, &COrvane3Dlg::WatchSignal);
    signalWatch_->start(1000);

    // Caption and menu, menu state, view.
    views_->SetTitleBar(stored.titleBar);
    RefreshMenuState();
    views_->ApplyViewMode(showCommand_, 0, 0);

    // Settings that will not be kept are told now, last, so that no other start-up report
    // covers it; the terminal gets where and why.
    const QString problem = services_.settings.WriteProblem();
    if (!problem.isEmpty()) {
        SetPaneText(0, "Settings cannot be saved.");
        SetPaneText(1, "Error");
        outputs_.KeepStatusReport();
        std::fprintf(stderr, "orvane: settings cannot be saved: %s\n",
                     problem.toLocal8Bit().constData());
    }

    // First layout; the focus goes to "&Decode", so Enter starts decoding.
    startupDone_ = true;
    LayoutPanel();
    focusPending_ = true;
    controls_[kDecodeButton]->setFocus();
}

void COrvane3Dlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (focusPending_) {
        focusPending_ = false;
        controls_[kDecodeButton]->setFocus();
    }
}

// The properties row "Signal" says what is wrong with the input over its last two seconds;
// once no frame has decoded for two seconds while the input sounds, the status bar says the
// likeliest cause in place of "Signal not found.".
void COrvane3Dlg::WatchSignal() {
    const CaptureBufferObject* buffer = destroyed_ ? nullptr : stream_->Buffer();
    const std::optional<SignalSurvey> now = buffer != nullptr ? buffer->Survey() : std::nullopt;
    if (!now) {
        surveys_.clear();
        quietSeconds_ = 0;
        decoder_.Presenter().SetNoSignalCause({});
        SetPropertyValue(kRowSignal, "-");
        return;
    }
    surveys_.push_back(*now);
    if (surveys_.size() > 3) {
        surveys_.pop_front();
    }
    const SignalSurvey recent = now->Since(surveys_.front());
    std::string said;
    for (const SignalCondition& c : SurveyConditions(recent)) {
        said += (said.empty() ? "" : "; ") + c.text;
    }
    SetPropertyValue(kRowSignal, !said.empty()            ? said
                                 : recent.heardBlocks > 0 ? std::string("clean")
                                                          : std::string("-"));
    quietSeconds_ = decoder_.Timecode().frameDecoded == 0 ? quietSeconds_ + 1 : 0;
    decoder_.Presenter().SetNoSignalCause(quietSeconds_ >= 2 ? LikeliestCause(recent)
                                                             : std::string());
}

void COrvane3Dlg::WatchDevices() {
    if (!destroyed_ && !stream_->StreamOpen()) {
        stream_->RefreshDevices();
    }
}

void COrvane3Dlg::OnDestroy() {
    if (destroyed_) {
        return;
    }
    destroyed_ = true;
    if (deviceWatch_ != nullptr) {
        deviceWatch_->stop();
    }
    if (signalWatch_ != nullptr) {
        signalWatch_->stop();
    }
    captureHost_.StopTimer(LtcDecoder::kStatusTimer);
    captureHost_.StopTimer(LtcDecoder::kInternalClockTimer);
    stream_->AudioClose();
    const OutputSettings outputs = outputs_.Settings();
    outputs_.Apply({}, stream_->SamplingRate());
    fonts_.UnloadDisplayFontFiles();
    if (!startupDone_) {
        return;  // nothing was read, so nothing is written over the stored values
    }

    // The restored rectangle of the whole window, also when leaving maximised; "showCmd" 3 only
    // when maximised.
    StoredSettings stored;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    const QRect outer = normal.marginsAdded(views_->CurrentFrame());
    stored.showCommand = isMaximized() ? 3 : 1;
    stored.normal = {outer.left(), outer.top(), outer.left() + outer.width(),
                     outer.top() + outer.height()};
    stored.titleBar = views_->TitleBar();
    PullChecks();
    stored.checks = checks_;
    stored.device = stream_->DeviceIndex();
    stored.samplingRate = stream_->SamplingRate();
    stored.jamSync = decoder_.JamSync();
    stored.colors = appearance_->Colors();
    stored.displayFont = appearance_->DisplayFont();
    stored.topMost = views_->TopMost();
    stored.outputs = outputs;
    if (!stored.Save(services_.settings)) {
        // The window is going: only the terminal can still be told.
        const QString problem = services_.settings.WriteProblem();
        std::fprintf(stderr, "orvane: the settings could not be saved to %s: %s\n",
                     services_.settings.Location().toLocal8Bit().constData(),
                     problem.isEmpty() ? "the file could not be written (is the disk full?)"
                                       : problem.toLocal8Bit().constData());
    }
}

void COrvane3Dlg::PushTexts(const BoundTexts& texts) {
    timecode_->setText(QString::fromStdString(texts.timecode));
    userBits_->setText(QString::fromStdString(texts.userBits));
    source_->setText(QString::fromStdString(texts.source));
    rate_->setText(QString::fromStdString(texts.rate));
    PushChecks();
    if (observer_ != nullptr) {
        observer_->OnTexts(texts);
    }
}

void COrvane3Dlg::SetPaneText(int pane, std::string_view text) {
    // Reports made before the status bar exists are dropped.
    if (pane >= 0 && pane < 2 && panes_[static_cast<std::size_t>(pane)] != nullptr) {
        panes_[static_cast<std::size_t>(pane)]->setText(
            QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())));
        panes_[static_cast<std::size_t>(pane)]->update();
        if (observer_ != nullptr) {
            observer_->OnPane(pane, text);
        }
    }
}

void COrvane3Dlg::SetPropertyValue(int row, std::string_view text) {
    if (properties_ == nullptr) {
        return;
    }
    // Only changes are told: most rows are pushed again at every status tick.
    const bool changed = properties_->Value(row) !=
                         QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    properties_->SetPropertyValue(row, text);
    if (changed && observer_ != nullptr) {
        observer_->OnProperty(row, text);
    }
}

QString COrvane3Dlg::PaneText(int pane) const {
    return panes_[static_cast<std::size_t>(pane)] != nullptr
               ? panes_[static_cast<std::size_t>(pane)]->text()
               : QString();
}

void COrvane3Dlg::PushChecks() {
    centerBox_->setChecked(checks_[0] == 1);
    waveformBox_->setChecked(checks_[1] == 1);
    propertiesBox_->setChecked(checks_[2] == 1);
}

void COrvane3Dlg::PullChecks() {
    checks_ = {centerBox_->isChecked() ? 1 : 0, waveformBox_->isChecked() ? 1 : 0,
               propertiesBox_->isChecked() ? 1 : 0};
}

bool COrvane3Dlg::CheckState(LayoutControl box) const {
    switch (box) {
        case kCenterBox:
            return checks_[0] == 1;
        case kWaveformBox:
            return checks_[1] == 1;
        case kPropertiesBox:
            return checks_[2] == 1;
        default:
            return false;
    }
}

void COrvane3Dlg::RefreshMenuState() {
    // Device labels: "&k." and the description; an empty slot is greyed and keeps "&k.".
    const int count = stream_->DeviceCount();
    for (int k = 1; k <= CaptureStream::kMaxDevices; ++k) {
        QAction* item = Action(kCmdDevice1 + k - 1);
        const std::string& name = k <= count ? stream_->DeviceName(k - 1) : std::string();
        item->setText(QString("&%1.").arg(k) + QString::fromStdString(name));
        item->setEnabled(!name.empty());
    }
    // Without a device both capture popups are greyed and their marks left alone.
    for (QMenu* popup : capturePopups_) {
        popup->setEnabled(count > 0);
    }
    if (count > 0) {
        for (int k = 0; k < CaptureStream::kMaxDevices; ++k) {
            Action(kCmdDevice1 + k)->setChecked(k == stream_->DeviceIndex());
        }
        // Every open has already made the rate one of the two capture rates.
        for (const auto& [id, rate] :
             {std::pair{kCmdRate96000, 96000}, std::pair{kCmdRate48000, 48000}}) {
            Action(id)->setChecked(stream_->SamplingRate() == rate);
        }
    }
    Action(kCmdJamSync)->setChecked(decoder_.JamSync());
    // A face outside the four leaves no mark.
    for (int f = 0; f < 4; ++f) {
        Action(kCmdFontClassic + f)->setChecked(appearance_->DisplayFont() == f);
    }
    Action(kCmdTopMost)->setChecked(views_->TopMost());
    // Qt's menus close when an item is chosen or the mouse is clicked elsewhere, which is the
    // auto-dismiss style; there is nothing to set.
}

bool COrvane3Dlg::eventFilter(QObject* watched, QEvent* event) {
    if (watched == client_ && event->type() == QEvent::Resize) {
        OnSize();
    }
    return QDialog::eventFilter(watched, event);
}

void COrvane3Dlg::OnSize() {
    // Sizes reached while a layout runs are ignored.
    if (!startupDone_ || layoutInProgress_) {
        return;
    }
    layoutInProgress_ = true;
    LayoutPanel();
    layoutInProgress_ = false;
}

void COrvane3Dlg::LayoutPanel() {
    LayoutInput in;
    in.clientWidth = client_->width();
    in.clientHeight = client_->height();
    in.maximized = isMaximized();
    in.centerOption = checks_[0] == 1;
    in.waveformOption = checks_[1] == 1;
    in.propertiesOption = checks_[2] == 1;
    in.displayFont = appearance_->DisplayFont();
    in.captureRingCapacity = decoder_.CaptureRingCapacity();
    const PanelLayout layout = ComputePanelLayout(in);
    if (!layout.valid) {
        return;
    }
    lastLayout_ = layout;
    setWindowTitle(kWindowTitle);

    client_->setUpdatesEnabled(false);  // one repaint for the whole batch
    for (int c = 0; c < kLayoutControlCount; ++c) {
        const Placement& p = layout.controls[static_cast<std::size_t>(c)];
        QWidget* w = controls_[static_cast<std::size_t>(c)];
        w->setGeometry(p.x, p.y, p.width, p.height);
        w->setVisible(p.shown);
        if (c == kPanelBackground) {
            w->lower();
        } else {
            w->raise();
        }
    }
    const QString face = DisplayFamily(appearance_->DisplayFont());
    const QString style = fonts_.LoadedStyle(face);
    timecode_->setFont(CellHeightFont(face, style, layout.timecodeFontHeight));
    userBits_->setFont(CellHeightFont(face, style, layout.userBitsFontHeight));
    QFont label("Arial");
    label.setPointSizeF(layout.labelPointTenths / 10.0);
    source_->setFont(label);
    rate_->setFont(label);

    const int statusHeight = statusBar_->sizeHint().height();
    statusBar_->setGeometry(0, in.clientHeight - statusHeight, in.clientWidth, statusHeight);
    statusBar_->setVisible(layout.statusBarShown);
    statusBar_->raise();
    client_->setUpdatesEnabled(true);
    // The panel and the waveform area repaint at once in their back colours; the surface
    // follows the area's new size.
    controls_[kPanelBackground]->repaint();
    wave_->RecreateSurface();
    wave_->repaint();
    PushTexts(decoder_.Texts());
    if (observer_ != nullptr) {
        // Where the timecode lands on the screen, so that a screenshot can be checked.
        for (const auto& [name, w] : {std::pair{"timecode", static_cast<QWidget*>(timecode_)},
                                      std::pair{"waveform", static_cast<QWidget*>(wave_)}}) {
            observer_->OnPlaced(name, QRect(w->mapToGlobal(QPoint(0, 0)), w->size()));
        }
    }
}

void COrvane3Dlg::keyPressEvent(QKeyEvent* event) {
    // Escape never closes the main window, in any view.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Ctrl+C copies the time shown.
    if (event->matches(QKeySequence::Copy)) {
        CopyToClipboard(timecode_->text());
        event->accept();
        return;
    }
    // Enter decodes, and Alt+D and Alt+S work, in every view: also while the buttons are hidden
    // (the caption-less clock, a small window), where their own mnemonics are off.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::NoModifier) {
        Dispatch(kCmdDecode);
        event->accept();
        return;
    }
    if (event->modifiers() == Qt::AltModifier &&
        (event->key() == Qt::Key_D || event->key() == Qt::Key_S)) {
        Dispatch(event->key() == Qt::Key_D ? kCmdDecode : kCmdStop);
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void COrvane3Dlg::OnDecode(int) {
    stream_->DecodeStart();
}
void COrvane3Dlg::OnStop(int) {
    stream_->DecodeStop();
}

void COrvane3Dlg::OnCheckBox(int) {
    PullChecks();
    LayoutPanel();
}

void COrvane3Dlg::OnExit(int) {
    reject();
}

void COrvane3Dlg::OnAbout(int) {
    AboutBox about(windowIcon(), this);
    if (about.exec() == QDialog::Accepted) {
        LayoutPanel();
    }
}

void COrvane3Dlg::OnDevice(int id) {
    stream_->SelectDevice(id - kCmdDevice1 + 1);
}

void COrvane3Dlg::OnSamplingRate(int id) {
    stream_->SelectSamplingRate(id == kCmdRate96000 ? 96000 : 48000);
    if (outputs_.Running()) {
        outputs_.Apply(outputs_.Settings(), stream_->SamplingRate());
    }
}

void COrvane3Dlg::OnColor(int id) {
    static constexpr std::pair<int, PanelColor> kMembers[] = {
        {kCmdColorTimecode, PanelColor::kTimecode},  {kCmdColorUserBits, PanelColor::kUserBits},
        {kCmdColorStatus, PanelColor::kStatus},      {kCmdColorWave, PanelColor::kWave},
        {kCmdBackMainPanel, PanelColor::kBackPanel}, {kCmdBackWave, PanelColor::kBackWave}};
    for (const auto& [command, member] : kMembers) {
        if (command == id) {
            appearance_->OnColorCommand(member);
        }
    }
}

void COrvane3Dlg::OnFont(int id) {
    appearance_->OnFontCommand(id - kCmdFontClassic);
}

void COrvane3Dlg::OnJamSync(int) {
    const bool on = !decoder_.JamSync();
    stream_->SetJamSync(on);
    RefreshMenuState();
    outputs_.JamSyncChanged();
    SetPaneText(1, on ? "True" : "False");
    SetPaneText(0, "fJamSync");
}

void COrvane3Dlg::OnTimecodeOutputs(int) {
    std::array<std::string, 4> states;
    for (std::size_t k = 0; k < states.size(); ++k) {
        const OutputState& state = outputs_.States()[k];
        states[k] = state.text.empty() ? "" : (state.ok ? "" : "Failed: ") + state.text;
    }
    TimecodeOutputsDialog dialog(outputs_.Settings(), states, *audioOutputs_,
                                 stream_->DeviceIndex() + 1, this);
    if (dialog.exec() == QDialog::Accepted) {
        outputs_.Apply(dialog.Settings(), stream_->SamplingRate());
        if (!outputs_.Settings().Any()) {
            SetPaneText(0, "Timecode outputs off.");
            SetPaneText(1, "True");
        }
    }
}

void COrvane3Dlg::OnView(int id) {
    views_->OnViewCommand(static_cast<ViewMode>(id - kCmdViewNormal));
}

void COrvane3Dlg::OnTopMost(int) {
    views_->OnTopMostCommand();
}

}  // namespace orvane
