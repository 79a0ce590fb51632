// --report --html OUT.html: each file's report as a page. One file's page is OUT.html; several
// files (or a folder) get an index at OUT.html, a row per file, their pages in OUT_files/. The
// decoding jobs add the reports as they finish, in any order; the pages are written at the end,
// each whole or not at all.
#pragma once

#include "continuity_report.h"

#include <cstddef>
#include <map>
#include <mutex>
#include <string>

namespace orvane {

class HtmlPages {
  public:
    // `inputs`: how many files the run takes; `single`: one file named on the command line.
    HtmlPages(std::string out, bool single) : out_(std::move(out)), single_(single) {}
    void Add(std::size_t index, const std::string& file, const ContinuityReport& report);
    void AddError(std::size_t index, const std::string& file, const std::string& error);
    // Writes the pages; false with the reason in `error`.
    bool Write(std::string& error) const;

  private:
    struct Entry {
        std::string file;
        bool ok = false;
        ContinuityReport report;
        std::string error;
    };
    std::string out_;
    bool single_;
    mutable std::mutex mutex_;
    std::map<std::size_t, Entry> entries_;
};

}  // namespace orvane
