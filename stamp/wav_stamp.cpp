#include "wav_stamp.h"

#include "replacement_file.h"
#include "riff_layout.h"

#include <pugixml.hpp>

#include <cstring>
#include <memory>
#include <sstream>
#include <vector>

namespace orvane {

namespace {

// bext: Description (256), Originator (32), OriginatorReference (32), OriginationDate (10),
// OriginationTime (8), TimeReferenceLow and High (4 each), Version (2), UMID (64), Reserved
// (190) in version 1; then the coding history.
constexpr std::size_t kTimeReferenceAt = 338;
constexpr std::size_t kVersionAt = 346;
constexpr std::size_t kBextVersion1Size = 602;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

bool ReadAt(std::FILE* f, std::uint64_t offset, void* into, std::size_t n) {
    return std::fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
           std::fread(into, 1, n, f) == n;
}

std::string Payload(std::FILE* f, const RiffChunk& c) {
    std::string text(c.size, '\0');
    return ReadAt(f, c.offset + 8, text.data(), text.size()) ? text : std::string();
}

// The five SPEED fields as they are written.
struct SpeedFields {
    std::string rate, flag, hi, lo, sampleRate;
};
SpeedFields FieldsOf(const StampValues& v) {
    return {std::to_string(v.rateNumerator) + "/" + std::to_string(v.rateDenominator),
            v.dropFrame ? "DF" : "NDF", std::to_string(v.timeReference >> 32),
            std::to_string(v.timeReference & 0xffffffffULL), std::to_string(v.samplingRate)};
}

// Whether an existing iXML already says all of `v`.
bool IxmlSays(const std::string& xml, const StampValues& v) {
    pugi::xml_document doc;
    if (!doc.load_buffer(xml.data(), xml.size())) {
        return false;
    }
    const pugi::xml_node speed = doc.child("BWFXML").child("SPEED");
    const SpeedFields f = FieldsOf(v);
    return std::string(speed.child_value("TIMECODE_RATE")) == f.rate &&
           std::string(speed.child_value("TIMECODE_FLAG")) == f.flag &&
           std::string(speed.child_value("TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI")) == f.hi &&
           std::string(speed.child_value("TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO")) == f.lo &&
           std::string(speed.child_value("TIMESTAMP_SAMPLE_RATE")) == f.sampleRate;
}

// Copies `n` bytes at `offset` of `from` to the end of `to`.
bool CopyBytes(std::FILE* from, std::uint64_t offset, std::uint64_t n, ReplacementFile& to,
               std::string& error) {
    std::vector<char> block(1 << 20);
    if (std::fseek(from, static_cast<long>(offset), SEEK_SET) != 0) {
        error = "cannot read the original";
        return false;
    }
    while (n > 0) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, block.size()));
        if (std::fread(block.data(), 1, k, from) != k) {
            error = "cannot read the original";
            return false;
        }
        if (!to.Write(block.data(), k)) {
            error = to.Error();
            return false;
        }
        n -= k;
    }
    return true;
}

// Whether `n` bytes at `a` of one file equal those at `b` of the other.
bool SameBytes(std::FILE* x, std::uint64_t a, std::FILE* y, std::uint64_t b, std::uint64_t n) {
    std::vector<char> p(1 << 20);
    std::vector<char> q(1 << 20);
    if (std::fseek(x, static_cast<long>(a), SEEK_SET) != 0 ||
        std::fseek(y, static_cast<long>(b), SEEK_SET) != 0) {
        return false;
    }
    while (n > 0) {
        const std::size_t k = static_cast<std::size_t>(std::min<std::uint64_t>(n, p.size()));
        if (std::fread(p.data(), 1, k, x) != k || std::fread(q.data(), 1, k, y) != k ||
            std::memcmp(p.data(), q.data(), k) != 0) {
            return false;
        }
        n -= k;
    }
    return true;
}

bool WriteChunk(ReplacementFile& out, const char* id, const std::string& payload) {
    unsigned char h[8];
    std::memcpy(h, id, 4);
    PutLe32(h + 4, static_cast<std::uint32_t>(payload.size()));
    const char pad = 0;
    return out.Write(h, 8) && out.Write(payload.data(), payload.size()) &&
           (payload.size() % 2 == 0 || out.Write(&pad, 1));
}

StampResult Failed(std::string message) {
    return {StampOutcome::kFailed, std::move(message)};
}

}  // namespace

std::string IxmlWithSpeed(const std::string& existing, const StampValues& v, std::string& error) {
    pugi::xml_document doc;
    if (!existing.empty()) {
        // Whitespace between the elements is kept, so the chunk reads as it did.
        const pugi::xml_parse_result parsed =
            doc.load_buffer(existing.data(), existing.size(),
                            pugi::parse_default | pugi::parse_declaration | pugi::parse_ws_pcdata |
                                pugi::parse_comments | pugi::parse_doctype);
        if (!parsed) {
            error = std::string("the iXML chunk is not XML (") + parsed.description() + ")";
            return "";
        }
    }
    if (!doc.child("BWFXML")) {
        if (!existing.empty()) {
            error = "the iXML chunk has no BWFXML element";
            return "";
        }
        pugi::xml_node decl = doc.append_child(pugi::node_declaration);
        decl.append_attribute("version") = "1.0";
        decl.append_attribute("encoding") = "UTF-8";
        doc.append_child("BWFXML").append_child("IXML_VERSION").text() = "2.10";
    }
    pugi::xml_node bwf = doc.child("BWFXML");
    pugi::xml_node speed = bwf.child("SPEED");
    if (!speed) {
        speed = bwf.append_child("SPEED");
    }
    const SpeedFields f = FieldsOf(v);
    const std::pair<const char*, const std::string*> fields[] = {
        {"TIMECODE_RATE", &f.rate},
        {"TIMECODE_FLAG", &f.flag},
        {"TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_HI", &f.hi},
        {"TIMESTAMP_SAMPLES_SINCE_MIDNIGHT_LO", &f.lo},
        {"TIMESTAMP_SAMPLE_RATE", &f.sampleRate},
    };
    for (const auto& [name, value] : fields) {
        pugi::xml_node n = speed.child(name);
        if (!n) {
            n = speed.append_child(name);
        }
        n.text() = value->c_str();
    }
    std::ostringstream out;
    doc.save(out, "", pugi::format_raw | (existing.empty() ? 0u : pugi::format_no_declaration),
             pugi::encoding_utf8);
    return out.str();
}

StampResult StampWav(const std::string& path, const std::string& target, const StampValues& v) {
    const File in(std::fopen(path.c_str(), "rb"));
    if (!in) {
        return Failed(std::string("cannot read it: ") + std::strerror(errno));
    }
    std::string error;
    const std::optional<RiffLayout> layout = ReadRiffLayout(in.get(), error);
    if (!layout) {
        return Failed(error);
    }
    const RiffChunk* bext = layout->Find("bext");
    const RiffChunk* ixml = layout->Find("iXML");
    std::string bextPayload = bext != nullptr ? Payload(in.get(), *bext) : std::string();
    const std::string ixmlText = ixml != nullptr ? Payload(in.get(), *ixml) : std::string();
    // The iXML text may end in NULs that pad it; the XML is what comes before them.
    const std::string ixmlXml = ixmlText.substr(0, ixmlText.find_last_not_of('\0') + 1);
    const bool bextReadable = bextPayload.size() >= kTimeReferenceAt + 8;
    if (bextReadable && ixml != nullptr && target == path &&
        Le64(reinterpret_cast<const unsigned char*>(bextPayload.data()) + kTimeReferenceAt) ==
            v.timeReference &&
        IxmlSays(ixmlXml, v)) {
        return {StampOutcome::kAlreadyStamped, "already stamped"};
    }
    // The new bext: the old one with its TimeReference set, or version 1 with nothing else in it.
    if (!bextReadable) {
        bextPayload.assign(kBextVersion1Size, '\0');
        bextPayload[kVersionAt] = 1;
    }
    PutLe64(reinterpret_cast<unsigned char*>(bextPayload.data()) + kTimeReferenceAt,
            v.timeReference);
    const std::string newIxml = IxmlWithSpeed(ixmlXml, v, error);
    if (newIxml.empty()) {
        return Failed(error);
    }

    ReplacementFile out(target, path);
    if (!out.Ok()) {
        return Failed(out.Error());
    }
    unsigned char head[12];
    std::memcpy(head, layout->form.data(), 4);
    PutLe32(head + 4, 0);
    std::memcpy(head + 8, "WAVE", 4);
    if (!out.Write(head, 12)) {
        return Failed(out.Error());
    }
    // Written in the original's order; a new bext goes before the audio, a new iXML after it.
    std::vector<std::string> written;  // the new file's chunk ids, in order
    std::uint64_t at = 12;
    std::uint64_t ds64At = 0;
    const auto put = [&](const char* id, const std::string& payload) {
        written.emplace_back(id, 4);
        at += 8 + payload.size() + (payload.size() & 1);
        return WriteChunk(out, id, payload);
    };
    for (const RiffChunk& c : layout->chunks) {
        bool ok = true;
        if (c.id == "bext") {
            ok = put("bext", bextPayload);
        } else if (c.id == "iXML") {
            ok = put("iXML", newIxml);
        } else {
            if (c.id == "data" && bext == nullptr) {
                ok = put("bext", bextPayload);
            }
            if (c.id == "ds64") {
                ds64At = at;
            }
            // The chunk as it lies, with its pad byte; the last chunk may lack it.
            const std::uint64_t present =
                std::min<std::uint64_t>(c.Span(), layout->fileSize - c.offset);
            ok = ok && CopyBytes(in.get(), c.offset, present, out, error);
            if (ok && present < c.Span()) {
                const char pad = 0;
                ok = out.Write(&pad, 1);
            }
            written.push_back(c.id);
            at += c.Span();
        }
        if (!ok) {
            return Failed(error.empty() ? out.Error() : error);
        }
    }
    if (ixml == nullptr && !put("iXML", newIxml)) {
        return Failed(out.Error());
    }
    // The form's size: RIFF's in its header, RF64's in ds64 (its header says 0xFFFFFFFF).
    unsigned char size[8];
    if (layout->Wide()) {
        PutLe32(size, 0xFFFFFFFFu);
        if (!out.WriteAt(4, size, 4)) {
            return Failed(out.Error());
        }
        PutLe64(size, at - 8);
        if (ds64At == 0 || !out.WriteAt(ds64At + 8, size, 8)) {
            return Failed(ds64At == 0 ? "an RF64 file without a ds64 chunk" : out.Error());
        }
    } else {
        if (at - 8 > 0xFFFFFFFFu) {
            return Failed("the stamped file would pass the 4 GB a RIFF file can hold");
        }
        PutLe32(size, static_cast<std::uint32_t>(at - 8));
        if (!out.WriteAt(4, size, 4)) {
            return Failed(out.Error());
        }
    }

    // Read back: the chunks in the order written, every one but bext and iXML byte for byte the
    // original's, the TimeReference and the iXML as written.
    const File check(std::fopen(out.TemporaryPath().c_str(), "rb"));
    const std::optional<RiffLayout> back =
        check ? ReadRiffLayout(check.get(), error) : std::nullopt;
    if (!back || back->chunks.size() != written.size()) {
        return Failed("the new file did not read back as written" +
                      (error.empty() ? std::string() : ": " + error));
    }
    std::size_t from = 0;
    for (std::size_t k = 0; k < written.size(); ++k) {
        const RiffChunk& n = back->chunks[k];
        if (n.id != written[k]) {
            return Failed("the new file did not read back as written: " + n.id);
        }
        if (n.id == "bext") {
            const std::string b = Payload(check.get(), n);
            if (b.size() < kTimeReferenceAt + 8 ||
                Le64(reinterpret_cast<const unsigned char*>(b.data()) + kTimeReferenceAt) !=
                    v.timeReference) {
                return Failed("the new file's bext did not read back");
            }
            continue;
        }
        if (n.id == "iXML") {
            if (Payload(check.get(), n) != newIxml) {
                return Failed("the new file's iXML did not read back");
            }
            continue;
        }
        while (from < layout->chunks.size() &&
               (layout->chunks[from].id == "bext" || layout->chunks[from].id == "iXML")) {
            ++from;
        }
        const RiffChunk& o = layout->chunks[from++];
        // ds64 carries the form's size, which grew: its other fields are compared.
        const std::uint64_t skip = n.id == "ds64" ? 8 : 0;
        if (o.size != n.size || !SameBytes(in.get(), o.offset + 8 + skip, check.get(),
                                           n.offset + 8 + skip, o.size - skip)) {
            return Failed("the new file's " + n.id + " chunk is not the original's");
        }
    }
    if (!out.Commit()) {
        return Failed(out.Error());
    }
    return {StampOutcome::kStamped, "stamped"};
}

}  // namespace orvane
