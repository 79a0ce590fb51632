#include "display_fonts.h"

#include "panel_layout.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QRawFont>

#include <string>

namespace orvane {

QString DisplayFamily(int displayFont) {
    const DisplayFace face = DisplayFaceOf(displayFont);
    const QString family = QString::fromLatin1(face.family);
    return QFontDatabase::hasFamily(family) ? family : QString::fromLatin1(face.standIn);
}

bool DrawsSevenSegments(int displayFont) {
    return DisplayFamily(displayFont).startsWith(QStringLiteral("DSEG"));
}

QStringList DisplayFontFiles::DefaultFolders() {
    const QString bin = QCoreApplication::applicationDirPath();
    // Beside the program (the build), Orvane's own share folder, and Debian's fonts-dseg, which
    // the package depends on instead of carrying copies.
    return {bin, QDir(bin).filePath("../share/orvane/fonts"),
            QStringLiteral("/usr/share/fonts/truetype/dseg")};
}

void DisplayFontFiles::LoadDisplayFontFiles(StatusSink& status) {
    std::string missing;
    for (std::size_t i = 0; i < kFileNames.size(); ++i) {
        // Already registered, so calling this again tries only the files still missing.
        if (ids_[i] >= 0) {
            continue;
        }
        for (const QString& folder : folders_) {
            const QString path = QDir(folder).filePath(QString::fromLatin1(kFileNames[i]));
            if (QFileInfo::exists(path)) {
                ids_[i] = QFontDatabase::addApplicationFont(path);
                // A file that exists but does not load leaves the id negative, and the next folder
                // is tried.
                if (ids_[i] >= 0) {
                    families_[i] = QFontDatabase::applicationFontFamilies(ids_[i]).value(0);
                    // The size is needed only to construct the font; the style name is what is
                    // read.
                    styles_[i] = QRawFont(path, 12).styleName();
                    break;
                }
            }
        }
        if (ids_[i] < 0) {
            missing += (missing.empty() ? "" : ", ") + std::string(kFileNames[i]);
        }
    }
    if (!missing.empty()) {
        status.SetPaneText(0, missing);
        status.SetPaneText(1, "Missing");
    }
}

void DisplayFontFiles::UnloadDisplayFontFiles() {
    for (int& id : ids_) {
        if (id >= 0) {
            QFontDatabase::removeApplicationFont(id);
            // Marks the file unloaded, so that it is not removed twice and can be loaded again.
            id = -1;
        }
    }
    families_ = {};
    styles_ = {};
}

QString DisplayFontFiles::LoadedStyle(const QString& family) const {
    for (std::size_t i = 0; i < ids_.size(); ++i) {
        if (ids_[i] >= 0 && families_[i] == family) {
            return styles_[i];
        }
    }
    // An empty style means that no loaded file has this family.
    return {};
}

}  // namespace orvane
