// What the program remembers: a round trip through the settings file, and what a damaged file, a
// file of junk, one far too long and something other than a file give.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <utility>
#include <variant>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>

#include "app/settings/AppSettings.h"
#include "app/settings/SettingsTable.h"

namespace zandrel {
namespace {

class Settings : public ::testing::Test {
protected:
    // QSettings keeps a parsed file per path and reads it again only when its time or size
    // changed: two writes of the same length within a second would read back the first. Each
    // write therefore goes to a file of its own.
    QString FileName() const { return m_dir.filePath(QStringLiteral("Zandrel-%1.conf").arg(m_writes)); }
    AppSettings Load(QString* notice = nullptr)
    {
        QSettings store(FileName(), QSettings::IniFormat);
        return LoadSettings(store, notice);
    }
    void Write(const QByteArray& text)
    {
        ++m_writes;
        QFile file(FileName());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    QTemporaryDir m_dir;
    int m_writes = 0;
};

TEST_F(Settings, NoFileGivesTheDesignsValues)
{
    const AppSettings settings = Load();
    EXPECT_EQ(settings, AppSettings());
    EXPECT_EQ(settings.fontPointSize, 10);
    EXPECT_EQ(settings.alpha, 160);
    EXPECT_FALSE(settings.overlaySize);
    EXPECT_EQ(settings.hotkey, QStringLiteral("Ctrl+Alt+L"));
    EXPECT_TRUE(settings.lastRoom.isEmpty());
    EXPECT_FALSE(settings.overlayPosition);
}

TEST_F(Settings, WhatIsSavedIsReadBack)
{
    AppSettings saved;
    saved.fontPointSize = 16;
    saved.SetOpacityPercent(45);
    saved.overlaySize = QSize(300, 500);
    saved.hotkey = QStringLiteral("Ctrl+Shift+F9");
    saved.lastRoom = QStringLiteral("00123");
    saved.overlayPosition = QPoint(-40, 25);
    saved.rules.blockedSenders = QStringLiteral("bob\n4242\n");
    saved.rules.blockedKeywords = QStringLiteral("广告\n[a-z]+=\"; #x");
    saved.rules.highlightedSenders = QStringLiteral("ann");
    saved.rules.highlightedKeywords = QStringLiteral("主播\n\n");
    saved.rules.keywordsAreRegex = true;
    saved.rules.onlyGiftsAndHighlights = true;
    saved.rules.mergeRepeats = true;
    saved.rules.mergeSeconds = 42;
    saved.look.giftsStandOut = true;
    saved.look.giftColour = QColor(1, 2, 3);
    saved.look.highlightColour = QColor(250, 251, 252);
    saved.speech.enabled = true;
    saved.speech.lines = SpeechSettings::Lines::All;
    saved.speech.chatTemplate = QStringLiteral("{name}: {text}");
    saved.speech.giftTemplate = QStringLiteral("谢谢{name}");
    saved.speech.maxTextLength = 7;
    saved.speech.voice = QStringLiteral("cmn");
    saved.speech.rate = -3;
    saved.speech.volume = 55;
    saved.speech.maxBacklogSeconds = 9;
    saved.speechHotkey = QStringLiteral("Ctrl+Alt+F8");
    saved.chatLog = true;
    saved.keepLogDays = 5;
    saved.autoConnect = true;
    saved.clearOnNewRoom = true;
    saved.startInTray = true;
    {
        QSettings store(FileName(), QSettings::IniFormat);
        ASSERT_TRUE(SaveSettings(store, saved));
    }
    EXPECT_EQ(Load(), saved);

    AppSettings untouched;  // the design's opacity survives a round trip exactly
    {
        QSettings store(FileName(), QSettings::IniFormat);
        ASSERT_TRUE(SaveSettings(store, untouched));
    }
    EXPECT_EQ(Load().alpha, 160);
}

TEST_F(Settings, ValuesThatMakeNoSenseGiveTheirDefaults)
{
    Write("[overlay]\nfontPointSize=99\nopacity=10\nwidth=abc\nheight=500\nx=1\n"
          "[lock]\nhotkey=\n[session]\nlastRoom=12a\n"
          "[rules]\nmergeSeconds=0\nmergeRepeats=2\n[look]\ngiftColour=notacolour\n"
          "[speech]\nlines=3\nrate=11\nvolume=-1\nmaxBacklogSeconds=0\n[log]\nkeepDays=0\n");
    const AppSettings settings = Load();
    EXPECT_EQ(settings.fontPointSize, 10);
    EXPECT_EQ(settings.alpha, 160);
    EXPECT_FALSE(settings.overlaySize);      // a width that is no number: no size at all
    EXPECT_FALSE(settings.overlayPosition);  // x without y
    EXPECT_EQ(settings.hotkey, QStringLiteral("Ctrl+Alt+L"));
    EXPECT_TRUE(settings.lastRoom.isEmpty());
    EXPECT_EQ(settings.rules, LineRuleSettings());
    EXPECT_EQ(settings.look, LineLook());
    EXPECT_EQ(settings.speech, SpeechSettings());
    EXPECT_EQ(settings.keepLogDays, AppSettings::kDefaultKeepLogDays);
}

// Each declared setting, one key at a time: its default lies within its range; the ends of the
// range are read back; a value beyond either end, or of the wrong kind, gives the default and is
// told. So a declaration's key and range are what loading obeys.
TEST_F(Settings, EveryDeclaredSettingKeepsItsRange)
{
    struct Case {
        QString stored;
        bool good;
    };
    const auto casesFor = [](const auto* decl) {
        using Value = std::decay_t<decltype(decl->get(AppSettings()))>;
        std::vector<Case> cases;
        if constexpr (std::is_same_v<Value, int>) {
            cases = {{QString::number(decl->low), true},
                     {QString::number(decl->high), true},
                     {QString::number(decl->low - 1), false},
                     {QString::number(decl->high + 1), false},
                     {QStringLiteral("x"), false}};
        } else if constexpr (std::is_same_v<Value, bool>) {
            cases = {{QStringLiteral("1"), true}, {QStringLiteral("false"), true}, {QStringLiteral("2"), false}};
        } else if constexpr (std::is_same_v<Value, QColor>) {
            cases = {{QStringLiteral("#010203"), true}, {QStringLiteral("nocolour"), false}};
        } else {
            // The longest text in digits (which a room may be, if short enough), and one longer.
            cases = {{QString(decl->high + 1, QLatin1Char('7')), false}};
            if (!decl->accepts)
                cases.push_back({QString(decl->high, QLatin1Char('7')), true});
        }
        return cases;
    };
    for (const AnySetting& any : SingleSettings()) {
        std::visit(
            [&](const auto* decl) {
                using Value = std::decay_t<decltype(decl->get(AppSettings()))>;
                if constexpr (std::is_same_v<Value, int>) {
                    const int byDefault = decl->get(AppSettings());
                    EXPECT_TRUE(byDefault >= decl->low && byDefault <= decl->high) << decl->key;
                }
                for (const Case& one : casesFor(decl)) {
                    const QString key = QString::fromLatin1(decl->key);
                    const int slash = key.indexOf(QLatin1Char('/'));
                    Write(
                        QStringLiteral("[%1]\n%2=%3\n").arg(key.left(slash), key.mid(slash + 1), one.stored).toUtf8());
                    QString notice;
                    const AppSettings loaded = Load(&notice);
                    const auto value = decl->get(loaded);
                    if (!one.good) {
                        EXPECT_EQ(value, decl->get(AppSettings()))
                            << decl->key << " = " << qPrintable(one.stored.left(20));
                        EXPECT_EQ(notice, kSettingsBadValuesText) << decl->key;
                        continue;
                    }
                    EXPECT_TRUE(notice.isEmpty()) << decl->key << ": " << qPrintable(notice);
                    if constexpr (std::is_same_v<Value, int>)
                        EXPECT_EQ(value, one.stored.toInt()) << decl->key;
                    else if constexpr (std::is_same_v<Value, bool>)
                        EXPECT_EQ(value, one.stored == QStringLiteral("1")) << decl->key;
                    else if constexpr (std::is_same_v<Value, QColor>)
                        EXPECT_EQ(value, QColor(1, 2, 3)) << decl->key;
                    else
                        EXPECT_EQ(value, one.stored) << decl->key;
                }
            },
            any);
    }
}

// What a save writes is every declared key and nothing else, each key declared once.
TEST_F(Settings, TheFileHoldsTheDeclaredKeysOnly)
{
    QStringList declared{QLatin1String(kOverlaySizeKeys.first->key), QLatin1String(kOverlaySizeKeys.second->key),
                         QLatin1String(kOverlayPlaceKeys.first->key), QLatin1String(kOverlayPlaceKeys.second->key)};
    for (const AnySetting& any : SingleSettings())
        std::visit([&](const auto* decl) { declared << QLatin1String(decl->key); }, any);
    declared.sort();
    EXPECT_EQ(declared.removeDuplicates(), 0);

    AppSettings saved;
    saved.overlaySize = QSize(300, 500);
    saved.overlayPosition = QPoint(1, 2);
    QSettings store(FileName(), QSettings::IniFormat);
    ASSERT_TRUE(SaveSettings(store, saved));
    QStringList written = store.allKeys();
    written.sort();
    EXPECT_EQ(written, declared);
}

// A remembered room is one the room field would take: digits, at most 2147483647, kept as the field
// keeps them. Any other is dropped and told.
TEST_F(Settings, OnlyARoomNumberIsRemembered)
{
    struct Case {
        const char* stored;
        const char* kept;
        bool told;
    };
    const Case
        cases[] =
            {
                {"0123", "0123", false},  {"2147483647", "2147483647", false},
                {"１２３", "123", false},  // full-width digits, as the room field takes them
                {"\"\"", "", false},       // none joined yet, as the program writes it
                {"2147483648", "", true}, {"99999999999999999", "", true},
                {"-1", "", true},         {"-5", "", true},
                {"12a", "", true},
            };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Write(QByteArray("[session]\nlastRoom=") + c.stored + "\n");
        QString notice;
        EXPECT_EQ(Load(&notice).lastRoom, QString::fromUtf8(c.kept));
        EXPECT_EQ(notice, c.told ? kSettingsBadValuesText : QString());
    }
}

TEST_F(Settings, ADamagedFileGivesEveryDefaultOneAccurateNoticeAndIsWrittenAfresh)
{
    // The section header is cut short: the reader could still make out a value, but none is trusted.
    Write("[overlay\nfontPointSize=16\nopacity=200\n");
    QString notice;
    {
        // The store that read the damaged file keeps telling of it, after a good write too.
        QSettings store(FileName(), QSettings::IniFormat);
        AppSettings saved = LoadSettings(store, &notice);
        EXPECT_EQ(saved.fontPointSize, 10);
        EXPECT_EQ(notice, kSettingsDamagedText);
        // The program saves what it uses: the write succeeds, and the file reads back clean.
        saved.fontPointSize = 12;
        EXPECT_TRUE(SaveSettings(store, saved));
    }
    EXPECT_EQ(Load(&notice).fontPointSize, 12);
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
}

TEST_F(Settings, ValuesThatMakeNoSenseAreToldAsSuch)
{
    Write("[overlay]\nfontPointSize=99\nclearOnNewRoom=2\n[session]\nautoConnect=1\nstartInTray=yes\n");
    QString notice;
    const AppSettings settings = Load(&notice);
    EXPECT_EQ(notice, kSettingsBadValuesText);
    EXPECT_EQ(settings.fontPointSize, 10);
    EXPECT_FALSE(settings.clearOnNewRoom);
    EXPECT_TRUE(settings.autoConnect);
    EXPECT_FALSE(settings.startInTray);
}

// A flag is 1 or 0 as the program writes it, or true or false as QSettings writes a bool.
TEST_F(Settings, FlagsAreNumbersOrWords)
{
    struct Case {
        const char* stored;
        bool value;
        bool told;
    };
    const Case cases[] = {{"1", true, false},      {"0", false, false},   {"true", true, false},
                          {"false", false, false}, {"TRUE", true, false}, {"False", false, false},
                          {"2", false, true},      {"yes", false, true},  {"truee", false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        Write(QByteArray("[session]\nautoConnect=") + c.stored + "\n[overlay]\nclearOnNewRoom=" + c.stored + "\n");
        QString notice;
        const AppSettings settings = Load(&notice);
        EXPECT_EQ(settings.autoConnect, c.value);
        EXPECT_EQ(settings.clearOnNewRoom, c.value);
        EXPECT_EQ(notice, c.told ? kSettingsBadValuesText : QString());
    }
}

// The program's settings file is where QSettings keeps the user's settings of "Zandrel".
TEST_F(Settings, TheFileIsWhereQSettingsKeepsTheProgramsSettings)
{
    const QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zandrel"),
                          QStringLiteral("Zandrel"));
    EXPECT_EQ(SettingsFilePath(), store.fileName());
}

class SettingsFile : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("Zandrel.conf")); }
    void Write(const QByteArray& bytes)
    {
        QFile file(Path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }
    // The keys the file holds, as QSettings reads them.
    QStringList Keys() const { return QSettings(Path(), QSettings::IniFormat).allKeys(); }
    // The keys a file of the program's holds.
    QStringList SettingsKeys() const
    {
        const QString path = m_dir.filePath(QStringLiteral("fresh.conf"));
        EXPECT_TRUE(SaveSettingsFile(path, AppSettings()));
        return QSettings(path, QSettings::IniFormat).allKeys();
    }
    // After a save, the file holds the settings and nothing else, and reads back clean.
    void ExpectTheSaveLeavesOnlyTheSettings()
    {
        AppSettings saved;
        saved.fontPointSize = 12;
        ASSERT_TRUE(SaveSettingsFile(Path(), saved));
        EXPECT_EQ(Keys(), SettingsKeys());
        QString notice;
        EXPECT_EQ(LoadSettingsFile(Path(), &notice), saved);
        EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    }

    QTemporaryDir m_dir;
};

TEST_F(SettingsFile, NoFileGivesTheDefaultsUntold)
{
    QString notice = QStringLiteral("x");
    EXPECT_EQ(LoadSettingsFile(Path(), &notice), AppSettings());
    EXPECT_TRUE(notice.isEmpty());
}

// Random bytes are no settings file, whether QSettings finds them malformed or makes keys of them:
// all defaults, told as damaged, and the next save writes the settings alone.
TEST_F(SettingsFile, RandomBytesAreToldAsDamagedAndNotWrittenBack)
{
    for (quint32 seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        QByteArray bytes(4096, '\0');
        QRandomGenerator random(seed);
        for (char& byte : bytes)
            byte = static_cast<char>(random.bounded(256));
        Write(bytes);
        QString notice;
        EXPECT_EQ(LoadSettingsFile(Path(), &notice), AppSettings());
        EXPECT_EQ(notice, kSettingsDamagedText);
        ExpectTheSaveLeavesOnlyTheSettings();
    }
}

// Keys of no setting beside the settings: the settings are kept, the others are told and dropped at
// the next save.
TEST_F(SettingsFile, KeysOfNoSettingAreToldAndDropped)
{
    Write("[overlay]\nfontPointSize=16\nnoSuchKey=1\n[elsewhere]\nkey=value\n[General]\nloose=1\n");
    QString notice;
    EXPECT_EQ(LoadSettingsFile(Path(), &notice).fontPointSize, 16);
    EXPECT_EQ(notice, kSettingsBadValuesText);
    ExpectTheSaveLeavesOnlyTheSettings();
}

// A file beyond what settings can take is not read: all defaults, told as damaged; the next save
// writes the settings alone, without reading it either.
TEST_F(SettingsFile, AFileFarTooLongForSettingsIsNotRead)
{
    struct Case {
        const char* what;
        std::function<void(QFile&)> fill;
    };
    const Case cases[] = {
        {"too many bytes",
         [](QFile& file) {
             file.write("[overlay]\nfontPointSize=16\n");
             ASSERT_TRUE(file.resize(kMaxSettingsFileSize + 1));  // a sparse file: the rest reads as NULs
         }},
        {"too many lines: junk keys",
         [](QFile& file) {
             file.write("[overlay]\nfontPointSize=16\n");
             for (qint64 i = 0; i < kMaxSettingsFileLines; ++i)
                 file.write("junk" + QByteArray::number(i) + "=x\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            QFile file(Path());
            ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            c.fill(file);
        }
        QString notice;
        EXPECT_EQ(LoadSettingsFile(Path(), &notice), AppSettings());
        EXPECT_EQ(notice, kSettingsDamagedText);
        ExpectTheSaveLeavesOnlyTheSettings();
    }
}

// The bounds hold what the program itself writes at its longest: four lists of the longest length,
// of the characters the file writes longest (a control character, and a hex digit after it).
TEST_F(SettingsFile, TheLongestSettingsFitTheBounds)
{
    QString list;
    while (list.size() < AppSettings::kMaxListLength)
        list += QStringLiteral("\x1f"
                               "a");
    list.truncate(AppSettings::kMaxListLength);
    AppSettings saved;
    saved.rules.blockedSenders = list;
    saved.rules.blockedKeywords = list;
    saved.rules.highlightedSenders = list;
    saved.rules.highlightedKeywords = list;
    ASSERT_TRUE(SaveSettingsFile(Path(), saved));
    EXPECT_GT(QFileInfo(Path()).size(), kMaxSettingsFileSize * 3 / 4);  // near the bound: the case is a real one
    QString notice;
    EXPECT_EQ(LoadSettingsFile(Path(), &notice), saved);
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
}

// A FIFO, a device or a folder where the file should be is never opened: a FIFO's open would wait
// for a writer, /dev/zero never ends. All defaults, told as unreadable; a save writes nothing.
TEST_F(SettingsFile, SomethingOtherThanAFileIsNeitherReadNorWritten)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"a FIFO", [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
        {"/dev/zero", [](const QString& path) { ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), path)); }},
        {"a folder", [](const QString& path) { ASSERT_TRUE(QDir().mkdir(path)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Zandrel.conf"));
        c.make(path);
        // On a thread of the test's, so that a load that hangs fails the test instead of holding it.
        auto loaded = std::async(std::launch::async, [&] {
            QString notice;
            const AppSettings settings = LoadSettingsFile(path, &notice);
            return std::pair{settings, notice};
        });
        if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
            ADD_FAILURE() << "the load hangs";
            // Give each open of a FIFO the writer it waits for, until the thread ends.
            do {
                const int writer = open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
                if (writer >= 0)
                    close(writer);
            } while (loaded.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready);
            continue;
        }
        const auto [settings, notice] = loaded.get();
        EXPECT_EQ(settings, AppSettings());
        EXPECT_EQ(notice, kSettingsUnreadableText);
        EXPECT_FALSE(SaveSettingsFile(path, settings));
        EXPECT_FALSE(QFileInfo(path).isFile());
    }
}

TEST_F(Settings, AFileThatCannotBeWrittenIsToldNotFatal)
{
    // A file stands where the settings' folder would be: no one can write there, root included.
    QFile blocker(m_dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings store(m_dir.filePath(QStringLiteral("blocker/Zandrel.conf")), QSettings::IniFormat);
    EXPECT_FALSE(SaveSettings(store, AppSettings()));
}

}  // namespace
}  // namespace zandrel
