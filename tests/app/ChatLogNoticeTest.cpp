// What the streamer hears of the chat log's troubles, against a lively room of the demo service:
// on the status line and on standard error, told once when writing fails, gone when it works
// again, and told once when the log's folder is deleted under it and made again.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/ZandrelDlg.h"
#include "app/settings/SettingsDlg.h"
#include "lookup/ChatServerLookup.h"
#include "support/StderrCapture.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

namespace fs = std::filesystem;

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

class ChatLogNotices : public ::testing::Test {
protected:
    void SetUp() override
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zandrel"),
                        QStringLiteral("Zandrel"));
        store.clear();
        store.sync();
        m_savedLookup = CurrentLookupSettings();
        CurrentLookupSettings().host = "127.0.0.1:" + std::to_string(test::DemoPort("main"));
        CurrentLookupSettings().timeoutSeconds = 5;
        // The data folder is a file at first: nobody can make the log's folder, root included.
        m_home = fs::path(m_data.path().toStdString()) / "home";
        std::ofstream(m_home) << "in the way";
        m_savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QByteArray::fromStdString(m_home.string()));
    }
    void TearDown() override
    {
        m_dialog.reset();
        CurrentLookupSettings() = m_savedLookup;
        qputenv("XDG_DATA_HOME", m_savedDataHome);
    }
    void Join(const QString& room)
    {
        m_dialog->RoomEdit().setText(room);
        m_dialog->OnConnect();
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return Status().startsWith(QStringLiteral("已连接直播室 ") + room); }, 20000));
    }
    QString Status() const { return m_dialog->StatusLabel().text(); }
    bool StatusHas(const QString& text) const { return Status().contains(text); }

    QTemporaryDir m_data;
    fs::path m_home;
    QByteArray m_savedDataHome;
    LookupSettings m_savedLookup;
    std::unique_ptr<CZandrelDlg> m_dialog;
};

TEST_F(ChatLogNotices, AreToldOnceAndGoWhenTheLogWorksAgain)
{
    const QString cannot = QStringLiteral("聊天记录无法写入：");
    const QString remade = QStringLiteral("聊天记录文件已被删除，已重新创建：");
    test::CStderrCapture capture;
    m_dialog = std::make_unique<CZandrelDlg>();
    m_dialog->Session().SetLogLevel(0);
    m_dialog->SetMessageBoxHook([](const QString&) {});
    m_dialog->show();
    QTimer::singleShot(0, [&] {
        CSettingsDlg* box = m_dialog->OpenSettings();
        ASSERT_NE(box, nullptr);
        box->Log().Enabled().setChecked(true);
        box->accept();
    });
    m_dialog->OnSettings();
    ASSERT_TRUE(m_dialog->Settings().chatLog);
    Join(QStringLiteral("1234"));  // lively: lines keep coming
    const fs::path logs = CZandrelDlg::ChatLogFolder().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusHas(cannot); }, 5000)) << Status().toStdString();
    EXPECT_TRUE(Status().startsWith(QStringLiteral("已连接直播室 1234"))) << Status().toStdString();

    // A folder there again: the next batch is written and the status line says nothing of the log.
    fs::remove(m_home);
    fs::create_directories(m_home);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !StatusHas(cannot); }, 5000)) << Status().toStdString();
    const QStringList files =
        QDir(QString::fromStdString(logs.string())).entryList({QStringLiteral("room-1234-*.txt")});
    ASSERT_EQ(files.size(), 1);
    const fs::path file = logs / files[0].toStdString();

    // The folder deleted while the log writes to it: made again, and told.
    fs::remove_all(logs);
    ASSERT_TRUE(QTest::qWaitFor([&] { return StatusHas(remade + QString::fromStdString(file.string())); }, 5000))
        << Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(file) && fs::file_size(file) > 0; }, 5000));
    // Another room: the news was the old room's.
    Join(QStringLiteral("1235"));
    EXPECT_FALSE(StatusHas(remade)) << Status().toStdString();
    m_dialog.reset();

    const std::string& text = capture.Text();
    SCOPED_TRACE(text);
    EXPECT_EQ(countOf(text, "zandrel: the chat log cannot be written: " + (logs / "").string()), 1u);
    EXPECT_EQ(countOf(text, "zandrel: the chat log is written again\n"), 1u);
    EXPECT_EQ(countOf(text, "zandrel: the chat log's file was deleted; made again: " + file.string() + "\n"), 1u);
}

}  // namespace
}  // namespace zandrel
