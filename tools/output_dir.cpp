#include "output_dir.h"

#include "file_jobs.h"
#include "file_report.h"
#include "json_output.h"
#include "replacement_file.h"
#include "text_escapes.h"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <sys/stat.h>

namespace orvane {

namespace {

namespace fs = std::filesystem;

struct Stamp {
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0;
};

Stamp StatOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    return {static_cast<std::int64_t>(st.st_size),
            static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The status an up-to-date report records, or empty when `output` is not one for `input` now.
std::string UpToDate(const std::string& output, const Stamp& input) {
    std::ifstream in(output);
    if (!in) {
        return "";
    }
    const nlohmann::json j = nlohmann::json::parse(in, nullptr, false);
    if (j.is_discarded() || !j.contains("report")) {
        return "";
    }
    const nlohmann::json& r = j["report"];
    const nlohmann::json kept = r.value("input", nlohmann::json::object());
    const std::string status = r.value("status", "");
    const bool same = kept.value("size", std::int64_t{-2}) == input.size &&
                      kept.value("mtime_ns", std::int64_t{-2}) == input.mtimeNs &&
                      kept.value("orvane_version", "") == ProgramVersion();
    return same && (status == "ok" || status == "no_ltc") ? status : "";
}

}  // namespace

int WriteOutputs(const CliOptions& o, const std::vector<Input>& inputs) {
    std::atomic<int> written{0};
    std::atomic<int> upToDate{0};
    std::atomic<int> noLtc{0};
    std::atomic<int> failed{0};
    std::atomic<int> passed{0};
    int status = 0;
    RunJobs(
        inputs.size(), o.jobs,
        [&](std::size_t i) {
            JobResult result;
            const Input& in = inputs[i];
            const std::string name = EscapedName(in.path);
            const auto fail = [&](const std::string& text) {
                result.err += std::string(kDecodeProgram) + ": " + name + ": " + text + "\n";
                result.status = 2;
                ++failed;
                return result;
            };
            const std::string output = o.outputDir + "/" + in.relative + ".json";
            const Stamp stamp = StatOf(in.path);
            if (const std::string recorded = UpToDate(output, stamp); !recorded.empty()) {
                ++upToDate;
                if (recorded == "no_ltc") {
                    ++noLtc;
                    result.status = 1;
                }
                return result;
            }
            ReportCollector collector(nullptr);
            const FileDecodeResult r = DecodeFile(in.path, o.channel, collector, {}, true);
            if (!r.ok) {
                if (in.fromFolder && r.error.rfind("not an audio file", 0) == 0) {
                    ++passed;
                    return result;
                }
                return fail(r.error);
            }
            if (!r.shortRead.empty()) {
                return fail(r.shortRead);
            }
            ContinuityReport report = FileReport(in.path, r, collector.frames);
            report.status = r.frames > 0 ? "ok" : "no_ltc";
            report.inputSize = stamp.size;
            report.inputMtimeNs = stamp.mtimeNs;
            report.version = ProgramVersion();
            const std::string text = ReportJson(report);
            std::error_code ec;
            fs::create_directories(fs::path(output).parent_path(), ec);
            ReplacementFile file(output, "");
            if (!file.Ok() || !file.Write(text.data(), text.size()) || !file.Commit()) {
                return fail("cannot write " + EscapedName(output) + ": " + file.Error());
            }
            ++written;
            if (r.frames == 0) {
                ++noLtc;
                result.status = 1;
            }
            return result;
        },
        [&](std::size_t, JobResult& r) {
            std::fputs(r.err.c_str(), stderr);
            status = std::max(status, r.status);
        },
        [&](std::size_t i) { return FileSize(inputs[i].path); });
    std::printf("# %zu inputs: %d written, %d up to date, %d without LTC, %d failed\n",
                inputs.size() - static_cast<std::size_t>(passed.load()), written.load(),
                upToDate.load(), noLtc.load(), failed.load());
    return status;
}

}  // namespace orvane
