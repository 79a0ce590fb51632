#include "waveform_view.h"

#include <QPainter>
#include <QPolygon>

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

void WaveformView::OnLapEnd(const std::uint8_t* ring, int captureBufferBytes, int syncMarkIndex,
                            int sliceThreshold) {
    if (surface_.isNull() || !isVisible()) {
        return;  // the measurement ran; there is nothing to draw on
    }
    TraceInput in;
    in.ring = ring;
    in.capacity = 2 * captureBufferBytes;
    in.samplingRate = captureBufferBytes * 8;
    in.threshold = sliceThreshold;
    in.syncMarkIndex = syncMarkIndex;
    in.width = surface_.width();
    in.height = surface_.height();
    DrawTrace(in, surface_, trace_, back_, points_);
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
