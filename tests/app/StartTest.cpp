// Starts that the streamer did not make at the window (auto-connect, `zandrel --connect N`), long
// outages, and failures where no notification service answers, through the main window against the
// demo service: the shared one, and one in a process of the test's own that is down at a start or
// goes away for a while.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMessageBox>
#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include "app/MainWindowFixture.h"
#include "app/MessageBox.h"
#include "app/StatusText.h"
#include "app/TrayIcon.h"
#include "app/ZandrelDlg.h"
#include "overlay/BubbleDlg.h"
#include "overlay/FailureNote.h"
#include "support/DemoProcess.h"
#include "support/PrivateBus.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;

class Start : public MainWindow {
protected:
    // The main window as the program makes it at start: not shown yet.
    void NewWindow()
    {
        m_dialog.reset();
        m_dialog = std::make_unique<CZandrelDlg>();
        m_dialog->Session().SetLogLevel(0);
        Hook();
    }
    static void Remember(const char* key, const QVariant& value)
    {
        QSettings store(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Zandrel"),
                        QStringLiteral("Zandrel"));
        store.setValue(QLatin1String(key), value);
    }
    QString Status() { return m_dialog->StatusLabel().text(); }
    bool StatusIs(const QString& text, int ms = 20000)
    {
        return QTest::qWaitFor([&] { return Status() == text; }, ms);
    }
    const CBubbleDlg& Overlay() { return m_dialog->Overlay(); }
    // The overlay's foot shows and says what the status line says.
    bool FootFollowsTheStatus()
    {
        return Overlay().isVisible() && Overlay().StatusStrip().isVisibleTo(&Overlay()) &&
               Overlay().StatusStrip().text() == Status();
    }
    QColor FootColour() { return Overlay().StatusStrip().palette().color(QPalette::WindowText); }
    // A demo service that is down: it listened on the port it gives, and nothing does now.
    int StoppedService()
    {
        const int port = m_demo.Start();
        m_demo.Stop();
        CurrentLookupSettings().host = "127.0.0.1:" + std::to_string(port);
        return port;
    }
    void ConnectCommand(int room) { m_dialog->OnInstanceCommand({InstanceCommand::Kind::Connect, room}); }

    test::CDemoProcess m_demo;
};

// How the main window first shows: with the keyboard in the room field at a plain start, and in the
// tray (minimised where there is none, as on this test's platform) at a start that joins a room by
// itself or that the streamer asked to start there. Auto-connect with no room ever joined is a plain
// start: nothing to join, and no box that says so.
TEST_F(Start, TheMainWindowStaysInTheTrayUnlessTheStartIsPlain)
{
    struct Case {
        const char* what;
        bool command;  // `--connect N`
        bool autoConnect;
        const char* lastRoom;
        bool startInTray;
        bool joins;
        bool shown;
    };
    const Case cases[] = {
        {"a plain start", false, false, "123", false, false, true},
        {"--connect N", true, false, "123", false, true, false},
        {"auto-connect", false, true, "123", false, true, false},
        {"auto-connect with no room ever joined", false, true, "", false, false, true},
        {"the tray option", false, false, "123", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_dialog.reset();
        ClearSettings();
        if (*c.lastRoom)
            Remember("session/lastRoom", QLatin1String(c.lastRoom));
        Remember("session/autoConnect", int(c.autoConnect));
        Remember("session/startInTray", int(c.startInTray));
        NewWindow();
        // As the program starts: shown, then the room joined by a command or by auto-connect.
        EXPECT_EQ(m_dialog->WillAutoConnect(), c.joins && !c.command);
        m_dialog->ShowAtStart(c.command || m_dialog->WillAutoConnect());
        if (!c.command) {
            EXPECT_EQ(m_dialog->AutoConnect(), c.joins);
        }
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().toStdString();
        if (c.shown) {
            EXPECT_TRUE(m_dialog->isVisible());
            EXPECT_FALSE(m_dialog->isMinimized());
            EXPECT_EQ(m_dialog->focusWidget(), &Room());
            EXPECT_FALSE(m_dialog->testAttribute(Qt::WA_ShowWithoutActivating));
        } else if (m_dialog->Tray().IsShown()) {
            EXPECT_FALSE(m_dialog->isVisible());
        } else {
            EXPECT_TRUE(m_dialog->isMinimized());
            EXPECT_TRUE(m_dialog->testAttribute(Qt::WA_ShowWithoutActivating));
        }
    }
    // Shown from the tray (or by `zandrel --show`), it takes the keyboard as any window does.
    m_dialog->ShowMainWindow();
    EXPECT_TRUE(m_dialog->isVisible());
    EXPECT_FALSE(m_dialog->isMinimized());
    EXPECT_FALSE(m_dialog->testAttribute(Qt::WA_ShowWithoutActivating));
}

// A main window in the tray closes as a shown one does (the tray's 退出, SIGTERM): the session stops
// and the program ends.
TEST_F(Start, AMainWindowInTheTrayClosesToo)
{
    TypeRoom("123");
    ClickConnect();
    ASSERT_TRUE(m_dialog->Session().IsRunning());
    m_dialog->hide();  // the tray's left click
    bool finished = false;
    QObject::connect(m_dialog.get(), &QDialog::finished, [&] { finished = true; });
    m_dialog->close();
    EXPECT_TRUE(finished) << "the program would go on without its window";
    EXPECT_FALSE(m_dialog->Session().IsRunning());
}

// A failure box of a main window in the tray, or minimised, is a window of its own: window
// managers hide a minimised window's dialogs (KWin, those of its whole program) with it.
TEST_F(Start, AFailureBoxOfAWindowInTheTrayStandsOnItsOwn)
{
    for (const bool minimised : {false, true}) {
        SCOPED_TRACE(minimised ? "minimised" : "in the tray");
        m_dialog->hide();
        if (minimised)
            m_dialog->showMinimized();
        Qt::WindowType type = Qt::Widget;
        bool transient = true;
        QTimer::singleShot(200, [&] {
            for (QWidget* window : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(window); box && box->isVisible()) {
                    type = box->windowHandle()->type();
                    transient = box->windowHandle()->transientParent() != nullptr;
                    box->accept();
                }
        });
        ShowMessageBox(*m_dialog, CZandrelDlg::kCaption, QStringLiteral("连接请求被拒绝！"));
        EXPECT_EQ(type, Qt::Window);
        EXPECT_FALSE(transient);
    }
}

// At a plain start the room field has the keyboard: a number typed at once and Enter join it; a
// remembered room is replaced by what is typed.
TEST_F(Start, ARoomTypedAtOnceAndEnterJoinIt)
{
    for (const bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "a room remembered" : "the first run");
        m_dialog.reset();
        ClearSettings();
        if (remembered)
            Remember("session/lastRoom", QStringLiteral("9999"));
        NewWindow();
        m_dialog->ShowAtStart(false);
        m_dialog->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_dialog.get()));
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused, &Room());
        EXPECT_TRUE(Room().text().isEmpty() || remembered);
        EXPECT_EQ(Room().placeholderText(), CZandrelDlg::kPlaceholder);
        QTest::keyClicks(focused, QStringLiteral("123"));
        QTest::keyClick(focused, Qt::Key_Return);
        EXPECT_TRUE(m_boxes.empty()) << m_boxes.front().toStdString();
        EXPECT_TRUE(StatusIs(QStringLiteral("已连接直播室 123"))) << Status().toStdString();
    }
}

// A start that joins by itself against a service that is down tries again, as an outage does: the
// status line and the overlay's foot say what failed and when the next try is, one notification
// says it too, and once the service is back the room is joined and that is told once.
TEST_F(Start, AStartAgainstAServiceThatIsDownJoinsOnceItIsBack)
{
    const int port = StoppedService();
    ConnectCommand(123);
    const QRegularExpression retry(QStringLiteral("^无法获取直播室服务地址！(\\d+ 秒后|正在)第 (\\d+) 次重试…?$"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return retry.match(Status()).hasMatch(); }, 20000)) << Status().toStdString();
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(ControlsDisabled());
    EXPECT_TRUE(m_dialog->SessionActive());
    EXPECT_TRUE(QTest::qWaitFor([&] { return FootFollowsTheStatus(); }, 5000));
    EXPECT_TRUE(Overlay().StatusStripWarns());
    EXPECT_EQ(FootColour(), CBubbleDlg::kWarningColour);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notices.empty(); }, 5000));
    const QRegularExpression news(QStringLiteral("^直播室 123：无法获取直播室服务地址！\\d+ 秒后自动重试$"));
    EXPECT_TRUE(news.match(m_notices.front()).hasMatch()) << m_notices.front().toStdString();

    // Tried again and again, counted in both places, told once.
    ASSERT_TRUE(QTest::qWaitFor([&] { return retry.match(Status()).captured(2).toInt() >= 3; }, 20000))
        << Status().toStdString();
    EXPECT_EQ(m_notices.size(), 1u);
    EXPECT_TRUE(m_boxes.empty());

    m_demo.Start(port);
    ASSERT_TRUE(StatusIs(QStringLiteral("已连接直播室 123"), 60000)) << Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_notices.size() == 2; }, 5000));
    EXPECT_EQ(m_notices.back(), QStringLiteral("已连接直播室 123"));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_TRUE(Overlay().isVisible());
    EXPECT_FALSE(Overlay().StatusStrip().isVisibleTo(&Overlay()));
}

// 断开 ends a start's retries: no lookup later, nothing told.
TEST_F(Start, DisconnectEndsAStartsRetries)
{
    StoppedService();
    ConnectCommand(123);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().contains(QStringLiteral("重试")); }, 20000));
    QTest::mouseClick(&m_dialog->DisconnectButton(), Qt::LeftButton);
    EXPECT_FALSE(m_dialog->SessionActive());
    EXPECT_FALSE(Overlay().isVisible());
    EXPECT_TRUE(ControlsEnabled());
    EXPECT_EQ(Status(), QStringLiteral("未连接"));
    const std::size_t told = m_notices.size();
    QTest::qWait(1500);  // past the next try's time
    EXPECT_EQ(Status(), QStringLiteral("未连接"));
    EXPECT_EQ(m_notices.size(), told);
    EXPECT_TRUE(m_boxes.empty());
}

// A refusal still ends a start that retries, with the box and the notification, which name the
// room; a press of 连接 is told as the design has it.
TEST_F(Start, ARefusalEndsAStartAndNamesTheRoom)
{
    ConnectCommand(902);  // the demo refuses this room
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.empty(); }, 20000));
    const QString named = QStringLiteral("直播室 902：连接请求被拒绝！");
    EXPECT_EQ(m_boxes, std::vector<QString>{named});
    EXPECT_EQ(m_notices, std::vector<QString>{named});
    EXPECT_EQ(Status(), named);
    EXPECT_FALSE(m_dialog->SessionActive());
    EXPECT_TRUE(ControlsEnabled());
}

// An outage past the news time is told once, and the foot turns the warning colour until the room
// is joined again; the return is told once too.
TEST_F(Start, ALongOutageIsToldOnceAndSoIsItsEnd)
{
    const int port = m_demo.Start();
    CurrentLookupSettings().host = "127.0.0.1:" + std::to_string(port);
    m_dialog->SessionControl().Series().SetNewsAfter(1500ms);
    TypeRoom("123");
    ClickConnect();  // a press of 连接: an outage is told all the same
    ASSERT_TRUE(StatusIs(QStringLiteral("已连接直播室 123")));

    m_demo.Stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Status().startsWith(QStringLiteral("正在重连")); }, 20000));
    EXPECT_TRUE(FootFollowsTheStatus());
    EXPECT_FALSE(Overlay().StatusStripWarns()) << "a short outage is news already";
    EXPECT_EQ(FootColour(), CBubbleDlg::kTitleColour);
    EXPECT_TRUE(m_notices.empty());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_notices.empty(); }, 20000));
    const QRegularExpression news(QStringLiteral("^直播室 123 的连接已中断 \\d+ 秒，正在自动重连$"));
    EXPECT_TRUE(news.match(m_notices.front()).hasMatch()) << m_notices.front().toStdString();
    EXPECT_TRUE(Overlay().StatusStripWarns());
    EXPECT_EQ(FootColour(), CBubbleDlg::kWarningColour);
    EXPECT_TRUE(FootFollowsTheStatus());
    // Told once, however many tries follow.
    const QRegularExpression attempt(QStringLiteral("第 (\\d+) 次"));
    const int told = attempt.match(Status()).captured(1).toInt();
    ASSERT_TRUE(QTest::qWaitFor([&] { return attempt.match(Status()).captured(1).toInt() > told; }, 20000));
    EXPECT_EQ(m_notices.size(), 1u);

    m_demo.Start(port);
    ASSERT_TRUE(StatusIs(QStringLiteral("已连接直播室 123"), 60000)) << Status().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_notices.size() == 2; }, 5000));
    EXPECT_EQ(m_notices.back(), QStringLiteral("已重新连接直播室 123"));
    EXPECT_FALSE(Overlay().StatusStrip().isVisibleTo(&Overlay()));
    EXPECT_FALSE(Overlay().StatusStripWarns());
    EXPECT_TRUE(m_boxes.empty());
}

// Where no notification service answers, the failure is told where the streamer looks over a game:
// a note in the overlay's place while the overlay is hidden, the overlay's foot while it shows. The
// box comes all the same.
TEST_F(Start, WithoutANotificationServiceTheNoteOrTheOverlayTellsAFailure)
{
    m_dialog->SessionControl().SetNotifyHook({});
    m_dialog->SessionControl().Notification().SetBus(
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/zandrel-bus"), QStringLiteral("none")));

    TypeRoom("902");  // refused: the overlay is hidden
    ClickConnect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_boxes.empty(); }, 20000));
    const CFailureNote& note = m_dialog->SessionControl().Note();
    ASSERT_TRUE(QTest::qWaitFor([&] { return note.isVisible(); }, 5000)) << "no note";
    EXPECT_EQ(note.Text(), QStringLiteral("连接请求被拒绝！"));
    EXPECT_EQ(m_boxes, std::vector<QString>{note.Text()});
    EXPECT_FALSE(Overlay().isVisible());
    EXPECT_EQ(note.frameGeometry().topLeft(), Overlay().frameGeometry().topLeft());
    EXPECT_EQ(note.width(), Overlay().width());

    // The streamer shows the overlay (as the tray's "显示悬浮窗" does), and the next lookup fails:
    // its foot says so, and the note of the earlier failure is gone.
    m_dialog->Overlay().show();
    UseLookup("lookup.nocolon");
    TypeRoom("123");
    ClickConnect();
    const QString failure = QStringLiteral("无法获取直播室服务地址！");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Overlay().StatusStrip().isVisibleTo(&Overlay()); }, 5000))
        << "overlay " << Overlay().isVisible() << " boxes " << m_boxes.size();
    EXPECT_EQ(Overlay().StatusStrip().text(), failure);
    EXPECT_EQ(FootColour(), CBubbleDlg::kWarningColour);
    EXPECT_FALSE(note.isVisible());
    EXPECT_EQ(m_boxes.back(), failure);
}

// A notification service of the test's own: answers each notification with `error` (a D-Bus error
// name), or with an id where it is empty, and records the texts it was given.
class FakeNotifications : public QDBusVirtualObject {
public:
    explicit FakeNotifications(QDBusConnection bus) : m_bus(std::move(bus)) {}

    QString error;
    std::vector<QString> texts;

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override
    {
        if (message.member() != QLatin1String("Notify"))
            return false;
        texts.push_back(message.arguments().value(4).toString());
        m_bus.send(error.isEmpty()
                       ? message.createReply(QVariant::fromValue(uint(texts.size())))
                       : message.createErrorReply(error, QStringLiteral("the test's service shows nothing")));
        return true;
    }

private:
    QDBusConnection m_bus;
};

// A notification service that is there but answers with an error shows the streamer nothing: the
// tray's balloon says it instead, news (a start's retries) and failures (a refusal) alike. One that
// takes the notification leaves the tray alone.
TEST_F(Start, WhereTheNotificationServiceAnswersWithAnErrorTheTraysBalloonTellsIt)
{
    test::PrivateBus bus;
    ASSERT_FALSE(bus.Address().isEmpty()) << "no dbus-daemon";
    QDBusConnection serviceBus = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("notifications"));
    QDBusConnection clientBus = QDBusConnection::connectToBus(bus.Address(), QStringLiteral("zandrel"));
    ASSERT_TRUE(serviceBus.isConnected() && clientBus.isConnected());
    FakeNotifications service(serviceBus);
    service.error = QStringLiteral("org.freedesktop.DBus.Error.Failed");
    ASSERT_TRUE(serviceBus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    ASSERT_TRUE(serviceBus.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
    m_dialog->SessionControl().SetNotifyHook({});
    m_dialog->SessionControl().Notification().SetBus(clientBus);
    std::vector<QString> balloons;
    m_dialog->Tray().SetMessageHook([&](const QString& title, const QString& text) {
        EXPECT_EQ(title, CZandrelDlg::kCaption);
        balloons.push_back(text);
    });
    QSignalSpy failed(&m_dialog->SessionControl().Notification(), &CDesktopNotification::failed);
    QSignalSpy delivered(&m_dialog->SessionControl().Notification(), &CDesktopNotification::delivered);

    StoppedService();
    ConnectCommand(123);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !balloons.empty(); }, 20000)) << "no balloon for the news";
    const QRegularExpression news(QStringLiteral("^直播室 123：无法获取直播室服务地址！\\d+ 秒后自动重试$"));
    EXPECT_TRUE(news.match(balloons.front()).hasMatch()) << balloons.front().toStdString();
    EXPECT_EQ(service.texts, balloons) << "the service was not asked first";
    EXPECT_EQ(failed.count(), 1);
    QTest::mouseClick(&m_dialog->DisconnectButton(), Qt::LeftButton);

    UseLookup("main");
    ConnectCommand(902);  // the demo refuses this room
    ASSERT_TRUE(QTest::qWaitFor([&] { return balloons.size() == 2; }, 20000)) << "no balloon for the refusal";
    EXPECT_EQ(balloons.back(), QStringLiteral("直播室 902：连接请求被拒绝！"));
    EXPECT_EQ(service.texts, balloons);

    service.error.clear();
    ConnectCommand(902);
    ASSERT_TRUE(QTest::qWaitFor([&] { return delivered.count() == 1; }, 20000)) << "the service took nothing";
    QCoreApplication::processEvents();
    EXPECT_EQ(service.texts.size(), 3u);
    EXPECT_EQ(balloons.size(), 2u) << "a balloon beside the notification";

    serviceBus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
    QDBusConnection::disconnectFromBus(QStringLiteral("zandrel"));
}

}  // namespace
}  // namespace zandrel
