#include "orvane_app.h"

#include "main_dialog.h"
#include "qt_capture_backend.h"
#include "settings_store.h"
#include "system_clock.h"
#include "termination_signals.h"

#include <QFileInfo>
#include <QIcon>

#include <cstdio>
#include <memory>

namespace orvane {

COrvane3App::COrvane3App(int& argc, char** argv) : QApplication(argc, argv) {
    // The class name other programs see (X11 WM_CLASS "orvane", "Orvane").
    setApplicationName("Orvane");
    setApplicationVersion(ORVANE_VERSION);
    setWindowIcon(QIcon(":/orvane/orvane.svg"));
}

int COrvane3App::InitInstance() {
    // The settings are the program's own under its file name: a copy under another name keeps
    // its own.
    const QString base =
        QFileInfo(QString::fromLocal8Bit(arguments().value(0).toLocal8Bit())).completeBaseName();
    IniSettingsStore settings("Local AppWizard-Generated Applications",
                              base.isEmpty() ? QString("orvane") : base);
    QtCaptureBackend capture(QtCaptureBackend::FindHelper());
    SystemClock clock;
    // ORVANE_PANEL_LOG: what the window shows, for the end-to-end tests; it outlives the window.
    std::unique_ptr<PanelLog> log;
    if (const QString path = qEnvironmentVariable("ORVANE_PANEL_LOG"); !path.isEmpty()) {
        log = std::make_unique<PanelLog>(path);
    }
    COrvane3Dlg dialog({settings, capture, clock, DisplayFontFiles::DefaultFolders()});
    dialog.SetPanelObserver(log.get());
    dialog.setWindowIcon(windowIcon());
    dialog.OnInitDialog();
    // Run until the dialog finishes (File > Exit, the close box, Alt+E caption-less). Not
    // exec(): a dialog's own loop also ends when it is hidden, and changing the window's
    // caption or top-most flags hides it for a moment.
    QObject::connect(&dialog, &QDialog::finished, this, &QCoreApplication::quit,
                     Qt::QueuedConnection);
    // A logout or a kill ends the program as File > Exit does: the settings are written.
    const TerminationSignals logout([] { quit(); });
    dialog.show();
    exec();
    dialog.OnDestroy();
    return 0;
}

}  // namespace orvane
