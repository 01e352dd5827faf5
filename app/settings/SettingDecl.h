#pragma once

#include <type_traits>

#include <QColor>
#include <QString>

namespace zandrel {

struct AppSettings;

// One setting as the settings file keeps it: its key, what it may hold, and which value of
// AppSettings it is. Its default is the value AppSettings starts with. Loading, saving, the keys a
// file may hold and the settings box's ranges all read these declarations, so a setting is declared
// once (see SettingsTable.h for the whole list).
template <typename T> struct SettingDecl {
    const char* key;
    T (*get)(const AppSettings&);
    void (*set)(AppSettings&, const T&);
    int low = 0;   // an integer's least value
    int high = 0;  // an integer's greatest value; a text's most characters
    // A text's further check, which may also put it the way the program keeps it; none: any text
    // within `high` characters.
    bool (*accepts)(QString&) = nullptr;
};

namespace setting_field {

// The value at the end of a path of members, read and written as T (an enumeration as its number).
template <typename T, auto... path> T Get(const AppSettings& settings) { return static_cast<T>((settings.*....*path)); }

template <typename T, auto... path> void Set(AppSettings& settings, const T& value)
{
    auto& field = (settings.*....*path);
    field = static_cast<std::remove_reference_t<decltype(field)>>(value);
}

}  // namespace setting_field

// The declaration of the setting kept under `key` at the member path `path` of AppSettings.
template <typename T, auto... path>
constexpr SettingDecl<T> Declare(const char* key, int low = 0, int high = 0, bool (*accepts)(QString&) = nullptr)
{
    return {key, &setting_field::Get<T, path...>, &setting_field::Set<T, path...>, low, high, accepts};
}

// One of the two keys of a setting kept as a pair (the overlay's size and place): only its key and
// range are declared here; the pair is read and written whole.
constexpr SettingDecl<int> DeclarePairKey(const char* key, int low, int high)
{
    return {key, nullptr, nullptr, low, high, nullptr};
}

}  // namespace zandrel
