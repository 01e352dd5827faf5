// Prints what a settings file costs the program at start and at each save (the room joined, the
// settings box's OK, the exit): a usual file, the longest one the program writes (four lists at
// their longest), and 50 MB of junk keys, which QSettings alone takes seconds to read and as long
// again to write back.
//   bench_settings [folder]   (a temporary folder by default)

#include <chrono>
#include <cstdio>
#include <functional>

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include "app/settings/AppSettings.h"

namespace {

using namespace zandrel;
using Clock = std::chrono::steady_clock;

double msOf(const std::function<void()>& work)
{
    const Clock::time_point start = Clock::now();
    work();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void writeJunk(const QString& path, qint64 bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    QByteArray block;
    for (qint64 i = 0; file.size() + block.size() < bytes; ++i) {
        block += "junk" + QByteArray::number(i) + "=x\n";
        if (block.size() > (1 << 20)) {
            file.write(block);
            block.clear();
        }
    }
    file.write(block);
}

void report(const char* what, const QString& path, const std::function<void()>& make)
{
    make();
    // QSettings keeps the files it read, and reads one again only once its time or size changed:
    // the load reads the file as a start does.
    QFile file(path);
    if (file.open(QIODevice::ReadWrite))
        file.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime);
    file.close();
    const qint64 before = QFileInfo(path).size();
    QString notice;
    AppSettings settings;
    const double load = msOf([&] { settings = LoadSettingsFile(path, &notice); });
    const double save = msOf([&] { SaveSettingsFile(path, settings); });
    const double again = msOf([&] { SaveSettingsFile(path, settings); });
    std::printf("%-28s %10lld bytes: load %8.1f ms, save %8.1f ms, next save %8.1f ms (%lld bytes)%s\n", what, before,
                load, save, again, QFileInfo(path).size(), notice.isEmpty() ? "" : ", told");
}

}  // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it comes, through a pipe too
    QCoreApplication app(argc, argv);
    QTemporaryDir temporary;
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : temporary.path();
    const QString path = folder + QStringLiteral("/Zandrel.conf");

    report("usual", path, [&] {
        QFile::remove(path);
        AppSettings usual;
        usual.rules.blockedKeywords = QStringLiteral("广告\n加微信\n");
        SaveSettingsFile(path, usual);
    });
    report("four lists at their longest", path, [&] {
        QString list;
        while (list.size() < AppSettings::kMaxListLength)
            list += QStringLiteral("主播广告\n");
        list.truncate(AppSettings::kMaxListLength);
        AppSettings longest;
        longest.rules.blockedSenders = longest.rules.blockedKeywords = longest.rules.highlightedSenders =
            longest.rules.highlightedKeywords = list;
        SaveSettingsFile(path, longest);
    });
    report("1,000 junk keys", path, [&] { writeJunk(path, 13000); });
    report("50 MB of junk keys", path, [&] { writeJunk(path, 50 << 20); });
    // What QSettings alone makes of that file, as the program read and wrote it before.
    writeJunk(path, 50 << 20);
    const double read = msOf([&] {
        QSettings store(path, QSettings::IniFormat);
        const double write = msOf([&] {
            store.setValue(QStringLiteral("overlay/fontPointSize"), 10);
            store.sync();
        });
        std::printf("%-28s QSettings alone: write back %8.1f ms\n", "50 MB of junk keys", write);
    });
    std::printf("%-28s QSettings alone: read and write back %8.1f ms\n", "50 MB of junk keys", read);
    return 0;
}
