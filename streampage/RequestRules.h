#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace zandrel {

// Who may use the stream page's server. It listens on 127.0.0.1 alone, but a web page the browser
// opened elsewhere can still reach it: through a name that its owner points at 127.0.0.1 (DNS
// rebinding; the request then names that host), or by opening the feed from its own origin.

// The Host header must name this server exactly: "127.0.0.1:PORT" or "localhost:PORT" (the name in
// any case), with the port it listens on.
bool IsAllowedHost(std::string_view host, std::uint16_t port);
// A feed upgrade comes from no page at all (no Origin: OBS, a tool) or from the stream page itself:
// "http://127.0.0.1:PORT" or "http://localhost:PORT".
bool IsAllowedOrigin(std::optional<std::string_view> origin, std::uint16_t port);

}  // namespace zandrel
