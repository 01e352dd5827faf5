#pragma once

#include <functional>

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "app/instance/InstanceCommand.h"

namespace zandrel {

// The way from another start of the program to the one that runs: a local socket that only this
// user can reach.

// Another start: sends `command` and waits for the answer, blocking, at most `timeoutMs` in all.
// Needs no event loop and no display. NotAnswering: an instance is there but did not answer in time
// (it is stopped or hangs); NotRunning: none is there at all.
enum class SendResult { Done, NotRunning, NotAnswering };
SendResult SendToRunningInstance(const QString& socketPath, const InstanceCommand& command, QString& answer,
                                 int timeoutMs = 3000);

// The running instance: takes one command a connection and answers it. UI thread.
class CInstanceServer : public QObject {
    Q_OBJECT
public:
    // Carries out a command; gives the answer line ("ok", or "error: why").
    using Handler = std::function<QString(const InstanceCommand&)>;

    static constexpr int kLineTimeoutMs = 5000;

    explicit CInstanceServer(Handler handler, QObject* parent = nullptr);
    // How long a peer has for its line before it is dropped.
    void SetLineTimeout(int ms) { m_lineTimeoutMs = ms; }

    // Listens at `socketPath`. A socket left by a program that has died is taken over; false when a
    // running instance answers there, or the socket cannot be made.
    bool Listen(const QString& socketPath);

private:
    void OnConnection();

    Handler m_handler;
    int m_lineTimeoutMs = kLineTimeoutMs;
    QLocalServer m_server;
};

}  // namespace zandrel
