// Importing a block or highlight list: files as streamers save them (UTF-8 with and without a
// byte-order mark, UTF-16 with one, GBK and GB18030), what the page says it read, what a binary
// file, an unknown encoding, a FIFO, a device or a file too big gets, adding to a list or replacing
// it, and the read off the UI thread, which the page never waits for.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/settings/ListsPage.h"

namespace zandrel {
namespace {

using List = CListsPage::List;

struct ImportCase {
    const char* what;
    QByteArray bytes;
    QString note;     // what the page says it read; empty: refused
    QString list;     // the list afterwards
    QString problem;  // the red line's reason, when refused
};

QString writeFile(const QTemporaryDir& folder, const QByteArray& bytes)
{
    const QString path = folder.filePath(QStringLiteral("名单.txt"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return path;
}

// Imports the file and waits until the page tells how that ended.
bool importFile(CListsPage& page, List list, const QString& path,
                CListsPage::ImportMode mode = CListsPage::ImportMode::Add)
{
    QSignalSpy imported(&page, &CListsPage::imported);
    page.Import(list, path, mode);
    EXPECT_TRUE(imported.wait(20000)) << "the import never ended";
    EXPECT_EQ(imported.size(), 1);
    return !imported.isEmpty() && imported.front().front().toBool();
}

// "张三", "𠀀李四" (a four-byte GB18030 form) and "ann", lines ended by CR LF and LF.
const QString kEntries = QStringLiteral("张三\n𠀀李四\nann\n");

TEST(ListImport, EachEncodingIsReadAndNamedAndOtherFilesAreRefused)
{
    const ImportCase cases[] = {
        {"UTF-8",
         QByteArray("张三\r\n𠀀李四\nann\n"),
         QStringLiteral("已按 UTF-8 编码读取 名单.txt，新增 3 条"),
         kEntries,
         {}},
        {"UTF-8 with a byte-order mark",
         QByteArray("\xEF\xBB\xBF张三\r\n𠀀李四\nann"),
         QStringLiteral("已按 UTF-8（带 BOM） 编码读取 名单.txt，新增 3 条"),
         kEntries,
         {}},
        {"UTF-16 LE with a byte-order mark",
         QByteArray::fromHex("fffe205f094e0d000a0040d800dc4e67db56"
                             "0a0061006e006e000a00"),
         QStringLiteral("已按 UTF-16 LE 编码读取 名单.txt，新增 3 条"),
         kEntries,
         {}},
        {"UTF-16 BE with a byte-order mark",
         QByteArray::fromHex("feff5f204e09000d000ad840dc00674e56db"
                             "000a0061006e006e000a"),
         QStringLiteral("已按 UTF-16 BE 编码读取 名单.txt，新增 3 条"),
         kEntries,
         {}},
        {"GB18030 (GBK's two-byte forms and a four-byte one)",
         QByteArray::fromHex("d5c5c8fd0d0a95328236c0eecbc40a616e6e0a"),
         QStringLiteral("已按 GB18030 编码读取 名单.txt，新增 3 条"),
         kEntries,
         {}},
        {"ASCII alone",
         QByteArray("ann\nbob\n"),
         QStringLiteral("已按 UTF-8 编码读取 名单.txt，新增 2 条"),
         QStringLiteral("ann\nbob\n"),
         {}},
        {"a binary file (a PNG's start)",
         QByteArray::fromHex("89504e470d0a1a0a0000000d49484452"),
         {},
         {},
         CListsPage::kNotTextReason},
        {"UTF-16 that holds control characters",
         QByteArray::fromHex("fffe61000100620000000a00"),
         {},
         {},
         CListsPage::kNotTextReason},
        {"neither UTF-8 nor GB18030 (Latin-1)",
         QByteArray("caf\xE9 \xFF\n"),
         {},
         {},
         CListsPage::kUnknownEncodingReason},
        {"UTF-16 cut in the middle of a character",
         QByteArray::fromHex("fffe61006200"
                             "63"),
         {},
         {},
         CListsPage::kUnknownEncodingReason},
        {"text with a NUL byte in it", QByteArray("ann\0bob\n", 8), {}, {}, CListsPage::kNotTextReason},
    };
    for (const ImportCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        CListsPage page{AppSettings()};
        const QString path = writeFile(folder, c.bytes);
        const bool ok = importFile(page, List::BlockedSenders, path);
        EXPECT_EQ(ok, !c.note.isEmpty());
        EXPECT_EQ(page.Edit(List::BlockedSenders).toPlainText(), c.list);
        if (ok) {
            EXPECT_EQ(page.ImportNote().text(), c.note);
            EXPECT_TRUE(page.ImportNote().isVisibleTo(&page));
            EXPECT_FALSE(page.Problems().isVisibleTo(&page)) << page.Problems().text().toStdString();
        } else {
            EXPECT_EQ(page.Problems().text(), CListsPage::kUnreadableText.arg(path, c.problem));
            EXPECT_TRUE(page.Problems().isVisibleTo(&page));
            EXPECT_FALSE(page.ImportNote().isVisibleTo(&page));
        }
    }
}

// An import adds what the list lacks: an entry it holds (however the file spaces it) is not added
// twice, nor one the file holds twice. Or, when chosen, the file's entries replace the list.
TEST(ListImport, AddsWhatTheListLacksOrReplacesIt)
{
    struct ModeCase {
        const char* what;
        CListsPage::ImportMode mode;
        QString list;
        QString note;
    };
    const ModeCase cases[] = {
        {"add", CListsPage::ImportMode::Add, QStringLiteral("张三\nann\n李四\n"),
         QStringLiteral("已按 UTF-8 编码读取 名单.txt，新增 1 条")},
        {"replace", CListsPage::ImportMode::Replace, QStringLiteral("ann\n李四\n"),
         QStringLiteral("已按 UTF-8 编码读取 名单.txt，列表换成其中的 2 条")},
    };
    for (const ModeCase& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        CListsPage page{AppSettings()};
        page.Edit(List::HighlightedSenders).setPlainText(QStringLiteral("张三\nann"));
        const QString path = writeFile(folder, QByteArray("  ann \n\n李四\nann\n李四\n"));
        ASSERT_TRUE(importFile(page, List::HighlightedSenders, path, c.mode));
        EXPECT_EQ(page.Edit(List::HighlightedSenders).toPlainText(), c.list);
        EXPECT_EQ(page.ImportNote().text(), c.note);
        AppSettings stored;
        page.Store(stored);
        EXPECT_EQ(stored.rules.highlightedSenders, c.list);
        EXPECT_TRUE(stored.rules.blockedSenders.isEmpty());  // the other lists are left alone
    }
}

// What is no list file is refused with a reason, and never read where it could not end: a FIFO
// without a writer (whose open would wait for one), /dev/zero (which never ends, a link to it too),
// a folder, a file beyond the size a list file may have, one with more entries than a list takes.
TEST(ListImport, WhatIsNoListFileIsRefusedWithoutHanging)
{
    struct Case {
        const char* what;
        std::function<QString(const QTemporaryDir&)> make;  // the path to import
        QString reason;
    };
    const auto named = [](const QTemporaryDir& folder) { return folder.filePath(QStringLiteral("名单.txt")); };
    const Case cases[] = {
        {"a FIFO",
         [&](const QTemporaryDir& folder) {
             EXPECT_EQ(mkfifo(QFile::encodeName(named(folder)).constData(), 0600), 0);
             return named(folder);
         },
         CListsPage::kNotAFileReason},
        {"/dev/zero", [](const QTemporaryDir&) { return QStringLiteral("/dev/zero"); }, CListsPage::kNotAFileReason},
        {"a link to /dev/zero",
         [&](const QTemporaryDir& folder) {
             EXPECT_TRUE(QFile::link(QStringLiteral("/dev/zero"), named(folder)));
             return named(folder);
         },
         CListsPage::kNotAFileReason},
        {"a folder",
         [&](const QTemporaryDir& folder) {
             EXPECT_TRUE(QDir().mkdir(named(folder)));
             return named(folder);
         },
         CListsPage::kNotAFileReason},
        {"a file a byte too big",
         [&](const QTemporaryDir& folder) {
             QFile file(named(folder));
             EXPECT_TRUE(file.open(QIODevice::WriteOnly));
             file.write("ann\n");
             EXPECT_TRUE(file.resize(kMaxListFileSize + 1));  // sparse; it would read as NULs
             return named(folder);
         },
         CListsPage::kTooLargeReason},
        {"more entries than a list takes",
         [&](const QTemporaryDir& folder) {
             QByteArray entries;
             for (int i = 0; entries.size() <= AppSettings::kMaxListLength; ++i)
                 entries += QByteArray::number(i) + '\n';
             return writeFile(folder, entries);
         },
         CListsPage::kTooLongReason},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString path = c.make(folder);
        CListsPage page{AppSettings()};
        page.Edit(List::BlockedKeywords).setPlainText(QStringLiteral("kept"));
        EXPECT_FALSE(importFile(page, List::BlockedKeywords, path));
        EXPECT_EQ(page.Problems().text(), CListsPage::kUnreadableText.arg(path, c.reason));
        EXPECT_EQ(page.Edit(List::BlockedKeywords).toPlainText(), QStringLiteral("kept"));
        EXPECT_FALSE(page.ImportNote().isVisibleTo(&page));
    }
}

// A file that is not there is told with the system's reason.
TEST(ListImport, AMissingFileIsToldWhy)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("none.txt"));
    CListsPage page{AppSettings()};
    EXPECT_FALSE(importFile(page, List::BlockedSenders, path));
    EXPECT_EQ(page.Problems().text(),
              CListsPage::kUnreadableText.arg(path, QStringLiteral("No such file or directory")));
}

// A read that one can let go, standing for a file system that takes its time.
class HeldRead {
public:
    ListFileRead operator()(const QString&)
    {
        std::unique_lock lock(m_mutex);
        m_thread = std::this_thread::get_id();
        m_started = true;
        m_changed.notify_all();
        // Bounded, so that a test that fails never leaves the thread behind for long.
        m_changed.wait_for(lock, std::chrono::seconds(30), [this] { return m_released; });
        ListFileRead read;
        read.encoding = ListFileText::Encoding::Utf8;
        read.entries = {QStringLiteral("late")};
        return read;
    }
    bool Started()
    {
        std::lock_guard lock(m_mutex);
        return m_started;
    }
    std::thread::id Thread()
    {
        std::lock_guard lock(m_mutex);
        return m_thread;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_started = false;
    bool m_released = false;
    std::thread::id m_thread;
};

// The file is read off the UI thread: the import returns while the read is held, the page answers
// and says what it reads, and once the read ends its entries come in.
TEST(ListImport, TheFileIsReadOffTheUiThread)
{
    auto held = std::make_shared<HeldRead>();
    CListsPage page{AppSettings()};
    page.Reader().SetReadFunction([held](const QString& path) { return (*held)(path); });
    QSignalSpy imported(&page, &CListsPage::imported);
    page.Import(List::BlockedSenders, QStringLiteral("/somewhere/名单.txt"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return held->Started(); }, 10000));
    EXPECT_NE(held->Thread(), std::this_thread::get_id());
    EXPECT_TRUE(page.IsImporting());
    EXPECT_EQ(page.ImportNote().text(), CListsPage::kReadingText.arg(QStringLiteral("名单.txt")));
    page.Edit(List::BlockedSenders).setPlainText(QStringLiteral("typed meanwhile"));  // the page answers
    EXPECT_TRUE(imported.isEmpty());

    held->Release();
    ASSERT_TRUE(imported.wait(10000));
    EXPECT_TRUE(imported.front().front().toBool());
    EXPECT_FALSE(page.IsImporting());
    EXPECT_EQ(page.Edit(List::BlockedSenders).toPlainText(), QStringLiteral("typed meanwhile\nlate\n"));
}

// A read that takes too long is given up: the page says so and changes nothing, and what the read
// brings later is dropped.
TEST(ListImport, AReadThatTakesTooLongIsGivenUp)
{
    auto held = std::make_shared<HeldRead>();
    CListsPage page{AppSettings()};
    page.Reader().SetReadFunction([held](const QString& path) { return (*held)(path); });
    page.Reader().SetTimeout(200);
    QSignalSpy imported(&page, &CListsPage::imported);
    const QString path = QStringLiteral("/slow/名单.txt");
    page.Import(List::BlockedSenders, path);
    ASSERT_TRUE(imported.wait(10000));
    EXPECT_FALSE(imported.front().front().toBool());
    EXPECT_EQ(page.Problems().text(), CListsPage::kUnreadableText.arg(path, CListsPage::kTimedOutReason));
    EXPECT_FALSE(page.IsImporting());

    // The late read ends; once its thread is gone, whatever it posted has been dropped by the time a
    // read that follows has been told.
    held->Release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return held.use_count() == 2; }, 10000));  // the test's and the page's
    QTemporaryDir folder;
    page.Reader().SetReadFunction([](const QString& file) { return ReadListFile(file, AppSettings::kMaxListLength); });
    page.Reader().SetTimeout(CListFileReader::kTimeoutMs);
    EXPECT_TRUE(importFile(page, List::HighlightedSenders, writeFile(folder, "ann\n")));
    EXPECT_EQ(imported.size(), 2);  // the one given up, and this one
    EXPECT_TRUE(page.Edit(List::BlockedSenders).toPlainText().isEmpty());
}

// A read that ends once the page is gone touches nothing of it.
TEST(ListImport, AReadThatEndsAfterThePageIsGoneIsDropped)
{
    auto held = std::make_shared<HeldRead>();
    {
        CListsPage page{AppSettings()};
        page.Reader().SetReadFunction([held](const QString& path) { return (*held)(path); });
        page.Import(List::BlockedSenders, QStringLiteral("/slow/名单.txt"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return held->Started(); }, 10000));
    }
    held->Release();
    EXPECT_TRUE(QTest::qWaitFor([&] { return held.use_count() == 1; }, 10000)) << "the read never ended";
}

// A file name is the streamer's text, never markup.
TEST(ListImport, AFileNameIsShownAsText)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("<b>名单<i>.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("ann\n");
    file.close();
    CListsPage page{AppSettings()};
    ASSERT_TRUE(importFile(page, List::BlockedKeywords, path));
    EXPECT_EQ(page.ImportNote().textFormat(), Qt::PlainText);
    EXPECT_TRUE(page.ImportNote().text().contains(QStringLiteral("<b>名单<i>.txt")));
}

}  // namespace
}  // namespace zandrel
