#include "panel_log.h"

#include <QFile>

namespace orvane {

PanelLog::PanelLog(const QString& path)
    : file_(std::fopen(QFile::encodeName(path).constData(), "a")) {}

PanelLog::~PanelLog() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void PanelLog::OnTexts(const BoundTexts& texts) {
    if (file_ != nullptr) {
        std::fprintf(file_, "%s\t%s\t%s\t%s\n", texts.timecode.c_str(), texts.userBits.c_str(),
                     texts.source.c_str(), texts.rate.c_str());
        std::fflush(file_);
    }
}

void PanelLog::OnPane(int pane, std::string_view text) {
    if (file_ != nullptr) {
        // A string_view need not end in a null, so its length goes in as the precision.
        std::fprintf(file_, "#pane%d %.*s\n", pane, static_cast<int>(text.size()), text.data());
        std::fflush(file_);
    }
}

void PanelLog::OnProperty(int row, std::string_view text) {
    if (file_ != nullptr) {
        std::fprintf(file_, "#property%d %.*s\n", row, static_cast<int>(text.size()), text.data());
        std::fflush(file_);
    }
}

void PanelLog::OnPlaced(const char* name, const QRect& screen) {
    if (file_ != nullptr) {
        std::fprintf(file_, "#%s-geometry %d %d %d %d\n", name, screen.x(), screen.y(),
                     screen.width(), screen.height());
        std::fflush(file_);
    }
}

}  // namespace orvane
