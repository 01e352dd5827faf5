// The command line: where the lookup goes, and how much is logged.

#include <gtest/gtest.h>

#include <optional>

#include <QStringList>

#include "app/AppOptions.h"

namespace zandrel {
namespace {

// One command line and what parsing it should give; host and verbose are compared only when ok is
// true, since a failed parse promises nothing about them.
struct OptionsCase {
    QStringList arguments;
    bool ok;
    QString host;
    bool verbose;
};

// Quiet unless asked: a notice per line is a developer's aid. --quiet, which scripts pass, stays.
TEST(AppOptions, LookupHostAndVerbose)
{
    // Unset before any parse so that every case, including the ones expecting the default host,
    // starts from the same environment.
    qunsetenv("ZANDREL_LOOKUP_HOST");
    // Passing both --verbose and --quiet is refused outright rather than settled by order, so that
    // case expects failure.
    const OptionsCase cases[] = {
        {{"zandrel"}, true, "127.0.0.1:8090", false},
        {{"zandrel", "--quiet"}, true, "127.0.0.1:8090", false},
        {{"zandrel", "--verbose"}, true, "127.0.0.1:8090", true},
        {{"zandrel", "--lookup-host", "chat.example:81", "--quiet"}, true, "chat.example:81", false},
        {{"zandrel", "--lookup-host", "chat.example:81", "--verbose"}, true, "chat.example:81", true},
        {{"zandrel", "--verbose", "--quiet"}, false, "", false},
        {{"zandrel", "--lookup-host", "not a host"}, false, "", false},
        {{"zandrel", "--no-such-option"}, false, "", false},
    };
    // A fresh AppOptions and error string per case keeps one parse's leftovers from passing for
    // the next one's result.
    for (const OptionsCase& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        AppOptions options;
        QString error;
        EXPECT_EQ(ParseAppOptions(c.arguments, options, error), c.ok);
        // The error text is empty exactly when parsing succeeds, so every failure has to carry a
        // reason.
        EXPECT_EQ(error.isEmpty(), c.ok);
        if (c.ok) {
            EXPECT_EQ(options.lookupHost, c.host);
            EXPECT_EQ(options.verbose, c.verbose);
        }
    }
}

// --stream-page-port: a port a user's program may take, or 0 for off; nothing else.
TEST(AppOptions, StreamPagePort)
{
    // Absent option gives nullopt. 0 turns it off, and 1024 through 65535 are taken. 80 and 65536
    // fail at either end, as do -1, a word and a missing value.
    const struct {
        QStringList arguments;
        bool ok;
        std::optional<int> port;
    } cases[] = {
        {{"zandrel"}, true, std::nullopt},
        {{"zandrel", "--stream-page-port", "17650"}, true, 17650},
        {{"zandrel", "--stream-page-port=0"}, true, 0},
        {{"zandrel", "--stream-page-port", "1024"}, true, 1024},
        {{"zandrel", "--stream-page-port", "65535"}, true, 65535},
        {{"zandrel", "--stream-page-port", "80"}, false, std::nullopt},
        {{"zandrel", "--stream-page-port", "65536"}, false, std::nullopt},
        {{"zandrel", "--stream-page-port", "-1"}, false, std::nullopt},
        {{"zandrel", "--stream-page-port", "port"}, false, std::nullopt},
        {{"zandrel", "--stream-page-port"}, false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        AppOptions options;
        QString error;
        EXPECT_EQ(ParseAppOptions(c.arguments, options, error), c.ok);
        // A refused value leaves streamPagePort unchecked; only the return value is compared then.
        if (c.ok)
            EXPECT_EQ(options.streamPagePort, c.port);
    }
}

}  // namespace
}  // namespace zandrel
