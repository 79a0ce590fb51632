// What the window's tests share: a window over settings in memory and a capture backend without
// audio, and the helpers that feed it, press it and read what it drew.
#pragma once

#include "fake_capture.h"
#include "fakes.h"
#include "ltc_signal.h"
#include "main_dialog.h"
#include "pcm_block_conditioner.h"
#include "properties_list.h"
#include "settings_store.h"
#include "signal_panel.h"
#include "timecode_outputs_dialog.h"
#include "window_placement.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include "timecode_view.h"
#include "waveform_view.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <numbers>
#include <optional>

#include <functional>
#include <string>
#include <vector>

namespace orvane::test {

// Answers the colour picker as a user would: a colour, or cancel (nullopt).
struct FakeColorPicker final : ColorPicker {
    std::optional<int> answer;
    std::vector<int> presets;  // the colour each opening was preset to
    std::optional<int> Pick(int current, QWidget*) override {
        presets.push_back(current);
        return answer;
    }
};

// Counts the paint events a widget receives.
struct PaintCounter final : QObject {
    int paints = 0;
    explicit PaintCounter(QWidget* w) { w->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        paints += e->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

struct WindowRig {
    FakeColorPicker picker;
    MemorySettingsStore settings;
    FakeCaptureBackend capture;
    FakeClock clock;
    std::unique_ptr<COrvane3Dlg> dialog;

    explicit WindowRig(int devices = 1, bool fonts = true) {
        for (int i = 0; i < devices; ++i) {
            capture.state.devices.push_back(
                {"id" + std::to_string(i), "Input " + std::to_string(i + 1)});
        }
        fontFolders = fonts ? QStringList{ORVANE_DSEG_DIR} : QStringList{"/nonexistent"};
    }
    COrvane3Dlg& Start() {
        dialog = std::make_unique<COrvane3Dlg>(
            DialogServices{settings, capture, clock, fontFolders, &picker});
        dialog->OnInitDialog();
        dialog->show();
        // The placement is corrected once the platform reports the window's frame.
        for (int i = 0; i < 200 && dialog->Views().PlacementPending(); ++i) {
            QTest::qWait(10);
        }
        return *dialog;
    }
    void Stop() {
        dialog->OnDestroy();
        dialog.reset();
    }
    QStringList fontFolders;
};

// 16-bit samples through the capture path's conditioning into the decoding window, a quarter
// buffer at a time.
inline void FeedPcm(COrvane3Dlg& d, FakeCaptureBuffer& buffer, const std::vector<short>& samples) {
    buffer.ring.SetMaxWait(std::chrono::seconds(5));
    PcmBlockConditioner conditioning(48000, buffer.ring);
    const std::size_t quarter = buffer.ring.Size() / 4;
    for (std::size_t at = 0; at + quarter <= samples.size(); at += quarter) {
        const int before = static_cast<WaveformView*>(d.Control(kWaveformArea))->Refreshes();
        const std::int64_t sliced = d.Decoder().Slicer().SamplesSliced();
        conditioning.Push(reinterpret_cast<const std::uint8_t*>(samples.data() + at), quarter * 2);
        for (int i = 0; i < 400 && d.Decoder().Slicer().SamplesSliced() == sliced; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        (void)before;
    }
    // Each lap that ended refreshes the waveform from the decoder's thread, through the event
    // loop: under load the last refresh can still be queued when the slicer is done.
    auto* wave = static_cast<WaveformView*>(d.Control(kWaveformArea));
    const auto laps = static_cast<int>(samples.size() / buffer.ring.Size());
    for (int i = 0; i < 400 && wave->Refreshes() < laps; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

// The trace's rows in each column of the left half of the strip (the level's text sits in the
// top right corner): the lowest and highest row drawn in the trace colour, -1 where none is.
struct TraceRows {
    std::vector<int> top;
    std::vector<int> bottom;
    int Height() const {
        int lo = INT_MAX;
        int hi = -1;
        for (std::size_t x = 0; x < top.size(); ++x) {
            if (top[x] >= 0) {
                lo = std::min(lo, top[x]);
                hi = std::max(hi, bottom[x]);
            }
        }
        return hi < 0 ? 0 : hi - lo + 1;
    }
};
inline TraceRows DrawnTrace(const QImage& image, QColor trace) {
    TraceRows rows;
    for (int x = 2; x < image.width() / 2; ++x) {
        int top = -1;
        int bottom = -1;
        for (int y = 1; y < image.height() - 1; ++y) {
            if (image.pixelColor(x, y) == trace) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        rows.top.push_back(top);
        rows.bottom.push_back(bottom);
    }
    return rows;
}

// Pixels of `image` inside `r` that differ from `background` by more than anti-aliasing noise.
inline int InkPixels(const QImage& image, const QRect& r, QColor background) {
    int ink = 0;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            const int d = std::abs(c.red() - background.red()) +
                          std::abs(c.green() - background.green()) +
                          std::abs(c.blue() - background.blue());
            ink += d > 24 ? 1 : 0;
        }
    }
    return ink;
}

// The colour at the centre-left edge of a widget as drawn: its background.
inline QColor BackgroundOf(QWidget* w) {
    return w->grab().toImage().pixelColor(1, w->height() / 2);
}

inline void SendMouse(QWidget* w, QEvent::Type type, QPoint global) {
    const QPointF local = w->mapFromGlobal(global);
    const Qt::MouseButtons held =
        type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, local, local, global, Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

inline void SendAltKey(QWidget* w, Qt::Key key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::AltModifier);
    QApplication::sendEvent(w, &e);
}

// Offscreen windows have a 2-pixel frame whose change the platform reports a little late, so a
// corner may land a frame's width off after the caption comes or goes. (Under Xvfb without a
// window manager there is no frame, and the end-to-end test checks corners exactly.)
#define EXPECT_NEAR_POINT(a, b) \
    EXPECT_LE(((a) - (b)).manhattanLength(), 8) << (a).x() << "," << (a).y()

// The settings file as written, all of it; empty when it cannot be read.
inline QString ReadSettingsFile(const QString& file) {
    QFile written(file);
    return written.open(QIODevice::ReadOnly) ? QString::fromUtf8(written.readAll()) : QString();
}

// Runs `act` on the modal dialog as soon as it is up (checked every 10 ms).
inline void WhenModal(const std::function<void(QDialog&)>& act) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            act(*modal);
        }
    });
    poll->start(10);
}

// Waits until the first status pane shows a text starting with `text`, at most `ms`.
inline bool PaneShows(COrvane3Dlg& d, const QString& text, int ms = 30000) {
    for (int waited = 0; waited < ms && !d.PaneText(0).startsWith(text); waited += 10) {
        QTest::qWait(10);
    }
    return d.PaneText(0).startsWith(text);
}

// Puts QSettings' user files in `dir` and writes `text` as the settings file of
// `application`; its path, or empty when it could not be written.
inline QString WriteSettingsFile(const QTemporaryDir& dir, const char* application,
                                 const QByteArray& text) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    const QString file = dir.path() + "/Local AppWizard-Generated Applications/" +
                         QString::fromLatin1(application) + ".ini";
    QDir().mkpath(QFileInfo(file).path());
    QFile ini(file);
    if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size()) {
        return {};
    }
    return file;
}

}  // namespace orvane::test
