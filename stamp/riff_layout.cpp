#include "riff_layout.h"

#include <sys/stat.h>

namespace orvane {

const RiffChunk* RiffLayout::Find(const std::string& id) const {
    for (const RiffChunk& c : chunks) {
        if (c.id == id) {
            return &c;
        }
    }
    return nullptr;
}

std::optional<RiffLayout> ReadRiffLayout(std::FILE* file, std::string& error) {
    struct stat st {};
    if (fstat(fileno(file), &st) != 0) {
        error = "cannot read the file's size";
        return std::nullopt;
    }
    RiffLayout layout;
    layout.fileSize = static_cast<std::uint64_t>(st.st_size);
    unsigned char header[12];
    if (std::fseek(file, 0, SEEK_SET) != 0 || std::fread(header, 1, 12, file) != 12) {
        error = "too short for a WAVE file";
        return std::nullopt;
    }
    layout.form.assign(reinterpret_cast<char*>(header), 4);
    if ((layout.form != "RIFF" && layout.form != "RF64" && layout.form != "BW64") ||
        std::string(reinterpret_cast<char*>(header + 8), 4) != "WAVE") {
        error = "not a RIFF WAVE, RF64 or BW64 file";
        return std::nullopt;
    }
    std::uint64_t wideDataSize = 0;
    std::uint64_t at = 12;
    while (at + 8 <= layout.fileSize) {
        unsigned char h[8];
        if (std::fseek(file, static_cast<long>(at), SEEK_SET) != 0 ||
            std::fread(h, 1, 8, file) != 8) {
            error = "cannot read the chunk at byte " + std::to_string(at);
            return std::nullopt;
        }
        RiffChunk c;
        c.id.assign(reinterpret_cast<char*>(h), 4);
        c.offset = at;
        c.size = Le32(h + 4);
        if (layout.Wide() && c.id == "ds64" && c.size >= 16) {
            unsigned char sizes[16];
            if (std::fread(sizes, 1, 16, file) != 16) {
                error = "cannot read the ds64 chunk";
                return std::nullopt;
            }
            wideDataSize = Le64(sizes + 8);
        }
        if (layout.Wide() && c.id == "data" && c.size == 0xFFFFFFFFu) {
            c.size = wideDataSize;
        }
        if (at + 8 + c.size > layout.fileSize) {
            error = "the " + c.id + " chunk runs past the end of the file";
            return std::nullopt;
        }
        layout.chunks.push_back(c);
        at += c.Span();
    }
    if (layout.Find("fmt ") == nullptr || layout.Find("data") == nullptr) {
        error = "no fmt or data chunk";
        return std::nullopt;
    }
    return layout;
}

}  // namespace orvane
