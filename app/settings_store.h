// The per-user settings: 32-bit integers by section and key, names matched without regard to
// case ("internal" read and "Internal" written are one value).
#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <string>

class QSettings;

namespace orvane {

class SettingsStore {
  public:
    virtual ~SettingsStore() = default;
    // The stored value, or `defaultValue` when the section or key is missing or unreadable.
    virtual int GetProfileInt(const QString& section, const QString& key, int defaultValue) = 0;
    virtual void WriteProfileInt(const QString& section, const QString& key, int value) = 0;
    // Texts (a host name), the same way.
    virtual QString GetProfileString(const QString& section, const QString& key,
                                     const QString& defaultValue) = 0;
    virtual void WriteProfileString(const QString& section, const QString& key,
                                    const QString& value) = 0;
    // Makes the writes durable; false when they could not be written (a full disk, a file or
    // folder that cannot be written).
    virtual bool Flush() { return true; }
    // Why writes would not be kept, known before any is made (a file or folder that cannot be
    // written); empty when nothing is known against them.
    virtual QString WriteProblem() const { return {}; }
    // Where the settings are kept, for messages.
    virtual QString Location() const { return {}; }
    // Drops every section not named in `kept` (matched without regard to case), and values
    // outside any section, so that a section nothing reads is not written back.
    virtual void KeepOnlySections(const QStringList& kept) { (void)kept; }
};

// An INI file where QSettings keeps user settings for the organisation and application given.
// The INI backend is case-sensitive on Linux, so names are folded here.
class IniSettingsStore final : public SettingsStore {
  public:
    IniSettingsStore(const QString& organization, const QString& application);
    ~IniSettingsStore() override;

    int GetProfileInt(const QString& section, const QString& key, int defaultValue) override;
    void WriteProfileInt(const QString& section, const QString& key, int value) override;
    QString GetProfileString(const QString& section, const QString& key,
                             const QString& defaultValue) override;
    void WriteProfileString(const QString& section, const QString& key,
                            const QString& value) override;
    bool Flush() override;
    QString WriteProblem() const override;
    QString Location() const override { return FileName(); }
    void KeepOnlySections(const QStringList& kept) override;
    QString FileName() const;

  private:
    // The stored "section/key" that matches without regard to case, or empty.
    QString FindKey(const QString& section, const QString& key) const;

    std::unique_ptr<QSettings> settings_;
};

// Settings held in memory, for tests; records the order of reads and writes.
class MemorySettingsStore final : public SettingsStore {
  public:
    int GetProfileInt(const QString& section, const QString& key, int defaultValue) override;
    void WriteProfileInt(const QString& section, const QString& key, int value) override;
    QString GetProfileString(const QString& section, const QString& key,
                             const QString& defaultValue) override;
    void WriteProfileString(const QString& section, const QString& key,
                            const QString& value) override;

    void KeepOnlySections(const QStringList& kept) override;
    bool Flush() override { return !flushFails; }
    QString WriteProblem() const override { return writeProblem; }
    QString Location() const override { return "memory"; }
    void Set(const QString& section, const QString& key, int value);
    int Get(const QString& section, const QString& key) const;

    std::map<QString, int> values;  // "section/key" folded to lower case
    std::map<QString, QString> texts;
    QStringList reads;  // "section/key" as asked for
    QStringList writes;
    bool flushFails = false;  // as a full disk
    QString writeProblem;     // as a file that cannot be written

  private:
    static QString Fold(const QString& section, const QString& key) {
        return (section + "/" + key).toLower();
    }
};

}  // namespace orvane
