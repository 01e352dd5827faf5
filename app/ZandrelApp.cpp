#include "app/ZandrelApp.h"

#include <cstdio>
#include <memory>

#include <QIcon>

#include "app/AppOptions.h"
#include "app/EndOnExit.h"
#include "app/QuitOnSignal.h"
#include "app/ZandrelDlg.h"
#include "app/instance/InstanceChannel.h"
#include "base/WindowMessage.h"
#include "lookup/ChatServerLookup.h"
#include "lookup/HttpRequest.h"
#include "room/QtMessageDispatcher.h"

namespace zandrel {

CZandrelApp::CZandrelApp(int& argc, char** argv) : m_app(argc, argv)
{
    // The application's name stays the executable's file name, which the lookup sends as its
    // user agent too.
    QApplication::setApplicationVersion(QStringLiteral(ZANDREL_VERSION));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/zandrel/zandrel.png")));
    m_translations = std::make_unique<CTranslations>();
    // The program ends when its main window closes, not when the last window does: the main window
    // may be hidden (the tray shows it again) while a box of it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    InitHttpRequests();
    InstallDispatcher(std::make_shared<CQtMessageDispatcher>(&m_app));
}

CZandrelApp::~CZandrelApp()
{
    InstallDispatcher(nullptr);
    CleanupHttpRequests();
}

int CZandrelApp::Run()
{
    AppOptions options;
    QString error;
    if (!ParseAppOptions(QApplication::arguments(), options, error)) {
        PrintCommandLineError(error);
        return 2;
    }
    CurrentLookupSettings().host = options.lookupHost.toStdString();

    // One instance per user: a second start shows the first one's window and ends.
    QString socketPath;
    if (const int exitCode = FindRunningInstance(options, socketPath); exitCode != kStartTheProgram)
        return exitCode;

    // The main window runs modeless: a modal run would block input to every other window of the
    // program, the overlay and its lock handle included. Closing it ends the event loop, and it is
    // destroyed before the application object, so its session stops first.
    auto dialog = std::make_unique<CZandrelDlg>();
    if (options.streamPagePort)
        dialog->StreamPage().SetPortOverride(options.streamPagePort);
    // A desktop session keeps standard error in its log or journal: a flood must not fill it.
    dialog->Session().SetQuiet(!options.verbose);
    QObject::connect(dialog.get(), &QDialog::finished, &m_app, &QApplication::quit);
    // A start that joins a room by itself leaves the keyboard with the game.
    const bool joins =
        options.command ? options.command->kind == InstanceCommand::Kind::Connect : dialog->WillAutoConnect();
    dialog->ShowAtStart(joins);
    // Commands from other starts (a desktop's shortcut for --toggle-lock, say), on this thread.
    auto server = std::make_unique<CInstanceServer>(
        [window = dialog.get()](const InstanceCommand& command) { return window->OnInstanceCommand(command); });
    if (!server->Listen(socketPath))
        std::fprintf(stderr, "zandrel: cannot take commands at %s; another Zandrel may be starting\n",
                     qPrintable(socketPath));
    if (options.command)
        dialog->OnInstanceCommand(*options.command);  // what a command that found no instance asked for
    else
        dialog->AutoConnect();
    // A session's end (SIGTERM) ends the program as a close of its window would, whatever is open.
    const CQuitOnSignal quitOnSignal([window = dialog.get()] { window->EndOnSignal(); });
    // A window system that goes away ends the program by exit() from inside exec(): stop and write
    // first, as a close would.
    auto endOnExit = std::make_unique<CEndOnExit>([window = dialog.get()] { window->EndOnExit(); });
    QApplication::exec();
    endOnExit.reset();
    server.reset();  // no command may reach the window once it is going
    dialog.reset();
    return 0;
}

}  // namespace zandrel
