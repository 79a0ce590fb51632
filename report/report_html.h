// The QC report as one self-contained page: inline CSS and SVG, nothing fetched. The file's
// facts, an SVG timeline (the file's time along the axis; each run of continuous timecode a bar
// labelled with its first and last time; jumps, dropouts and repeats marked; the level per
// second as a line), the segments and the events. A folder gets an index page, a row per file.
#pragma once

#include "continuity_report.h"

#include <string>
#include <vector>

namespace orvane {

std::string ReportHtml(const ContinuityReport& report);

struct IndexRow {
    std::string file;                          // as the report names it
    std::string page;                          // the file's page, relative to the index
    const ContinuityReport* report = nullptr;  // none: it could not be read (see error)
    std::string error;
};
std::string ReportIndexHtml(const std::string& title, const std::vector<IndexRow>& rows);

// `text` with &, <, >, " and ' as entities.
std::string HtmlEscaped(const std::string& text);

}  // namespace orvane
