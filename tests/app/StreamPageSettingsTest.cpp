// The stream page as the streamer turns it on: the address the settings page shows serves the
// page; a port that another program holds is told on the settings page and the status line, once,
// and the rest goes on; a changed stylesheet reaches the page's /custom.css.

#include <gtest/gtest.h>

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include "MainWindowFixture.h"
#include "app/StreamPageControl.h"
#include "app/settings/BroadcastPage.h"

namespace zandrel {
namespace {

// A free port, found by a listener that is closed again.
int freePort()
{
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    return probe.serverPort();
}

// The body of `path` as the page's server answers a GET for it (empty when it does not).
QByteArray get(int port, const QString& path)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(QStringLiteral("GET %1 HTTP/1.1\r\nHost: 127.0.0.1:%2\r\nConnection: close\r\n\r\n")
                     .arg(path)
                     .arg(port)
                     .toLatin1());
    QByteArray reply;
    while (socket.waitForReadyRead(5000) || socket.bytesAvailable())
        reply += socket.readAll();
    const qsizetype body = reply.indexOf("\r\n\r\n");
    return reply.startsWith("HTTP/1.1 200") && body >= 0 ? reply.mid(body + 4) : QByteArray();
}

using StreamPage = MainWindow;

TEST_F(StreamPage, TheAddressShownServesThePage)
{
    CStreamPageControl& control = m_dialog->StreamPage();
    CBroadcastPage page(m_dialog->Settings());
    QObject::connect(&control, &CStreamPageControl::stateChanged, &page,
                     [&] { page.SetServeState(control.Address(), control.Problem()); });
    EXPECT_EQ(page.Address().text(), CBroadcastPage::kOffText);
    EXPECT_FALSE(page.CopyAddress().isEnabled());

    StreamPageSettings settings;
    settings.enabled = true;
    settings.port = freePort();
    control.Apply(settings);
    const QString address = QStringLiteral("http://127.0.0.1:%1/").arg(settings.port);
    EXPECT_EQ(page.Address().text(), address);
    EXPECT_TRUE(page.CopyAddress().isEnabled());
    EXPECT_TRUE(get(settings.port, QStringLiteral("/")).contains("page.js"));

    settings.enabled = false;
    control.Apply(settings);
    EXPECT_EQ(page.Address().text(), CBroadcastPage::kOffText);
    EXPECT_TRUE(get(settings.port, QStringLiteral("/")).isEmpty());
}

TEST_F(StreamPage, APortTakenIsToldOnceAndTheRestGoesOn)
{
    QTcpServer other;  // another program on the port
    ASSERT_TRUE(other.listen(QHostAddress::LocalHost, 0));
    const int taken = other.serverPort();
    CStreamPageControl& control = m_dialog->StreamPage();
    QSignalSpy told(&control, &CStreamPageControl::stateChanged);
    StreamPageSettings settings;
    settings.enabled = true;
    settings.port = taken;
    control.Apply(settings);
    const QString text = CStreamPageControl::kPortTakenText.arg(taken);
    EXPECT_EQ(control.Problem(), text);
    EXPECT_TRUE(control.Address().isEmpty());
    EXPECT_TRUE(m_dialog->StatusLabel().text().contains(text)) << qPrintable(m_dialog->StatusLabel().text());
    const auto toldOnce = told.size();
    settings.fontSize = 30;  // another change of the page's settings: not told again
    control.Apply(settings);
    EXPECT_EQ(told.size(), toldOnce);

    // The room's lines go on meanwhile.
    TypeRoom(QStringLiteral("123"));
    ClickConnect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_dialog->SessionActive(); }, 10000));

    settings.port = freePort();  // another port: served, and the status line says nothing of it
    control.Apply(settings);
    EXPECT_TRUE(control.Problem().isEmpty());
    EXPECT_FALSE(m_dialog->StatusLabel().text().contains(text));
}

TEST_F(StreamPage, TheStreamersStylesheetIsServedWhenChosen)
{
    QTemporaryDir folder;
    const QString css = folder.filePath(QStringLiteral("mine.css"));
    QFile file(css);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(".row { letter-spacing: 3px; }\n");
    file.close();
    CStreamPageControl& control = m_dialog->StreamPage();
    StreamPageSettings settings;
    settings.enabled = true;
    settings.port = freePort();
    settings.customCss = css;
    control.Apply(settings);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return get(settings.port, QStringLiteral("/custom.css")).contains("letter-spacing"); }, 10000));
    settings.customCss = folder.filePath(QStringLiteral("gone.css"));
    control.Apply(settings);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !control.Problem().isEmpty(); }, 10000));
    EXPECT_FALSE(get(settings.port, QStringLiteral("/custom.css")).contains("letter-spacing"));
}

}  // namespace
}  // namespace zandrel
