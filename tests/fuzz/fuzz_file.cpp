// Whole files, as orvane-decode reads them: opened by libsndfile from memory and decoded. The
// header may claim any rate, channel count or length; the decoder must refuse or decode within
// bounded memory, and every frame must lie within the samples read.
#include "continuity_report.h"
#include "file_decoder.h"
#include "sndfile_source.h"

#include <sndfile.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

struct Memory {
    const std::uint8_t* data;
    sf_count_t size;
    sf_count_t at = 0;
};

sf_count_t Length(void* m) {
    return static_cast<Memory*>(m)->size;
}
sf_count_t Seek(sf_count_t offset, int whence, void* p) {
    auto* m = static_cast<Memory*>(p);
    const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size;
    m->at = std::clamp<sf_count_t>(base + offset, 0, m->size);
    return m->at;
}
sf_count_t Read(void* out, sf_count_t count, void* p) {
    auto* m = static_cast<Memory*>(p);
    const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->size - m->at);
    std::memcpy(out, m->data + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}
sf_count_t Write(const void*, sf_count_t, void*) {
    return 0;
}
sf_count_t Tell(void* p) {
    return static_cast<Memory*>(p)->at;
}

struct SpanCheck final : orvane::FrameListener {
    void OnFrame(const orvane::LtcFrame& f) override {
        if (f.firstSample < 0 || f.firstSample > f.lastSample) {
            std::abort();
        }
        lastEnd = f.lastSample;
        frames.push_back({f.time.hours, f.time.minutes, f.time.seconds, f.time.frames,
                          f.time.dropFrame, f.forward, f.userBitsText, f.lastSample,
                          orvane::kNotMeasured, f.firstSample});
    }
    std::int64_t lastEnd = -1;
    std::vector<orvane::ReportFrame> frames;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Memory memory{data, static_cast<sf_count_t>(size)};
    SF_VIRTUAL_IO io{Length, Seek, Read, Write, Tell};
    SF_INFO info{};
    SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
    if (file == nullptr) {
        return 0;
    }
    SpanCheck spans;
    orvane::FileDecodeResult r;
    {
        orvane::SndfileSource source(file, info);
        r = orvane::DecodeSource(source, 1, spans);
    }
    if (r.ok && spans.lastEnd >= r.samples) {
        std::abort();  // a frame past the samples read
    }
    if (r.ok) {
        // The report of what was read, with the file's own bext and iXML chunks.
        orvane::ContinuityReport report =
            orvane::BuildReport(spans.frames, r.samplingRate, r.samples, r.rejected, r.rejectedAt);
        if (r.metadata.hasBext) {
            orvane::AddTimestamp(report, r.metadata.timeReference);
        }
        if (r.metadata.hasIxml) {
            orvane::AddIxml(report, r.metadata.ixml);
        }
        if (orvane::ReportText(report).empty() || orvane::ReportJson(report).empty()) {
            std::abort();
        }
    }
    sf_close(file);
    return 0;
}
