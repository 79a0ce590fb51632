/*
 * Keeps settings as "section/key" names, either in an INI file through QSettings or in two
 * in-memory maps. The INI side looks for a stored name that matches without regard to case before
 * it reads or writes, so an existing spelling is reused. The memory side folds names to lower case
 * instead and notes the names its profile calls ask for. INI writes are confirmed only by Flush,
 * while WriteProblem can be asked beforehand.
 */
#include "settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringList>
#include <QTemporaryFile>

namespace orvane {

IniSettingsStore::IniSettingsStore(const QString& organization, const QString& application)
    : settings_(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                            organization, application)) {}

IniSettingsStore::~IniSettingsStore() = default;

// A linear scan where the first match wins. Reads and writes both go through it, so they settle on
// the same entry even if two spellings of one name are stored.
QString IniSettingsStore::FindKey(const QString& section, const QString& key) const {
    for (const QString& stored : settings_->allKeys()) {
        const qsizetype slash = stored.indexOf('/');
        // A name without a slash belongs to no section and cannot match. Only the first slash
        // divides, so "a/b/c" is key "b/c" in section "a".
        if (slash < 0) {
            continue;
        }
        if (stored.left(slash).compare(section, Qt::CaseInsensitive) == 0 &&
            stored.mid(slash + 1).compare(key, Qt::CaseInsensitive) == 0) {
            return stored;
        }
    }
    return {};
}

int IniSettingsStore::GetProfileInt(const QString& section, const QString& key, int defaultValue) {
    const QString stored = FindKey(section, key);
    if (stored.isEmpty()) {
        return defaultValue;
    }
    bool ok = false;
    const int value = settings_->value(stored).toInt(&ok);
    // Text that is no number, such as "12abc", or one too large for an int clears `ok` and gives
    // the default.
    return ok ? value : defaultValue;
}

void IniSettingsStore::WriteProfileInt(const QString& section, const QString& key, int value) {
    // An existing value keeps the spelling it was stored under.
    const QString stored = FindKey(section, key);
    settings_->setValue(stored.isEmpty() ? section + "/" + key : stored, value);
}

QString IniSettingsStore::GetProfileString(const QString& section, const QString& key,
                                           const QString& defaultValue) {
    const QString stored = FindKey(section, key);
    // Only a missing key gives the default; a key stored with an empty text returns that empty
    // text.
    return stored.isEmpty() ? defaultValue : settings_->value(stored).toString();
}

void IniSettingsStore::WriteProfileString(const QString& section, const QString& key,
                                          const QString& value) {
    const QString stored = FindKey(section, key);
    settings_->setValue(stored.isEmpty() ? section + "/" + key : stored, value);
}

void IniSettingsStore::KeepOnlySections(const QStringList& kept) {
    // childGroups() returns a list of its own, so removing groups inside the loop does not disturb
    // the iteration.
    for (const QString& group : settings_->childGroups()) {
        if (!kept.contains(group, Qt::CaseInsensitive)) {
            settings_->remove(group);
        }
    }
    // With no group open, childKeys() lists the values outside any section.
    for (const QString& key : settings_->childKeys()) {
        settings_->remove(key);
    }
}

bool IniSettingsStore::Flush() {
    // setValue() reports no failure, so the status is asked for after sync() has tried to write
    // the file.
    settings_->sync();
    return settings_->status() == QSettings::NoError;
}

QString IniSettingsStore::WriteProblem() const {
    // The file is replaced by a new one written beside it, so both the file and its folder must
    // take writes. Opened for writing without truncation, the file itself is left as it is.
    const QFileInfo info(settings_->fileName());
    const QString folder = info.absolutePath();
    // mkpath() also succeeds when the folder already exists; otherwise this check creates it.
    if (!QDir().mkpath(folder)) {
        return folder + ": the folder cannot be created";
    }
    if (info.exists()) {
        QFile file(info.absoluteFilePath());
        if (!file.open(QIODevice::ReadWrite)) {
            return file.fileName() + ": " + file.errorString();
        }
    }
    // The X's become a unique name, so no existing file is touched, and the probe is deleted when
    // it goes out of scope.
    QTemporaryFile probe(folder + "/.orvane-XXXXXX");
    if (!probe.open()) {
        return folder + ": " + probe.errorString();
    }
    return {};
}

QString IniSettingsStore::FileName() const {
    return settings_->fileName();
}

int MemorySettingsStore::GetProfileInt(const QString& section, const QString& key,
                                       int defaultValue) {
    // Noted before the lookup, so a request answered with the default is recorded too.
    reads << section + "/" + key;
    const auto it = values.find(Fold(section, key));
    return it == values.end() ? defaultValue : it->second;
}

void MemorySettingsStore::WriteProfileInt(const QString& section, const QString& key, int value) {
    writes << section + "/" + key;
    values[Fold(section, key)] = value;
}

QString MemorySettingsStore::GetProfileString(const QString& section, const QString& key,
                                              const QString& defaultValue) {
    reads << section + "/" + key;
    const auto it = texts.find(Fold(section, key));
    return it == texts.end() ? defaultValue : it->second;
}

void MemorySettingsStore::WriteProfileString(const QString& section, const QString& key,
                                             const QString& value) {
    writes << section + "/" + key;
    texts[Fold(section, key)] = value;
}

void MemorySettingsStore::KeepOnlySections(const QStringList& kept) {
    const auto keep = [&kept](auto& map) {
        for (auto it = map.begin(); it != map.end();) {
            const QString section = it->first.section('/', 0, 0);
            // erase() returns the following element, which keeps the iterator valid. The map's
            // names are lower case while `kept` may hold "Config", hence the case-insensitive
            // match.
            it = kept.contains(section, Qt::CaseInsensitive) ? std::next(it) : map.erase(it);
        }
    };
    keep(values);
    keep(texts);
}

void MemorySettingsStore::Set(const QString& section, const QString& key, int value) {
    // Leaves `writes` alone, so that list holds only what came through the WriteProfile calls.
    values[Fold(section, key)] = value;
}

int MemorySettingsStore::Get(const QString& section, const QString& key) const {
    // Unlike GetProfileInt, a missing name throws std::out_of_range here.
    return values.at(Fold(section, key));
}

}  // namespace orvane
