// Arbitrary INI text as the settings file: every value the window reads at start-up is read
// through the store, and a value written back must read back.
#include "settings_store.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

QTemporaryDir& Folder() {
    static QTemporaryDir dir;
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Folder().path());
    QDir().mkpath(Folder().path() + "/Fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    {
        QFile ini(Folder().path() + "/Fuzz/orvane.ini");
        if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        ini.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    }
    orvane::IniSettingsStore store("Fuzz", "orvane");
    static const char* const kKeys[][2] = {
        {"pos", "showCmd"},
        {"pos", "rcNormalPosition.left"},
        {"pos", "rcNormalPosition.right"},
        {"pos", "chk_pict"},
        {"tc", "r"},
        {"bkw", "b"},
        {"Config", "font"},
        {"Config", "device"},
        {"Config", "sampling"},
        {"Config", "internal"},
        {"Config", "TopMost"},
        {"Config", "TitleBar"},
    };
    for (const auto& [section, key] : kKeys) {
        store.GetProfileInt(section, key, 7);
    }
    // The outputs' hosts are texts.
    store.GetProfileString("Outputs", "artnetHost", "127.0.0.1");
    store.GetProfileString("Outputs", "oscHost", "127.0.0.1");
    store.WriteProfileString("Outputs", "oscHost", "console.local");
    if (store.GetProfileString("outputs", "OSCHOST", "") != "console.local") {
        std::abort();
    }
    store.WriteProfileInt("Config", "Internal", 1);
    if (store.GetProfileInt("config", "INTERNAL", 0) != 1) {
        std::abort();  // a written value must read back, whatever the file held
    }
    return 0;
}
