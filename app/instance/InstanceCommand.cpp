#include "app/instance/InstanceCommand.h"

#include <QCoreApplication>
#include <QDir>

#include <unistd.h>

#include "app/RoomField.h"
#include "app/instance/PrivateFolder.h"

namespace zandrel {

QString FormatInstanceCommand(const InstanceCommand& command)
{
    switch (command.kind) {
    case InstanceCommand::Kind::Show:
        return QStringLiteral("show");
    case InstanceCommand::Kind::ToggleLock:
        return QStringLiteral("toggle-lock");
    case InstanceCommand::Kind::Connect:
        return QStringLiteral("connect %1").arg(command.room);
    case InstanceCommand::Kind::Disconnect:
        return QStringLiteral("disconnect");
    }
    return {};
}

std::optional<InstanceCommand> ParseInstanceCommand(QStringView line)
{
    line = line.trimmed();
    if (line == u"show")
        return InstanceCommand{InstanceCommand::Kind::Show, 0};
    if (line == u"toggle-lock")
        return InstanceCommand{InstanceCommand::Kind::ToggleLock, 0};
    if (line == u"disconnect")
        return InstanceCommand{InstanceCommand::Kind::Disconnect, 0};
    constexpr QStringView kConnect = u"connect ";
    if (line.startsWith(kConnect)) {
        const QString room = line.mid(kConnect.size()).toString();
        if (IsRoomNumberText(room))
            return InstanceCommand{InstanceCommand::Kind::Connect, room.toInt()};
    }
    return std::nullopt;
}

QString InstanceSocketPath(QString& error)
{
    const QString socketName = QStringLiteral("/zandrel-instance");
    // The session's runtime folder, where it is this user's alone (one that is not is passed over,
    // as the runtime folder of a user this one switched from).
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && PrivateFolderProblem(runtime).isEmpty())
        return runtime + socketName;
    // Else a folder of the program's own among everyone's temporary files: it must be this user's.
    const QString folder = QDir::tempPath() + QStringLiteral("/zandrel-%1").arg(getuid());
    if (const QString problem = PrivateFolderProblem(folder); !problem.isEmpty()) {
        error = QCoreApplication::translate("zandrel::CCommandLine",
                                            "not using %1 for the running Zandrel's socket: %2; set XDG_RUNTIME_DIR "
                                            "to a folder of your own (mode 0700)")
                    .arg(folder, problem);
        return {};
    }
    return folder + socketName;
}

}  // namespace zandrel
