// signal-panel: prints, for every signal of the standard panel, the frames Orvane's decoder and
// libltc's read (recall) and the frames they made up (false). With -v, Orvane's false frames
// (each after the frame read before it) and the frames it missed follow their row.
#include "signal_panel.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const bool verbose = argc > 1 && std::strcmp(argv[1], "-v") == 0;
    std::printf("| signal | Orvane | false | libltc | false |\n|---|---|---|---|---|\n");
    for (const orvane::test::PanelSignal& s : orvane::test::StandardPanel()) {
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
