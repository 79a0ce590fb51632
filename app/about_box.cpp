/*
 * Builds the whole dialog in its constructor: Qt parentage frees the widgets with it, and OK ends
 * it as accepted, on which the main window lays out its panel again.
 */
#include "about_box.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace orvane {

AboutBox::AboutBox(const QIcon& icon, QWidget* parent) : QDialog(parent) {
    setWindowTitle("Orvane " ORVANE_VERSION);
    auto* grid = new QGridLayout(this);
    auto* image = new QLabel(this);
    image->setPixmap(icon.pixmap(32, 32));
    // Spans rows 0 and 1, so the icon stands beside both text lines.
    grid->addWidget(image, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(new QLabel("Orvane Version " ORVANE_VERSION, this), 0, 1);
    auto* technology = new QLabel("Orvane has adopted Qt Multimedia technology.", this);
    technology->setObjectName("technology");
    // A copy, since palette() is read-only; the colour takes effect only once it is set back.
    QPalette purple = technology->palette();
    purple.setColor(QPalette::WindowText, QColor(128, 0, 128));
    technology->setPalette(purple);
    grid->addWidget(technology, 1, 1);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    grid->addWidget(buttons, 2, 0, 1, 2);
}

}  // namespace orvane
