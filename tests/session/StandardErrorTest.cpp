// What the session writes to standard error, captured while it joins the demo's scripted room: by
// default (quiet) errors and warnings only, so neither the join request (its uid and checksum) nor
// the room's lines; with --verbose (notices) both.

#include <gtest/gtest.h>

#include <string>

#include "demo/RoomContent.h"
#include "support/ParamNames.h"
#include "support/SessionFixture.h"
#include "support/StderrCapture.h"
#include "support/TestServices.h"

namespace zandrel {
namespace {

using test::RecordedEvent;

constexpr const char* kUid = "6F9619FF-8B86-D011-B42D-00C04FC964FF";

struct Verbosity {
    const char* label;
    bool quiet;
};

class StandardError : public test::SessionFixture, public ::testing::WithParamInterface<Verbosity> {
protected:
    void SetUp() override
    {
        SessionFixture::SetUp();
        m_session.SetPort(test::DemoPort("main"));
        m_session.SetUidSource([] { return std::string(kUid); });
    }
};

std::size_t countOf(const std::string& text, const std::string& what)
{
    std::size_t count = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++count;
    return count;
}

TEST_P(StandardError, HoldsTheJoinRequestAndTheLinesOnlyWhenVerbose)
{
    const bool verbose = !GetParam().quiet;
    m_session.SetQuiet(GetParam().quiet);
    m_session.SetRoom(900);
    std::string text;
    {
        test::CStderrCapture capture;
        ASSERT_TRUE(m_session.Start());
        // The join line, the script and the gift.
        const bool arrived = m_overlay.WaitForCount(RecordedEvent::Kind::Line, demo::ScriptedLines().size() + 2);
        StopOnUiThread();
        text = capture.Text();
        ASSERT_TRUE(arrived);
    }
    SCOPED_TRACE(text);
    EXPECT_EQ(countOf(text, "send : "), verbose ? 1u : 0u);
    EXPECT_EQ(countOf(text, kUid), verbose ? 1u : 0u);
    for (const demo::ChatLine& line : demo::ScriptedLines())
        EXPECT_EQ(text.find(line.name + ":" + line.text) != std::string::npos, verbose) << line.name;
}

const Verbosity kVerbosities[] = {{"quiet by default", true}, {"verbose", false}};
INSTANTIATE_TEST_SUITE_P(Table, StandardError, ::testing::ValuesIn(kVerbosities),
                         [](const auto& instance) { return test::TestName(instance.param.label); });

}  // namespace
}  // namespace zandrel
