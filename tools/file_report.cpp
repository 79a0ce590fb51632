#include "file_report.h"

#include "file_signal.h"
#include "file_timing.h"

#include <optional>

namespace orvane {

ContinuityReport FileReport(const std::string& path, const FileDecodeResult& r,
                            const std::vector<ReportFrame>& frames) {
    ContinuityReport report =
        BuildReport(frames, r.samplingRate, r.samples, r.rejected, r.rejectedAt);
    report.file = path;
    report.channel = r.channel;
    report.stream = r.stream;
    report.otherLtcChannels = r.otherLtcChannels;
    if (r.metadata.hasBext) {
        AddTimestamp(report, r.metadata.timeReference);
    } else if (r.metadata.unreadableBext) {
        report.hasBext = true;
        report.bext.problem = "the bext chunk is too short to read";
    }
    if (r.metadata.hasIxml) {
        AddIxml(report, r.metadata.ixml);
    }
    std::optional<VideoStart> video;
    if (r.metadata.hasVideo) {
        video = VideoStart{r.metadata.videoStartSeconds};
    }
    AddTiming(report, frames, video);
    if (!r.metadata.containerTimecode.empty()) {
        AddContainerTimecode(report, r.metadata.containerTimecode,
                             r.metadata.containerTimecodeFrom);
    }
    report.signalSurveyed = true;
    report.conditions = SignalConditions(r.survey, report);
    return report;
}

}  // namespace orvane
