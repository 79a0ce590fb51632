/*
 * Offers a widget's text for copying through a menu built afresh at each request and destroyed
 * when it closes.
 */
#include "copy_menu.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMenu>
#include <QWidget>

namespace orvane {

void CopyToClipboard(const QString& text) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(text);
    if (clipboard->supportsSelection()) {
        clipboard->setText(text, QClipboard::Selection);
    }
}

void InstallCopyMenu(QWidget* widget, std::function<QString()> text) {
    widget->setContextMenuPolicy(Qt::CustomContextMenu);
    // With the widget as context object, the connection and the stored callback end with it.
    QObject::connect(widget, &QWidget::customContextMenuRequested, widget,
                     [widget, text = std::move(text)](const QPoint& at) {
                         QMenu menu(widget);
                         menu.setObjectName("CopyMenu");
                         QAction* copy = menu.addAction(QObject::tr("&Copy"));
                         // The text is fetched when Copy is chosen, not when the menu opens.
                         // Capturing it by reference holds because exec returns only after the
                         // menu closes.
                         QObject::connect(copy, &QAction::triggered, &menu,
                                          [&text] { CopyToClipboard(text()); });
                         menu.exec(widget->mapToGlobal(at));
                     });
}

}  // namespace orvane
