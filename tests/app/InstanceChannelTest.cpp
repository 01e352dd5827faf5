// Commands from another start of the program to the one that runs: their wording, and the local
// socket that carries them.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "app/AppOptions.h"
#include "app/instance/InstanceChannel.h"

namespace zandrel {
namespace {

using Kind = InstanceCommand::Kind;

TEST(InstanceCommand, EachCommandReadsBackAsItself)
{
    for (const InstanceCommand& command :
         {InstanceCommand{Kind::Show, 0}, InstanceCommand{Kind::ToggleLock, 0}, InstanceCommand{Kind::Connect, 123},
          InstanceCommand{Kind::Connect, 2147483647}, InstanceCommand{Kind::Disconnect, 0}}) {
        SCOPED_TRACE(FormatInstanceCommand(command).toStdString());
        EXPECT_EQ(ParseInstanceCommand(FormatInstanceCommand(command)), command);
    }
    for (const char* line : {"", "hide", "connect", "connect ", "connect -1", "connect 2147483648", "connect 12a",
                             "toggle-lock now", "SHOW"}) {
        SCOPED_TRACE(line);
        EXPECT_FALSE(ParseInstanceCommand(QString::fromLatin1(line)));
    }
}

TEST(InstanceCommand, TheCommandLineNamesOneAtMost)
{
    struct Case {
        QStringList arguments;
        bool ok;
        std::optional<InstanceCommand> command;
    };
    const Case cases[] = {
        {{"zandrel"}, true, std::nullopt},
        {{"zandrel", "--toggle-lock"}, true, InstanceCommand{Kind::ToggleLock, 0}},
        {{"zandrel", "--connect", "0123"}, true, InstanceCommand{Kind::Connect, 123}},
        {{"zandrel", "--connect=9"}, true, InstanceCommand{Kind::Connect, 9}},
        {{"zandrel", "--connect", "abc"}, false, std::nullopt},
        {{"zandrel", "--connect", "2147483648"}, false, std::nullopt},
        {{"zandrel", "--show", "--disconnect"}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        AppOptions options;
        QString error;
        EXPECT_EQ(ParseAppOptions(c.arguments, options, error), c.ok) << error.toStdString();
        if (c.ok) {
            EXPECT_EQ(options.command, c.command);
        }
        int argc = static_cast<int>(c.arguments.size());
        std::vector<QByteArray> bytes;
        std::vector<const char*> argv;
        for (const QString& argument : c.arguments)
            bytes.push_back(argument.toUtf8());
        for (const QByteArray& argument : bytes)
            argv.push_back(argument.constData());
        EXPECT_EQ(AsksForInstanceCommand(argc, argv.data()), c.arguments.size() > 1);
    }
}

class InstanceChannel : public ::testing::Test {
protected:
    QString Path() const { return m_dir.filePath(QStringLiteral("instance")); }
    // Sends from a thread of its own, as another process would, while this (UI) thread serves.
    SendResult Send(const InstanceCommand& command, QString& answer, int timeoutMs = 5000)
    {
        std::atomic<bool> done{false};
        SendResult result = SendResult::Done;
        std::thread client([&] {
            result = SendToRunningInstance(Path(), command, answer, timeoutMs);
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.load(); }, 10000));
        client.join();
        return result;
    }

    QTemporaryDir m_dir;
};

TEST_F(InstanceChannel, TheRunningInstanceCarriesOutWhatAnotherStartSends)
{
    std::vector<InstanceCommand> received;
    CInstanceServer server([&](const InstanceCommand& command) {
        received.push_back(command);
        return QStringLiteral("ok");
    });
    QString answer;
    EXPECT_EQ(Send({Kind::Show, 0}, answer), SendResult::NotRunning);  // nobody listens yet

    ASSERT_TRUE(server.Listen(Path()));
    EXPECT_EQ(Send({Kind::ToggleLock, 0}, answer), SendResult::Done);
    EXPECT_EQ(answer, QStringLiteral("ok"));
    EXPECT_EQ(Send({Kind::Connect, 42}, answer), SendResult::Done);
    EXPECT_EQ(received, (std::vector<InstanceCommand>{{Kind::ToggleLock, 0}, {Kind::Connect, 42}}));

    // A second instance of the same user finds the first one there and does not take over.
    CInstanceServer second([](const InstanceCommand&) { return QStringLiteral("ok"); });
    EXPECT_FALSE(second.Listen(Path()));
}

TEST_F(InstanceChannel, ASocketLeftByAProgramThatDiedIsTakenOver)
{
    // What a crash leaves behind: the socket's file, with nobody listening.
    QFile stale(Path());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    CInstanceServer server([](const InstanceCommand&) { return QStringLiteral("ok"); });
    ASSERT_TRUE(server.Listen(Path()));
    QString answer;
    EXPECT_EQ(Send({Kind::Disconnect, 0}, answer), SendResult::Done);
}

// A socket that is listened at and never served, as a stopped instance's is: connections wait in
// its queue, which holds one, and once it is full a connection cannot even begin.
class StoppedInstance {
public:
    explicit StoppedInstance(const QString& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path);
        std::memcpy(address.sun_path, name.constData(),
                    std::min<std::size_t>(name.size(), sizeof(address.sun_path) - 1));
        m_fd = socket(AF_UNIX, SOCK_STREAM, 0);
        m_listening = m_fd >= 0 && bind(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                      listen(m_fd, 0) == 0;
    }
    ~StoppedInstance()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    StoppedInstance(const StoppedInstance&) = delete;
    StoppedInstance& operator=(const StoppedInstance&) = delete;
    bool Listening() const { return m_listening; }

private:
    int m_fd = -1;
    bool m_listening = false;
};

// An instance that takes the connection but never answers is there all the same: it is not taken
// for none (a start would run a second instance beside it), and no new instance takes its socket.
// The sender gives up within its time, also once the queue is full and no connection begins.
TEST_F(InstanceChannel, AStoppedInstanceIsRunningButNotAnswering)
{
    const StoppedInstance stopped(Path());
    ASSERT_TRUE(stopped.Listening());
    QString answer;
    for (const char* what :
         {"the first start, which waits in the queue", "the next, which finds it full", "one more"}) {
        SCOPED_TRACE(what);
        // On this thread, as a start sends: nothing here serves.
        EXPECT_EQ(SendToRunningInstance(Path(), {Kind::Show, 0}, answer, 500), SendResult::NotAnswering);
    }
    CInstanceServer second([](const InstanceCommand&) { return QStringLiteral("ok"); });
    EXPECT_FALSE(second.Listen(Path()));
}

// An instance that answers a byte at a time, never a whole line, keeps the sender no longer than
// its time; one that floods it without a newline is not read on past a line's bytes.
TEST_F(InstanceChannel, AnAnswerWithoutANewlineIsNotWaitedForLong)
{
    struct Case {
        const char* what;
        QByteArray chunk;
        int everyMs;
        int timeoutMs;  // the sender's; long where the bytes alone must end it
    };
    const Case cases[] = {
        {"a byte at a time", QByteArray("o"), 200, 1000},
        {"a flood", QByteArray(4096, 'o'), 50, 60000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QLocalServer trickler;
        QLocalServer::removeServer(Path());
        ASSERT_TRUE(trickler.listen(Path()));
        QObject::connect(&trickler, &QLocalServer::newConnection, &trickler, [&] { trickler.nextPendingConnection(); });
        QTimer trickle;
        QObject::connect(&trickle, &QTimer::timeout, &trickler, [&] {
            for (QLocalSocket* peer : trickler.findChildren<QLocalSocket*>())
                peer->write(c.chunk);
        });
        trickle.start(c.everyMs);
        QString answer;
        EXPECT_EQ(Send({Kind::Show, 0}, answer, c.timeoutMs), SendResult::NotAnswering);
    }
}

// The running instance drops a peer that sends no whole line: one whose line outgrows a command's
// bound, at once, and one that keeps the connection without ending its line, after the line's time.
// Neither reaches the handler.
TEST_F(InstanceChannel, APeerWithoutAWholeLineIsDropped)
{
    struct Case {
        const char* what;
        QByteArray bytes;
        int lineTimeoutMs;  // long where the bytes alone must end it
    };
    const Case cases[] = {
        {"300 bytes without a newline", QByteArray(300, 'a'), 600000},
        {"a line that is never ended", QByteArray("show"), 200},
    };
    int handled = 0;
    CInstanceServer server([&](const InstanceCommand&) {
        ++handled;
        return QStringLiteral("ok");
    });
    ASSERT_TRUE(server.Listen(Path()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        server.SetLineTimeout(c.lineTimeoutMs);
        QLocalSocket peer;
        peer.connectToServer(Path());
        ASSERT_TRUE(peer.waitForConnected(5000));
        peer.write(c.bytes);
        EXPECT_TRUE(QTest::qWaitFor([&] { return peer.state() == QLocalSocket::UnconnectedState; }, 10000));
    }
    EXPECT_EQ(handled, 0);
    // A peer with its line is served still.
    QString answer;
    EXPECT_EQ(Send({Kind::Show, 0}, answer), SendResult::Done);
    EXPECT_EQ(handled, 1);
}

// The environment of one test: each variable set (or, empty, unset) and given back afterwards.
class ScopedEnvironment {
public:
    void Set(const char* name, const QByteArray& value)
    {
        m_saved.push_back({name, qEnvironmentVariableIsSet(name), qgetenv(name)});
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    ~ScopedEnvironment()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->wasSet)
                qputenv(it->name, it->value);
            else
                qunsetenv(it->name);
        }
    }

private:
    struct Saved {
        const char* name;
        bool wasSet;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

// A folder with exactly `mode`, whatever the umask.
bool MakeFolder(const QString& path, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    return mkdir(name.constData(), 0) == 0 && chmod(name.constData(), mode) == 0;
}

int ModeOf(const QString& path)
{
    struct stat status {};
    return lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777) : -1;
}

// Where the session has no runtime folder, the socket goes to a folder of the program's own in the
// temporary folder, which everyone may write to: only one that is this user's own, mode 0700 and no
// link, is used (one that does not exist is made so); any other is refused with the reason, and left
// as it was.
TEST(InstanceSocketPath, TheTemporaryFolderIsUsedOnlyWhereItIsTheUsersOwn)
{
    QTemporaryDir temporary;
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", {});
    environment.Set("TMPDIR", QFile::encodeName(temporary.path()));
    const QString folder = QDir::tempPath() + QStringLiteral("/zandrel-%1").arg(getuid());
    const QString elsewhere = temporary.filePath(QStringLiteral("elsewhere"));
    ASSERT_TRUE(MakeFolder(elsewhere, 0700));
    struct Case {
        const char* what;
        std::function<bool()> make;
        const char* problem;  // nullptr: used
    };
    const Case cases[] = {
        {"none yet", [] { return true; }, nullptr},
        {"its own", [&] { return MakeFolder(folder, 0700); }, nullptr},
        {"open to others", [&] { return MakeFolder(folder, 0755); }, "its mode is 0755, not 0700"},
        {"open to the group", [&] { return MakeFolder(folder, 0770); }, "its mode is 0770, not 0700"},
        {"a link to a folder of its own", [&] { return QFile::link(elsewhere, folder); }, "it is a symbolic link"},
        {"a file", [&] { return QFile(folder).open(QIODevice::WriteOnly); }, "it is not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(folder);
        QDir(folder).removeRecursively();
        ASSERT_TRUE(c.make());
        const int mode = ModeOf(folder);
        QString error;
        const QString path = InstanceSocketPath(error);
        if (!c.problem) {
            EXPECT_EQ(path.toStdString(), (folder + QStringLiteral("/zandrel-instance")).toStdString());
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
            EXPECT_EQ(ModeOf(folder), 0700);
        } else {
            EXPECT_TRUE(path.isEmpty()) << path.toStdString();
            EXPECT_TRUE(error.contains(folder) && error.contains(QLatin1String(c.problem))) << error.toStdString();
            EXPECT_EQ(ModeOf(folder), mode);
        }
    }
}

// Another user who made the folder first, with mode 0700 as this user's would have, could take this
// user's commands or answer as the running instance: refused. Making it needs root.
TEST(InstanceSocketPath, AnotherUsersFolderIsRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not root: another user's folder cannot be made";
    QTemporaryDir temporary;
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", {});
    environment.Set("TMPDIR", QFile::encodeName(temporary.path()));
    const QString folder = QDir::tempPath() + QStringLiteral("/zandrel-%1").arg(getuid());
    constexpr uid_t kOther = 4242;
    ASSERT_TRUE(MakeFolder(folder, 0700));
    ASSERT_EQ(chown(QFile::encodeName(folder).constData(), kOther, kOther), 0);
    QString error;
    EXPECT_TRUE(InstanceSocketPath(error).isEmpty());
    EXPECT_TRUE(error.contains(QStringLiteral("it belongs to user %1").arg(kOther))) << error.toStdString();
}

// The session's runtime folder is used where it is the user's own; one that is not (a folder of
// the user this one switched from, say) is passed over for the program's own.
TEST(InstanceSocketPath, TheSessionsRuntimeFolderWhereItIsTheUsersOwn)
{
    QTemporaryDir temporary;
    const QString runtime = temporary.filePath(QStringLiteral("runtime"));
    ScopedEnvironment environment;
    environment.Set("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    environment.Set("TMPDIR", QFile::encodeName(temporary.path()));
    const QString fallback = QDir::tempPath() + QStringLiteral("/zandrel-%1/zandrel-instance").arg(getuid());
    struct Case {
        const char* what;
        int mode;  // 0: none there
        QString path;
    };
    const Case cases[] = {
        {"none there yet: made", 0, runtime + QStringLiteral("/zandrel-instance")},
        {"its own", 0700, runtime + QStringLiteral("/zandrel-instance")},
        {"open to others", 0755, fallback},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(runtime).removeRecursively();
        if (c.mode) {
            ASSERT_TRUE(MakeFolder(runtime, c.mode));
        }
        QString error;
        EXPECT_EQ(InstanceSocketPath(error).toStdString(), c.path.toStdString()) << error.toStdString();
    }
}

}  // namespace
}  // namespace zandrel
