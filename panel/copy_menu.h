// The panel's read-only texts can be copied, as from read-only edit fields: a context menu with
// "&Copy" on the time and on the user bits.
#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace orvane {

// Gives `widget` a context menu whose "&Copy" puts `text()` on the clipboard.
void InstallCopyMenu(QWidget* widget, std::function<QString()> text);

// Puts `text` on the clipboard (and the X11 selection, where there is one).
void CopyToClipboard(const QString& text);

}  // namespace orvane
