// orvane-decode-live: the live-capture half of orvane-decode, which runs it for --device and
// --list-devices with the same arguments.
#include "cli_options.h"
#include "frame_output.h"
#include "live_capture.h"

int main(int argc, char** argv) {
    orvane::CliOptions o;
    if (const int done = orvane::ParseCommandLine(argc, argv, o); done >= 0) {
        return done;
    }
    if (o.listDevices) {
        return orvane::ListCaptureDevices(argc, argv);
    }
    if (!o.live) {
        return orvane::UsageError("give --device SLOT or --list-devices");
    }
    if (!o.files.empty()) {
        return orvane::UsageError("give either --device or files, not both");
    }
    orvane::Output out;
    orvane::FramePrinter printer(out, o.json);
    return orvane::RunLiveCapture(argc, argv, o.liveOptions, printer, out);
}
