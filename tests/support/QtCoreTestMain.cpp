// main() of the tests on Qt Core alone (the rules' and the room's): a Qt Core application, no window
// system, with window messages dispatched to its thread as the application does (the session's
// queue reaches the room by one, a compile's result the rules by one).

#include <gtest/gtest.h>

#include <memory>

#include <QCoreApplication>

#include "base/WindowMessage.h"
#include "room/QtMessageDispatcher.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    zandrel::InstallDispatcher(std::make_shared<zandrel::CQtMessageDispatcher>(&app));
    ::testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    zandrel::InstallDispatcher(nullptr);
    return result;
}
