// A session asked to retry its first connection (a start that nobody watches: auto-connect, a
// command from a terminal) against the demo service in a process of the test's own, which is down
// at the start and comes back, and against the shared demo service for what still ends a session.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "session/ProtocolTexts.h"
#include "session/SessionStatus.h"
#include "support/DemoProcess.h"
#include "support/SessionFixture.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using namespace std::chrono_literals;
using test::RecordedEvent;
using Kind = RecordedEvent::Kind;

class FirstConnection : public test::SessionFixture {
protected:
    // The highest reconnect attempt that the main window has heard of.
    static int HighestAttempt(const std::vector<RecordedEvent>& events)
    {
        int highest = 0;
        for (const RecordedEvent& e : events)
            if (e.kind == Kind::Status && e.wParam == static_cast<WPARAM>(SessionStatus::Reconnecting))
                highest = std::max(highest, ReconnectAttempt(e.lParam));
        return highest;
    }
};

// The service is down at the start: the connection is tried again, with the back-off, without a
// failure report or a hidden overlay, until the service is back and the room is joined.
TEST_F(FirstConnection, AskedToRetryItJoinsOnceTheServiceIsBack)
{
    test::CDemoProcess demo;
    const int port = test::ClosedPort();
    m_session.SetPort(port);
    m_session.SetRoom(123);
    m_session.SetRetryFirstConnection(true);
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_main.WaitFor([](const auto& events) { return HighestAttempt(events) >= 2; }, 30s))
        << "the first connection was not tried again";
    EXPECT_EQ(m_main.Count(Kind::Fail), 0u);
    EXPECT_FALSE(m_session.Failed());
    EXPECT_TRUE(m_session.IsRunning());

    demo.Start(port);
    ASSERT_TRUE(WaitForLine(texts::kJoinSuccess, 60s)) << "the room was not joined once the service was back";
    ASSERT_TRUE(m_main.WaitFor(
        [](const auto& events) {
            return std::any_of(events.begin(), events.end(), [](const RecordedEvent& e) {
                return e.kind == Kind::Status && e.wParam == static_cast<WPARAM>(SessionStatus::Connected);
            });
        },
        10s));
    StopOnUiThread();
    EXPECT_EQ(m_main.Count(Kind::Fail), 0u);
    EXPECT_EQ(m_overlay.Count(Kind::Hide), 0u);
}

// What still ends a session, asked to retry its first connection or not: a refused room; and
// without the asking, a first connection that cannot be made.
struct EndCase {
    const char* what;
    bool retry;
    bool closedPort;  // otherwise the shared demo service
    int room;
    const char16_t* reason;
};

class WhatEndsIt : public FirstConnection, public ::testing::WithParamInterface<EndCase> {};

TEST_P(WhatEndsIt, FailsOnceWithItsReason)
{
    const EndCase& c = GetParam();
    m_session.SetPort(c.closedPort ? test::ClosedPort() : test::DemoPort("main"));
    m_session.SetRoom(c.room);
    m_session.SetRetryFirstConnection(c.retry);
    ASSERT_TRUE(m_session.Start());
    ASSERT_TRUE(m_main.WaitForCount(Kind::Fail, 1, 30s));
    EXPECT_EQ(m_sink.FailureReason(), c.reason);
    EXPECT_TRUE(m_session.Failed());
    EXPECT_EQ(HighestAttempt(m_main.Events()), 0) << "it was tried again";
}

INSTANTIATE_TEST_SUITE_P(Cases, WhatEndsIt,
                         ::testing::Values(EndCase{"refused_with_retry", true, false, 902, texts::kJoinRefused},
                                           EndCase{"refused_without_retry", false, false, 902, texts::kJoinRefused},
                                           EndCase{"unreachable_without_retry", false, true, 123,
                                                   texts::kConnectFailed}),
                         [](const auto& instance) { return std::string(instance.param.what); });

}  // namespace
}  // namespace zandrel
