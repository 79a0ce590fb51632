// signal-panel: prints, for every signal of the standard panel, the frames Orvane's decoder and
// libltc's read (recall) and the frames they made up (false).
#include "signal_panel.h"

#include <cstdio>

int main() {
    std::printf("| signal | Orvane | false | libltc | false |\n|---|---|---|---|---|\n");
    for (const orvane::test::PanelSignal& s : orvane::test::StandardPanel()) {
        const auto o = orvane::test::ScoreOrvane(s);
        const auto l = orvane::test::ScoreLibltc(s);
        std::printf("| %s | %.1f %% | %d | %.1f %% | %d |\n", s.name.c_str(), 100 * o.Recall(),
                    o.wrong, 100 * l.Recall(), l.wrong);
        std::fflush(stdout);
    }
}
