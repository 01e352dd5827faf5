/*
 * Checks the Host and Origin headers against the two names this server answers to and its exact
 * port. Names are compared case-insensitively, folding ASCII A–Z only.
 */
#include "streampage/RequestRules.h"

#include <string>

namespace zandrel {
namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Only ASCII capitals are folded; every other byte must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i]))
            return false;
    }
    return true;
}

// "NAME:PORT" with one of our names and exactly our port, written plainly (no sign, no leading zero).
bool IsOurAuthority(std::string_view authority, std::uint16_t port)
{
    // The last colon splits name from port, so "localhost:8080" gives "localhost" and "8080".
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string_view::npos)
        return false;
    const std::string_view name = authority.substr(0, colon);
    const std::string_view portText = authority.substr(colon + 1);
    // Comparing text with to_string rejects "+8080" and "08080", as well as any other port.
    if (portText != std::to_string(port))
        return false;
    return name == "127.0.0.1" || EqualsIgnoringCase(name, "localhost");
}

}  // namespace

bool IsAllowedHost(std::string_view host, std::uint16_t port) { return IsOurAuthority(host, port); }

bool IsAllowedOrigin(std::optional<std::string_view> origin, std::uint16_t port)
{
    // A missing Origin is allowed.
    if (!origin)
        return true;
    constexpr std::string_view kScheme = "http://";
    if (origin->size() <= kScheme.size() || !EqualsIgnoringCase(origin->substr(0, kScheme.size()), kScheme))
        return false;
    return IsOurAuthority(origin->substr(kScheme.size()), port);
}

}  // namespace zandrel
