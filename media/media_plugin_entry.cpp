// The media module's entry point: AvSource and the container stamp behind the plugin table.
#include "av_source.h"
#include "container_stamp.h"
#include "media_plugin.h"

namespace {

std::unique_ptr<orvane::SampleSource> Open(const std::string& path, std::string& error) {
    return orvane::AvSource::Open(path, error);
}

constexpr orvane::MediaPlugin kPlugin{Open, orvane::StampableContainer, orvane::StampContainer};

}  // namespace

extern "C" __attribute__((visibility("default"))) const orvane::MediaPlugin* orvane_media_plugin() {
    return &kPlugin;
}
