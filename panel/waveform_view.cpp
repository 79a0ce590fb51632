#include "waveform_view.h"

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPolygon>

#include <algorithm>

namespace orvane {

WaveformView::WaveformView(QWidget* parent) : QFrame(parent) {
    setObjectName("WaveformArea");
    setFrameShape(QFrame::Panel);
    setFrameShadow(QFrame::Sunken);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void WaveformView::SetColors(QColor trace, QColor back) {
    trace_ = trace;
    back_ = back;
}

void WaveformView::RecreateSurface() {
    surface_ = width() > 0 && height() > 0 ? QImage(size(), QImage::Format_RGB32) : QImage();
    if (!surface_.isNull()) {
        surface_.fill(back_);
    }
    traceDue_ = false;
}

void WaveformView::DrawTrace(const TraceInput& in, QImage& image, QColor trace, QColor back,
                             std::vector<TracePoint>& scratch) {
    image.fill(back);
    WaveformTrace(in, scratch);
    if (scratch.size() < 2) {
        return;
    }
    QPainter p(&image);
    p.setPen(QPen(trace, 1));
    // One polyline: a segment from each point to the next, as a pen moved from point to point.
    QPolygon line(static_cast<int>(scratch.size()));
    for (std::size_t i = 0; i < scratch.size(); ++i) {
        line[static_cast<int>(i)] = QPoint(scratch[i].x, scratch[i].y);
    }
    p.drawPolyline(line);
}

void WaveformView::DrawLevel(const InputLevel& level, QImage& image, QColor color, QColor back) {
    // Small beside the trace: a fifth of the strip's height, 9 to 12 pixels.
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(std::clamp(image.height() / 5, 9, 12));
    // Crisp pixels in the trace colour, as the trace's own pen draws.
    font.setStyleStrategy(QFont::NoAntialias);
    const QString text = QString::fromStdString(level.Text());
    const QFontMetrics metrics(font);
    const int margin = 3;  // clear of the frame's pixel and the trace's first column
    const QRect box(image.width() - margin - metrics.horizontalAdvance(text), margin,
                    metrics.horizontalAdvance(text), metrics.height());
    const QRect plate = box.adjusted(-3, -1, 2, 1);
    if (plate.left() < margin || plate.bottom() >= image.height() - margin) {
        return;
    }
    QPainter p(&image);
    // The trace running through the corner never touches or hides a digit.
    p.fillRect(plate.adjusted(-1, -1, 1, 1), back);
    p.fillRect(plate, LevelPlate(color, back));
    p.setFont(font);
    p.setPen(color);
    p.drawText(box, Qt::AlignRight | Qt::AlignTop, text);
}

QColor WaveformView::LevelPlate(QColor trace, QColor back) {
    const auto quarter = [](int from, int to) { return from + (to - from) / 4; };
    return QColor(quarter(back.red(), trace.red()), quarter(back.green(), trace.green()),
                  quarter(back.blue(), trace.blue()));
}

void WaveformView::OnLapEnd(const LapView& lap) {
    level_ = lap.level;
    if (surface_.isNull() || !isVisible()) {
        return;  // the measurement ran; there is nothing to draw on
    }
    TraceInput in;
    in.ring = lap.input;
    in.capacity = 2 * lap.captureBufferBytes;
    in.samplingRate = lap.captureBufferBytes * 8;
    in.threshold = lap.sliceThreshold;
    in.syncMarkIndex = lap.syncMarkIndex;
    in.width = surface_.width();
    in.height = surface_.height();
    DrawTrace(in, surface_, trace_, back_, points_);
    DrawLevel(lap.level, surface_, trace_, back_);
    ++refreshes_;
    traceDue_ = true;
    update(1, 1, width() - 2, height() - 2);
}

void WaveformView::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    if (traceDue_ && surface_.size() == size()) {
        // The lap's trace, without the outermost pixel on every side.
        const QRect inner(1, 1, width() - 2, height() - 2);
        p.drawImage(inner.topLeft(), surface_, inner);
        traceDue_ = false;
    } else {
        p.fillRect(rect(), back_);
    }
    p.end();
    QFrame::paintEvent(event);  // the sunken frame
}

}  // namespace orvane
