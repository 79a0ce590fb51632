/*
 * Keeps the panel's colours and display face in step with its widgets. A colour command takes the
 * picker's answer into `colors_`, has ApplyColors write all six values to the widgets, and ends
 * with a repaint or a layout. A font command stores the face number and leaves the drawing to the
 * host's callbacks, so these must be set before a command runs.
 */
#include "panel_appearance.h"

#include "timecode_view.h"
#include "waveform_view.h"

#include <QColorDialog>
#include <QLabel>

namespace orvane {

QColor ToQColor(int rgb) {
    // Red is the low byte, so 0x0000FF is pure red here, the reverse of QRgb's order.
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

int FromQColor(const QColor& color) {
    return color.red() + 256 * color.green() + 65536 * color.blue();
}

std::optional<int> QtColorPicker::Pick(int current, QWidget* parent) {
    const QColor picked = QColorDialog::getColor(ToQColor(current), parent);
    // getColor reports a cancel as an invalid colour.
    if (!picked.isValid()) {
        return std::nullopt;
    }
    return FromQColor(picked);
}

PanelAppearance::PanelAppearance(const PanelWidgets& widgets, Host host, ColorPicker& picker)
    : w_(widgets), host_(std::move(host)), picker_(picker) {}

void PanelAppearance::ApplyColors() {
    auto paint = [](QWidget* w, QPalette::ColorRole role, int rgb) {
        // Starting from the widget's present palette keeps a role set by an earlier call.
        QPalette p = w->palette();
        p.setColor(role, ToQColor(rgb));
        w->setPalette(p);
    };
    paint(w_.background, QPalette::Window, colors_.bkp);
    paint(w_.timecode, QPalette::Base, colors_.bkp);
    paint(w_.timecode, QPalette::Text, colors_.tc);
    paint(w_.userBits, QPalette::Base, colors_.bkp);
    paint(w_.userBits, QPalette::Text, colors_.ub);
    for (QLabel* label : {w_.source, w_.rate}) {
        // A plain QLabel does not fill its background, so the Window colour would not show without
        // this.
        label->setAutoFillBackground(true);
        paint(label, QPalette::Window, colors_.bkp);
    }
    paint(w_.source, QPalette::WindowText, colors_.st);
    paint(w_.rate, QPalette::WindowText, colors_.st);
    paint(w_.wave, QPalette::Window, colors_.bkw);
    w_.wave->SetColors(ToQColor(colors_.wa), ToQColor(colors_.bkw));
}

void PanelAppearance::OnColorCommand(PanelColor member) {
    // PanelColor and InOrder() must keep the same order: kBackPanel is 4, and entry 4 is `bkp`.
    int* value = colors_.InOrder()[static_cast<std::size_t>(member)];
    const std::optional<int> picked = picker_.Pick(*value, w_.background->window());
    if (!picked) {
        return;
    }
    *value = *picked & 0xFFFFFF;
    ApplyColors();
    switch (member) {
        case PanelColor::kTimecode:
            w_.timecode->repaint();
            break;
        case PanelColor::kUserBits:
            w_.userBits->repaint();
            break;
        case PanelColor::kStatus:
            w_.source->repaint();
            w_.rate->repaint();
            break;
        case PanelColor::kWave:       // the layout re-creates the trace's pen
        case PanelColor::kBackPanel:  // and repaints the panel and the waveform area
        case PanelColor::kBackWave:
            host_.layoutPanel();
            break;
    }
}

void PanelAppearance::OnFontCommand(int face) {
    if (face == displayFont_) {
        return;
    }
    // Stored before the callbacks, so that one reading DisplayFont() gets the new face.
    displayFont_ = face;
    host_.displayFontChanged(face);
    host_.refreshMenuState();
    host_.layoutPanel();
}

}  // namespace orvane
