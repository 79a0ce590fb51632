// signal-panel: prints, for every signal of the standard panel, the frames Orvane's decoder and
// libltc's read (recall) and the frames they made up (false).
//   signal-panel [-v] [--wav DIR] [TEXT...]
// -v: Orvane's false frames (each after the frame read before it) and the frames it missed follow
// their row. TEXT: only the rows whose names contain one of them. --wav DIR: each row's signal is
// also written to DIR as a 16-bit WAV file, for a look at it or a run of orvane-decode.
#include "signal_panel.h"

#include <sndfile.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

void WriteWav(const std::string& path, const orvane::test::PanelSignal& s) {
    const std::vector<short> samples = orvane::test::MakePanelSignal(s, nullptr);
    SF_INFO info{};
    info.samplerate = s.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* out = sf_open(path.c_str(), SFM_WRITE, &info);
    if (out == nullptr) {
        std::fprintf(stderr, "signal-panel: %s: %s\n", path.c_str(), sf_strerror(nullptr));
        return;
    }
    sf_writef_short(out, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(out);
}

}  // namespace

int main(int argc, char** argv) {
    bool verbose = false;
    std::string wavDir;
    std::vector<std::string> only;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-v") == 0) {
            verbose = true;
        } else if (std::strcmp(argv[i], "--wav") == 0 && i + 1 < argc) {
            wavDir = argv[++i];
        } else {
            only.emplace_back(argv[i]);
        }
    }
    std::printf("| signal | Orvane | false | libltc | false |\n|---|---|---|---|---|\n");
    int row = 0;
    for (const orvane::test::PanelSignal& s : orvane::test::StandardPanel()) {
        ++row;
        bool wanted = only.empty();
        for (const std::string& text : only) {
            wanted |= s.name.find(text) != std::string::npos;
        }
        if (!wanted) {
            continue;
        }
        if (!wavDir.empty()) {
            WriteWav(wavDir + "/row" + std::to_string(row) + ".wav", s);
        }
        const auto o = orvane::test::ScoreOrvane(s);
        const auto l = orvane::test::ScoreLibltc(s);
        std::printf("| %s | %.1f %% | %d | %.1f %% | %d |\n", s.name.c_str(), 100 * o.Recall(),
                    o.wrong, 100 * l.Recall(), l.wrong);
        if (verbose) {
            for (const std::string& f : o.falseFrames) {
                std::printf("    false: %s\n", f.c_str());
            }
            for (const std::string& f : o.missed) {
                std::printf("    missed: %s\n", f.c_str());
            }
        }
        std::fflush(stdout);
    }
}
