// The chunks of a RIFF WAVE, RF64 or BW64 file, as they lie in it: what the WAV stamper copies,
// replaces and checks. Only the layout is read; no sample is decoded.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct RiffChunk {
    std::string id;            // four characters
    std::uint64_t offset = 0;  // of its 8-byte header in the file
    std::uint64_t size = 0;    // of its payload (RF64's data size from ds64)
    // Bytes from the header's start to the next chunk: header, payload and the pad byte of an
    // odd size.
    std::uint64_t Span() const { return 8 + size + (size & 1); }
};

struct RiffLayout {
    std::string form;  // "RIFF", "RF64" or "BW64"
    std::uint64_t fileSize = 0;
    std::vector<RiffChunk> chunks;
    const RiffChunk* Find(const std::string& id) const;
    bool Wide() const { return form != "RIFF"; }
};

// The layout of the WAVE file open as `file`; nothing, with `error` saying why, when it is not
// one or its chunks run past its end.
std::optional<RiffLayout> ReadRiffLayout(std::FILE* file, std::string& error);

// Little-endian fields.
inline std::uint32_t Le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline std::uint64_t Le64(const unsigned char* p) {
    return Le32(p) | (static_cast<std::uint64_t>(Le32(p + 4)) << 32);
}
inline void PutLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<unsigned char>(v >> (8 * i));
    }
}
inline void PutLe64(unsigned char* p, std::uint64_t v) {
    PutLe32(p, static_cast<std::uint32_t>(v));
    PutLe32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace orvane
