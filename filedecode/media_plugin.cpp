#include "media_plugin.h"

#include "program_folder.h"

#include <climits>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

namespace orvane {

namespace {

constexpr const char* kModule = "liborvane_media.so";

}  // namespace

const MediaPlugin* LoadMediaPlugin(std::string& error) {
    static std::once_flag once;
    static const MediaPlugin* plugin = nullptr;
    static std::string why;
    std::call_once(once, [] {
        void* module = nullptr;
        std::vector<std::string> places = HelperPlaces(kModule);
        places.emplace_back(kModule);  // the loader's own search last
        for (const std::string& path : places) {
            if ((module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) != nullptr) {
                break;
            }
            if (why.empty()) {
                why = dlerror();
            }
        }
        if (module == nullptr) {
            why = "the media module is missing (" + why + ")";
            return;
        }
        using Entry = const MediaPlugin* (*)();
        const auto entry = reinterpret_cast<Entry>(dlsym(module, "orvane_media_plugin"));
        plugin = entry != nullptr ? entry() : nullptr;
        if (plugin == nullptr) {
            why = "the media module has no entry point";
        }
    });
    if (plugin == nullptr) {
        error = why;
    }
    return plugin;
}

}  // namespace orvane
