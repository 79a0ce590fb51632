// The About box: name, version and the audio technology of this build.
#pragma once

#include <QDialog>

class QIcon;

namespace orvane {

class AboutBox final : public QDialog {
  public:
    explicit AboutBox(const QIcon& icon, QWidget* parent = nullptr);
};

}  // namespace orvane
