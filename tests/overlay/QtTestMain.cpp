// main() of the widget tests: a QApplication on the offscreen platform (unless the environment
// names another), with window messages dispatched to its thread as the application does, and
// settings kept in a folder of the test's own, never the user's.

#include <gtest/gtest.h>

#include <memory>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "base/WindowMessage.h"
#include "room/QtMessageDispatcher.h"

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The folder for settings is named before the application reads the environment.
    QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(settings.path()));
    QApplication app(argc, argv);
    zandrel::InstallDispatcher(std::make_shared<zandrel::CQtMessageDispatcher>(&app));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zandrel::InstallDispatcher(nullptr);
    return result;
}
