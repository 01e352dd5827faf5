#include "app/instance/PrivateFolder.h"

#include <cerrno>
#include <cstring>

#include <QCoreApplication>
#include <QFile>

#include <sys/stat.h>
#include <unistd.h>

namespace zandrel {
namespace {

QString Tr(const char* text)
{
    // Among the command line's errors, where it is told.
    return QCoreApplication::translate("zandrel::CCommandLine", text);
}

}  // namespace

QString PrivateFolderProblem(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    // Made with its mode at once: there is no moment in which another user could open it. One that
    // exists already, whoever made it, is looked at as it is, without following a link.
    if (mkdir(path.constData(), 0700) == 0)
        chmod(path.constData(), 0700);  // whatever the umask took away
    else if (errno != EEXIST)
        return Tr("it cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {};
    if (lstat(path.constData(), &status) != 0)
        return Tr("it cannot be made (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (S_ISLNK(status.st_mode))
        return Tr("it is a symbolic link");
    if (!S_ISDIR(status.st_mode))
        return Tr("it is not a folder");
    if (status.st_uid != getuid())
        return Tr("it belongs to user %1").arg(status.st_uid);
    if ((status.st_mode & 07777) != 0700)
        return Tr("its mode is %1, not 0700").arg(status.st_mode & 07777, 4, 8, QLatin1Char('0'));
    return {};
}

}  // namespace zandrel
