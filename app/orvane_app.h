// The application object: runs the main dialog modally; the process ends when it closes.
#pragma once

#include <QApplication>

namespace orvane {

class COrvane3App final : public QApplication {
  public:
    COrvane3App(int& argc, char** argv);
    // Builds the services, runs the main dialog, shuts it down. Returns the exit status.
    int InitInstance();
};

}  // namespace orvane
