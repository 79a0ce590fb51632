#include "html_pages.h"

#include "replacement_file.h"
#include "report_html.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <sys/stat.h>

namespace orvane {

namespace {

bool WriteWhole(const std::string& path, const std::string& text, std::string& error) {
    ReplacementFile file(path, "");
    if (!file.Ok() || !file.Write(text.data(), text.size()) || !file.Commit()) {
        error = path + ": " + file.Error();
        return false;
    }
    return true;
}

std::string BaseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A page's file name: its place in the run and the input's name, safe in a URL and a folder.
std::string PageName(std::size_t index, const std::string& file) {
    std::string name = std::to_string(index + 1) + "-";
    for (const char c : BaseName(file)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        name += plain ? c : '_';
    }
    return name + ".html";
}

}  // namespace

void HtmlPages::Add(std::size_t index, const std::string& file, const ContinuityReport& report) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[index] = {file, true, report, {}};
}

void HtmlPages::AddError(std::size_t index, const std::string& file, const std::string& error) {
    std::lock_guard<std::mutex> lock(mutex_);
    entries_[index] = {file, false, {}, error};
}

bool HtmlPages::Write(std::string& error) const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (single_ && entries_.size() == 1 && entries_.begin()->second.ok) {
        return WriteWhole(out_, ReportHtml(entries_.begin()->second.report), error);
    }
    std::string stem = out_;
    if (stem.size() > 5 && stem.compare(stem.size() - 5, 5, ".html") == 0) {
        stem.resize(stem.size() - 5);
    }
    const std::string folder = stem + "_files";
    if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST) {
        error = folder + ": " + std::strerror(errno);
        return false;
    }
    std::vector<IndexRow> rows;
    for (const auto& [index, e] : entries_) {
        const std::string page = PageName(index, e.file);
        rows.push_back({e.file, e.ok ? BaseName(folder) + "/" + page : std::string(),
                        e.ok ? &e.report : nullptr, e.error});
        if (e.ok && !WriteWhole(folder + "/" + page, ReportHtml(e.report), error)) {
            return false;
        }
    }
    return WriteWhole(out_, ReportIndexHtml("Orvane report: " + BaseName(stem), rows), error);
}

}  // namespace orvane
