#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "streampage/RequestRules.h"

namespace zandrel {
namespace {

constexpr std::uint16_t kPort = 8123;

struct HostCase {
    const char* host;
    bool allowed;
};

class HostRuleTest : public testing::TestWithParam<HostCase> {};

TEST_P(HostRuleTest, AllowsOnlyOurOwnNameAndPort)
{
    EXPECT_EQ(IsAllowedHost(GetParam().host, kPort), GetParam().allowed) << GetParam().host;
}

// The rejected hosts show how strict the match is: a missing port, a port with a leading zero or
// plus sign, a trailing dot, another loopback address, IPv6, a second port, a leading space and an
// empty value all fail.
INSTANTIATE_TEST_SUITE_P(Hosts, HostRuleTest,
                         testing::Values(HostCase{"127.0.0.1:8123", true}, HostCase{"localhost:8123", true},
                                         HostCase{"LocalHost:8123", true}, HostCase{"127.0.0.1:8124", false},
                                         HostCase{"127.0.0.1", false}, HostCase{"localhost", false},
                                         HostCase{"127.0.0.1:08123", false}, HostCase{"127.0.0.1:+8123", false},
                                         HostCase{"evil.example:8123", false}, HostCase{"localhost.:8123", false},
                                         HostCase{"127.0.0.2:8123", false}, HostCase{"[::1]:8123", false},
                                         HostCase{"localhost.evil.example:8123", false},
                                         HostCase{"127.0.0.1:8123:8123", false}, HostCase{"", false},
                                         HostCase{" localhost:8123", false}));

struct OriginCase {
    std::optional<const char*> origin;
    bool allowed;
};

class OriginRuleTest : public testing::TestWithParam<OriginCase> {};

TEST_P(OriginRuleTest, AllowsNoOriginOrThePageItself)
{
    // A missing origin in the table becomes nullopt, which the rule allows.
    const std::optional<std::string_view> origin =
        GetParam().origin ? std::optional<std::string_view>(*GetParam().origin) : std::nullopt;
    EXPECT_EQ(IsAllowedOrigin(origin, kPort), GetParam().allowed) << GetParam().origin.value_or("(none)");
}

// Only the http scheme is accepted, and scheme and host are compared regardless of letter case.
// https, a trailing slash, the literal null origin, an empty value and file origins are all
// refused.
INSTANTIATE_TEST_SUITE_P(
    Origins, OriginRuleTest,
    testing::Values(OriginCase{std::nullopt, true}, OriginCase{"http://127.0.0.1:8123", true},
                    OriginCase{"http://localhost:8123", true}, OriginCase{"HTTP://LOCALHOST:8123", true},
                    OriginCase{"http://127.0.0.1:8124", false}, OriginCase{"https://127.0.0.1:8123", false},
                    OriginCase{"http://evil.example", false}, OriginCase{"http://evil.example:8123", false},
                    OriginCase{"null", false}, OriginCase{"", false}, OriginCase{"http://", false},
                    OriginCase{"http://127.0.0.1:8123/", false}, OriginCase{"file://", false}));

}  // namespace
}  // namespace zandrel
