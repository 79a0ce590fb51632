#include "timecode_view.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// The text as the face draws it: ';' becomes the face's colon when the face has no ';'.
QString DrawnText(const QString& text, const QFont& font) {
    // QRawFont asks the face itself; QFontMetrics would also count the fallback faces.
    if (!text.contains(u';') || QRawFont::fromFont(font).supportsCharacter(u';')) {
        return text;
    }
    QString drawn = text;
    drawn.replace(u';', u':');
    return drawn;
}

// The comma tail under the lower dot of a colon whose ink is `colon`: as wide as the dot,
// reaching a dot's height below it, slanted like a comma.
QPolygonF SeparatorTail(const QRectF& colon) {
    const double dot = std::max(1.0, colon.width());
    const double x = colon.left();
    const double y = colon.bottom() + dot * 0.15;
    return QPolygonF({QPointF(x + dot * 0.35, y), QPointF(x + dot, y),
                      QPointF(x + dot * 0.2, y + dot * 1.1),
                      QPointF(x - dot * 0.25, y + dot * 1.1)});
}

struct Glyphs {
    QPainterPath path;  // every character's outline, baseline at y = 0, tails included
};

// Outlines rather than drawText: the ink box is then exact, and the tails join the glyphs.
Glyphs Shape(const QString& text, const QFont& font) {
    Glyphs g;
    const QString drawn = DrawnText(text, font);
    g.path.addText(0, 0, font, drawn);
    if (drawn == text) {
        return g;
    }
    const QFontMetricsF fm(font);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u';') {
            continue;
        }
        QPainterPath colon;
        colon.addText(fm.horizontalAdvance(drawn.left(i)), 0, font, QString(u':'));
        const QRectF ink = colon.boundingRect();
        // The tail hangs under the lower dot, which is the lower half of the colon's ink.
        const QRectF lower(ink.left(), ink.center().y(), ink.width(), ink.height() / 2);
        QPainterPath tail;
        tail.addPolygon(SeparatorTail(lower));
        tail.closeSubpath();
        g.path.addPath(tail);
    }
    return g;
}

}  // namespace

TimecodeView::TimecodeView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TimecodeView::setText(const QString& text) {
    if (text == text_) {
        return;
    }
    text_ = text;
    cacheValid_ = false;
    update();
}

TimecodeView::Drawing TimecodeView::Layout() const {
    if (cacheValid_) {
        return cache_;
    }
    Drawing d;
    d.font = font();
    QRectF ink = Shape(text_, d.font).path.boundingRect();
    // Shrink until the ink fits with a pixel to spare on every side; the pixel size keeps the
    // ratio of the space to the ink, so one or two steps suffice.
    for (int step = 0; step < 4 && !ink.isEmpty(); ++step) {
        const double fx = (width() - 2) / ink.width();
        const double fy = (height() - 2) / ink.height();
        const double f = std::min(fx, fy);
        if (f >= 1.0) {
            break;
        }
        const int px = d.font.pixelSize() > 0 ? d.font.pixelSize() : QFontMetricsF(d.font).height();
        d.font.setPixelSize(std::max(1, static_cast<int>(std::floor(px * f))));
        ink = Shape(text_, d.font).path.boundingRect();
    }
    // Centred on both axes, whole pixels so the digits stay crisp.
    const double dx = std::round((width() - ink.width()) / 2 - ink.left());
    const double dy = std::round((height() - ink.height()) / 2 - ink.top());
    d.box = ink.translated(dx, dy);
    d.path = Shape(text_, d.font).path.translated(dx, dy);
    cache_ = d;
    cacheValid_ = true;
    return d;
}

void TimecodeView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Base));
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(Layout().path, palette().color(QPalette::Text));
}

void TimecodeView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        cacheValid_ = false;
    }
    QWidget::changeEvent(event);
}

void TimecodeView::resizeEvent(QResizeEvent* event) {
    cacheValid_ = false;
    QWidget::resizeEvent(event);
}

}  // namespace orvane
