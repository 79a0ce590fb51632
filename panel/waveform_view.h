// The waveform strip: at the end of every capture-buffer lap the trace of the input is drawn
// into an off-screen image the size of the area, with the input's peak level in the top right
// corner, and copied to the screen in one step, without the outermost pixel (the area's frame).
// Any other repaint shows the plain back colour until the next lap, as the trace belongs to the
// lap that drew it.
#pragma once

#include "ltc_reader.h"
#include "waveform_trace.h"

#include <QColor>
#include <QFrame>
#include <QImage>

#include <vector>

namespace orvane {

class WaveformView final : public QFrame, public LapEndListener {
  public:
    explicit WaveformView(QWidget* parent = nullptr);

    // The surface follows the area's size; the pen is `trace`, the background `back`.
    void SetColors(QColor trace, QColor back);
    // Re-creates the off-screen image at the area's current size (each layout does).
    void RecreateSurface();

    // LapEndListener: measure done; draw this lap's trace.
    void OnLapEnd(const LapView& lap) override;

    // Draws the trace of `in` into `image` (filled with `back` first). For the view and the
    // benchmark.
    static void DrawTrace(const TraceInput& in, QImage& image, QColor trace, QColor back,
                          std::vector<TracePoint>& scratch);
    // Writes the level's text in `color` in the image's top right corner, inside the frame, on
    // a plate of its own (LevelPlate) set off from the trace by a pixel of `back`; nothing when
    // the image is too small to hold it.
    static void DrawLevel(const InputLevel& level, QImage& image, QColor color, QColor back);
    // The level text's plate: the back colour a quarter of the way to the trace's, so that the
    // text, in the trace colour, reads apart from a trace that runs beside or under it.
    static QColor LevelPlate(QColor trace, QColor back);

    const QImage& Surface() const { return surface_; }
    int Refreshes() const { return refreshes_; }
    const InputLevel& LastLevel() const { return level_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage surface_;
    QColor trace_{128, 128, 128};
    QColor back_{255, 255, 255};
    std::vector<TracePoint> points_;
    bool traceDue_ = false;  // the next paint copies the surface
    int refreshes_ = 0;
    InputLevel level_;
};

}  // namespace orvane
