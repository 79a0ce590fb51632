// The two seven-segment font files, loaded for this process only.
#pragma once

#include "panel_sinks.h"

#include <QString>
#include <QStringList>

#include <array>

namespace orvane {

// The family the panel draws `displayFont` in: the face's own where installed (the seven-segment
// faces once loaded), else its stand-in.
QString DisplayFamily(int displayFont);
// Whether that family is a seven-segment one (a DSEG face), not an ordinary face standing in.
bool DrawsSevenSegments(int displayFont);

class DisplayFontFiles {
  public:
    static constexpr std::array<const char*, 2> kFileNames = {"DSEG7Classic-BoldItalic.ttf",
                                                              "DSEG7Modern-BoldItalic.ttf"};

    // The bare file names are looked for in these folders, in order.
    explicit DisplayFontFiles(QStringList folders) : folders_(std::move(folders)) {}
    ~DisplayFontFiles() { UnloadDisplayFontFiles(); }
    DisplayFontFiles(const DisplayFontFiles&) = delete;
    DisplayFontFiles& operator=(const DisplayFontFiles&) = delete;

    // Adds both files, Classic first. When one cannot be added, pane 0 gets its file name and
    // pane 1 "Missing"; when both cannot, one report names both (one report would cover the
    // other).
    void LoadDisplayFontFiles(StatusSink& status);
    void UnloadDisplayFontFiles();

    // The style of the loaded file that provides `family` ("Bold Italic" for both files), or an
    // empty text when no loaded file provides it. The system may hold other styles of the same
    // family; asking for this one draws with the file the program loaded.
    QString LoadedStyle(const QString& family) const;

    // Beside the program, then the installed share folder.
    static QStringList DefaultFolders();

  private:
    QStringList folders_;
    std::array<int, 2> ids_{-1, -1};
    std::array<QString, 2> families_;
    std::array<QString, 2> styles_;
};

}  // namespace orvane
