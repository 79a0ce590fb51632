// The timecode display: one line of text drawn so that it always fits the widget. The
// seven-segment faces have no ';', so the drop-frame separator is drawn as the face's own colon
// with a comma tail under its lower dot; no glyph from another face enters the line.
#pragma once

#include <QFont>
#include <QPainterPath>
#include <QRectF>
#include <QString>
#include <QWidget>

namespace orvane {

class TimecodeView final : public QWidget {
  public:
    explicit TimecodeView(QWidget* parent = nullptr);

    void setText(const QString& text);
    QString text() const { return text_; }

    // Where the text lands in widget coordinates and the font it is drawn in, for the current
    // text, font and size. The font is the widget's, shrunk only when the text would not fit.
    struct Drawing {
        QFont font;
        QRectF box;         // ink of every character, the separator tails included
        QPainterPath path;  // the outlines as painted
    };
    Drawing Layout() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString text_;
    mutable bool cacheValid_ = false;
    mutable Drawing cache_;
};

}  // namespace orvane
