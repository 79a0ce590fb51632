#include "sndfile_source.h"

#include <sndfile.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <sstream>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace orvane {

namespace {

std::string OpenError(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        return std::strerror(errno);
    }
    if (S_ISDIR(st.st_mode)) {
        return "is a directory";
    }
    const std::string reason = sf_strerror(nullptr);
    if (reason.find("unknown format") != std::string::npos ||
        reason.find("Format not recognised") != std::string::npos) {
        return "not an audio file libsndfile can read (" + reason + ")";
    }
    return reason;
}

// Formats whose samples are floating point: read as float, since libsndfile's own conversion
// to 16 bits does not scale them.
bool FloatingPoint(int format) {
    switch (format & SF_FORMAT_SUBMASK) {
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
            return true;
        default:
            return false;
    }
}

// libsndfile shortens a data chunk that claims more than the file holds and says so only in
// its log ("data : 192960 (should be 99956)"). Returns the missing byte count and the declared
// one, or {0, 0}.
std::pair<std::int64_t, std::int64_t> DataChunkShortfall(SNDFILE* file) {
    std::vector<char> log(16384);
    sf_command(file, SFC_GET_LOG_INFO, log.data(), static_cast<int>(log.size()));
    std::istringstream lines(std::string(log.data()));
    for (std::string line; std::getline(lines, line);) {
        long long declared = 0;
        long long present = 0;
        char chunk[8] = {};
        if (std::sscanf(line.c_str(), " %7s : %lld (should be %lld)", chunk, &declared, &present) ==
                3 &&
            (std::strcmp(chunk, "data") == 0 || std::strcmp(chunk, "SSND") == 0) &&
            declared > present && present >= 0) {
            return {declared - present, declared};
        }
    }
    return {0, 0};
}

std::string Percent(std::int64_t part, std::int64_t whole) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f%%",
                  whole > 0 ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0.0);
    return text;
}

}  // namespace

std::unique_ptr<SndfileSource> SndfileSource::Open(const std::string& path, std::string& error) {
    SF_INFO info{};
    SNDFILE* file = nullptr;
    {
        // libsndfile keeps the error of a failed open in one global: files opened side by side
        // would read each other's ("No Error.").
        static std::mutex opening;
        const std::lock_guard lock(opening);
        file = sf_open(path.c_str(), SFM_READ, &info);
        if (file == nullptr) {
            error = OpenError(path);
            return nullptr;
        }
    }
    auto source = std::make_unique<SndfileSource>(file, info);
    source->owned_ = true;
    return source;
}

SndfileSource::SndfileSource(SNDFILE* file, const SF_INFO& info) : file_(file) {
    format_.samplingRate = info.samplerate;
    format_.channels = info.channels;
    format_.frames = info.frames > 0 && info.frames != SF_COUNT_MAX ? info.frames : 0;
    format_.floating = FloatingPoint(info.format);
    // Wide integer input goes through 16 bits, clipped rather than wrapped.
    sf_command(file_, SFC_SET_CLIPPING, nullptr, SF_TRUE);
}

bool SndfileSource::Rewind() {
    return sf_seek(file_, 0, SEEK_SET) == 0;
}

SndfileSource::~SndfileSource() {
    if (owned_) {
        sf_close(file_);
    }
}

SourceMetadata SndfileSource::Metadata() {
    SourceMetadata m;
    SF_BROADCAST_INFO bext{};
    if (sf_command(file_, SFC_GET_BROADCAST_INFO, &bext, sizeof bext) == SF_TRUE) {
        m.hasBext = true;
        m.timeReference = (std::uint64_t{bext.time_reference_high} << 32) |
                          std::uint64_t{bext.time_reference_low};
    } else {
        // libsndfile drops a bext chunk too short for its fields without a word: the chunk is
        // there, its timestamp is not.
        SF_CHUNK_INFO chunk{};
        std::snprintf(chunk.id, sizeof chunk.id, "bext");
        chunk.id_size = 4;
        m.unreadableBext = sf_get_chunk_iterator(file_, &chunk) != nullptr;
    }
    SF_CHUNK_INFO ixml{};
    std::snprintf(ixml.id, sizeof ixml.id, "iXML");
    ixml.id_size = 4;
    if (SF_CHUNK_ITERATOR* it = sf_get_chunk_iterator(file_, &ixml); it != nullptr) {
        // Metadata, not audio: a chunk of more than a few megabytes is not read.
        constexpr unsigned kMaxIxml = 4u << 20;
        if (sf_get_chunk_size(it, &ixml) == SF_ERR_NO_ERROR && ixml.datalen <= kMaxIxml) {
            m.ixml.resize(ixml.datalen);
            ixml.data = m.ixml.data();
            m.hasIxml = sf_get_chunk_data(it, &ixml) == SF_ERR_NO_ERROR;
        }
    }
    return m;
}

std::int64_t SndfileSource::Read(std::int16_t* to, std::int64_t frames) {
    return sf_readf_short(file_, to, static_cast<sf_count_t>(frames));
}

std::int64_t SndfileSource::Read(float* to, std::int64_t frames) {
    return sf_readf_float(file_, to, static_cast<sf_count_t>(frames));
}

// What was read is decoded and reported; a file that ends before its header says it does is
// still an error.
std::string SndfileSource::ShortRead(std::int64_t framesRead) {
    const auto [missingBytes, declaredBytes] = DataChunkShortfall(file_);
    if (missingBytes > 0) {
        return "truncated: the data chunk declares " + std::to_string(declaredBytes) +
               " bytes but the file holds " + std::to_string(declaredBytes - missingBytes) + " (" +
               Percent(missingBytes, declaredBytes) + " missing)";
    }
    if (format_.frames > 0 && framesRead < format_.frames) {
        std::string text = "read " + std::to_string(framesRead) + " of " +
                           std::to_string(format_.frames) + " samples (" +
                           Percent(format_.frames - framesRead, format_.frames) + " missing)";
        if (sf_error(file_) != SF_ERR_NO_ERROR) {
            text += ": " + std::string(sf_strerror(file_));
        }
        return text;
    }
    if (sf_error(file_) != SF_ERR_NO_ERROR) {
        return std::string("read error: ") + sf_strerror(file_);
    }
    return "";
}

}  // namespace orvane
