#include "app/settings/AppSettings.h"
#include "app/settings/SettingsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <type_traits>
#include <variant>

#include <QFile>
#include <QSet>
#include <QSettings>
#include <QStandardPaths>

#include "base/SmallFile.h"

namespace zandrel {
namespace {

void notice(const QString& path, const char* what)
{
    std::fprintf(stderr, "zandrel: the settings in %s %s\n", qPrintable(path), what);
}

// The integer under `key` if it is one within [low, high]; otherwise nothing (and `bad` is set
// when the key was there).
std::optional<int> integer(const QSettings& store, const char* key, int low, int high, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return std::nullopt;
    bool ok = false;
    const int value = store.value(QLatin1String(key)).toString().toInt(&ok);
    if (!ok || value < low || value > high) {
        bad = true;
        return std::nullopt;
    }
    return value;
}

// 1 or 0, as the program writes a flag; true or false, as QSettings writes a bool.
void flag(const QSettings& store, const char* key, bool& value, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QString read = store.value(QLatin1String(key)).toString();
    if (read.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        value = true;
    else if (read.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        value = false;
    else if (const auto number = integer(store, key, 0, 1, bad))
        value = *number == 1;
}

// True when `value` was read: the key was there, with no more than `longest` characters.
bool text(const QSettings& store, const char* key, QString& value, int longest, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return false;
    const QString read = store.value(QLatin1String(key)).toString();
    if (read.size() > longest) {
        bad = true;
        return false;
    }
    value = read;
    return true;
}

void colour(const QSettings& store, const char* key, QColor& value, bool& bad)
{
    if (!store.contains(QLatin1String(key)))
        return;
    const QColor read = QColor::fromString(store.value(QLatin1String(key)).toString());
    if (read.isValid())
        value = read;
    else
        bad = true;
}

// One setting of a single key, read into `settings` when the store holds a good value for it.
struct LoadOne {
    const QSettings& store;
    AppSettings& settings;
    bool& bad;

    void operator()(const SettingDecl<int>* decl) const
    {
        if (const auto value = integer(store, decl->key, decl->low, decl->high, bad))
            decl->set(settings, *value);
    }
    void operator()(const SettingDecl<bool>* decl) const
    {
        bool value = decl->get(settings);
        flag(store, decl->key, value, bad);
        decl->set(settings, value);
    }
    void operator()(const SettingDecl<QString>* decl) const
    {
        QString value;
        if (!text(store, decl->key, value, decl->high, bad))
            return;
        if (decl->accepts && !decl->accepts(value))
            bad = true;
        else
            decl->set(settings, value);
    }
    void operator()(const SettingDecl<QColor>* decl) const
    {
        QColor value = decl->get(settings);
        colour(store, decl->key, value, bad);
        decl->set(settings, value);
    }
};

// A pair of keys, when both hold a value within range.
template <typename Pair> std::optional<Pair> loadPair(const QSettings& store, const SettingPair& keys, bool& bad)
{
    const auto first = integer(store, keys.first->key, keys.first->low, keys.first->high, bad);
    const auto second = integer(store, keys.second->key, keys.second->low, keys.second->high, bad);
    if (first && second)
        return Pair(*first, *second);
    return std::nullopt;
}

// Every value the file keeps, under its key: the one place where the keys are written, so that the
// keys a file may hold are these and no others.
void eachValue(const AppSettings& settings, const std::function<void(const char*, const QVariant&)>& set)
{
    if (settings.overlaySize) {
        set(kOverlaySizeKeys.first->key, settings.overlaySize->width());
        set(kOverlaySizeKeys.second->key, settings.overlaySize->height());
    }
    if (settings.overlayPosition) {
        set(kOverlayPlaceKeys.first->key, settings.overlayPosition->x());
        set(kOverlayPlaceKeys.second->key, settings.overlayPosition->y());
    }
    for (const AnySetting& any : SingleSettings()) {
        std::visit(
            [&](const auto* decl) {
                const auto value = decl->get(settings);
                using Value = std::decay_t<decltype(value)>;
                if constexpr (std::is_same_v<Value, bool>)
                    set(decl->key, int(value));  // a flag as 1 or 0
                else if constexpr (std::is_same_v<Value, QColor>)
                    set(decl->key, value.name());
                else
                    set(decl->key, value);
            },
            any);
    }
}

// The keys of the settings: those a file of them may hold.
const QSet<QString>& knownKeys()
{
    static const QSet<QString> keys = [] {
        AppSettings all;
        all.overlaySize = QSize();  // the size and the place are written when there are ones
        all.overlayPosition = QPoint();
        QSet<QString> known;
        eachValue(all, [&](const char* key, const QVariant&) { known.insert(QLatin1String(key)); });
        return known;
    }();
    return keys;
}

}  // namespace

int AppSettings::OpacityPercent() const { return static_cast<int>(std::lround(alpha * 100.0 / 255.0)); }

void AppSettings::SetOpacityPercent(int percent) { alpha = static_cast<int>(std::lround(percent * 255.0 / 100.0)); }

AppSettings LoadSettings(QSettings& store, QString* problem)
{
    AppSettings settings;
    if (problem)
        problem->clear();
    if (store.status() != QSettings::NoError) {
        const bool damaged = store.status() == QSettings::FormatError;
        notice(store.fileName(), damaged ? "are damaged; using the defaults" : "cannot be read; using the defaults");
        if (problem)
            *problem = damaged ? kSettingsDamagedText : kSettingsUnreadableText;
        return settings;
    }
    bool bad = false;
    settings.overlaySize = loadPair<QSize>(store, kOverlaySizeKeys, bad);
    settings.overlayPosition = loadPair<QPoint>(store, kOverlayPlaceKeys, bad);
    for (const AnySetting& any : SingleSettings())
        std::visit(LoadOne{store, settings, bad}, any);
    if (bad)
        notice(store.fileName(), "hold values that make no sense; those are the defaults");
    // Keys of no setting: the rest of a file that is something else (random bytes read as keys),
    // or of another program's. A file with nothing of the settings in it is no settings file.
    const QStringList keys = store.allKeys();
    const auto known = [](const QString& key) { return knownKeys().contains(key); };
    if (!std::all_of(keys.begin(), keys.end(), known)) {
        if (std::none_of(keys.begin(), keys.end(), known)) {
            notice(store.fileName(), "are damaged (no setting in them); using the defaults");
            if (problem)
                *problem = kSettingsDamagedText;
            return settings;
        }
        notice(store.fileName(), "hold keys of no setting; they are dropped");
        bad = true;
    }
    if (bad && problem)
        *problem = kSettingsBadValuesText;
    return settings;
}

bool SaveSettings(QSettings& store, const AppSettings& settings)
{
    // Only the settings are written: keys of no setting (junk, or a file that is no settings file)
    // are not carried from run to run.
    store.clear();
    eachValue(settings, [&](const char* key, const QVariant& value) { store.setValue(QLatin1String(key), value); });
    store.sync();
    // Only an access error is about the write: a format error is about the file as it was read,
    // and the store keeps telling it after writing the file whole.
    if (store.status() == QSettings::AccessError) {
        notice(store.fileName(), "cannot be written; they are not kept");
        return false;
    }
    return true;
}

QString SettingsFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/Zandrel/Zandrel.conf");
}

namespace {

enum class FileCheck { Missing, Readable, NotAFile, Unreadable, NoSettingsFile };

// What the file at `path` is, read within bounds, before QSettings reads it without any.
FileCheck checkFile(const QString& path)
{
    const SmallFile file =
        ReadSmallFile(QFile::encodeName(path).toStdString(), static_cast<std::size_t>(kMaxSettingsFileSize));
    switch (file.problem) {
    case SmallFile::Problem::None:
        return std::count(file.bytes.begin(), file.bytes.end(), '\n') > kMaxSettingsFileLines
                   ? FileCheck::NoSettingsFile
                   : FileCheck::Readable;
    case SmallFile::Problem::Missing:
        return FileCheck::Missing;
    case SmallFile::Problem::NotAFile:
        return FileCheck::NotAFile;
    case SmallFile::Problem::TooLarge:
        return FileCheck::NoSettingsFile;
    case SmallFile::Problem::Unreadable:
        break;
    }
    return FileCheck::Unreadable;
}

}  // namespace

AppSettings LoadSettingsFile(const QString& path, QString* problem)
{
    if (problem)
        problem->clear();
    switch (checkFile(path)) {
    case FileCheck::Missing:
        return {};
    case FileCheck::Readable:
    case FileCheck::Unreadable:  // QSettings finds that out and tells it
        break;
    case FileCheck::NotAFile:
        notice(path, "are no file (a FIFO, a device or a folder); using the defaults");
        if (problem)
            *problem = kSettingsUnreadableText;
        return {};
    case FileCheck::NoSettingsFile:
        notice(path, "are damaged (far too long for settings); using the defaults");
        if (problem)
            *problem = kSettingsDamagedText;
        return {};
    }
    QSettings store(path, QSettings::IniFormat);
    return LoadSettings(store, problem);
}

bool SaveSettingsFile(const QString& path, const AppSettings& settings)
{
    switch (checkFile(path)) {
    case FileCheck::Missing:
    case FileCheck::Readable:
    case FileCheck::Unreadable:
        break;
    case FileCheck::NotAFile:
        // Its open could wait for ever (a FIFO), or the write go nowhere.
        notice(path, "cannot be written (no file); they are not kept");
        return false;
    case FileCheck::NoSettingsFile:
        // What it holds is no setting, and QSettings would read it all before writing over it.
        if (!QFile::resize(path, 0)) {
            notice(path, "cannot be written; they are not kept");
            return false;
        }
        break;
    }
    QSettings store(path, QSettings::IniFormat);
    return SaveSettings(store, settings);
}

}  // namespace zandrel
