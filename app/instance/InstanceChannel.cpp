#include "app/instance/InstanceChannel.h"

#include <QDeadlineTimer>
#include <QLocalSocket>
#include <QTimer>

namespace zandrel {
namespace {

// A command line is short; a peer that sends more is not this program.
constexpr qint64 kMaxLine = 256;

// After a connection that failed: no socket there, or one that nobody listens at any more (left by
// one that died). Anything else (a queue of connections that a stopped instance never takes, say)
// is an instance that runs.
bool NobodyListens(const QLocalSocket& socket)
{
    return socket.error() == QLocalSocket::ServerNotFoundError ||
           socket.error() == QLocalSocket::ConnectionRefusedError;
}

}  // namespace

SendResult SendToRunningInstance(const QString& socketPath, const InstanceCommand& command, QString& answer,
                                 int timeoutMs)
{
    // One deadline for all of it: an instance that trickles bytes must not keep this start waiting.
    const QDeadlineTimer deadline(timeoutMs);
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs))
        return NobodyListens(socket) ? SendResult::NotRunning : SendResult::NotAnswering;
    socket.write((FormatInstanceCommand(command) + QLatin1Char('\n')).toUtf8());
    if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
        return SendResult::NotAnswering;
    while (!socket.canReadLine()) {
        if (socket.bytesAvailable() > kMaxLine || deadline.hasExpired() ||
            !socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
            return SendResult::NotAnswering;
    }
    answer = QString::fromUtf8(socket.readLine(kMaxLine)).trimmed();
    return SendResult::Done;
}

CInstanceServer::CInstanceServer(Handler handler, QObject* parent) : QObject(parent), m_handler(std::move(handler))
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&m_server, &QLocalServer::newConnection, this, &CInstanceServer::OnConnection);
}

bool CInstanceServer::Listen(const QString& socketPath)
{
    // A running instance answers there; a socket that nobody answers was left by one that died.
    QLocalSocket probe;
    probe.connectToServer(socketPath);
    if (probe.waitForConnected(1000) || !NobodyListens(probe))
        return false;
    return m_server.listen(socketPath);  // over what a dead one left, which Qt replaces
}

void CInstanceServer::OnConnection()
{
    while (QLocalSocket* socket = m_server.nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // A peer gets one line's bytes and a few seconds for them: one that sends more, or keeps the
        // connection without a whole line, is dropped, so that no peer holds the server's memory
        // or its sockets.
        socket->setReadBufferSize(kMaxLine + 1);
        auto* timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, socket, &QLocalSocket::abort);
        timer->start(m_lineTimeoutMs);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, timer] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > kMaxLine)
                    socket->abort();
                return;
            }
            timer->stop();
            const QString line = QString::fromUtf8(socket->readLine(kMaxLine));
            const std::optional<InstanceCommand> command = ParseInstanceCommand(line);
            const QString answer = command ? m_handler(*command) : QStringLiteral("error: not a command");
            socket->write((answer + QLatin1Char('\n')).toUtf8());
            socket->disconnectFromServer();
        });
    }
}

}  // namespace zandrel
