/*
 * Splits the text at its last colon, checks both parts and returns the address or a usage error.
 */
#include "output/listen_address.h"

#include <arpa/inet.h>

#include <charconv>

#include <fmt/format.h>

namespace admtool {

std::string ListenAddress::Text() const { return fmt::format("{}:{}", address, port); }

Result<ListenAddress> ParseListenAddress(std::string_view text)
{
    const size_t colon = text.rfind(':');
    const std::string_view host = colon == std::string_view::npos ? std::string_view() : text.substr(0, colon);
    const std::string_view port = colon == std::string_view::npos ? text : text.substr(colon + 1);
    ListenAddress listen;
    unsigned number = 0;
    const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first non-digit, so the end is checked as well: "80x" yields 80 but
    // is refused. 65536 fits `number` and is refused by the range test, before the cast could wrap
    // it to 0.
    if (port.empty() || failed != std::errc() || end != port.data() + port.size() || number > 65535) {
        return UsageError(fmt::format("'{}': expected [ADDRESS:]PORT with PORT 0 to 65535 (0: any free port)", text));
    }
    listen.port = static_cast<uint16_t>(number);
    // ":9100" and "localhost:9100" both keep the default address; inet_pton takes only dotted
    // numbers and would reject the name.
    if (!host.empty() && host != "localhost") {
        listen.address = std::string(host);
        in_addr parsed {};
        if (inet_pton(AF_INET, listen.address.c_str(), &parsed) != 1) {
            return UsageError(fmt::format("'{}': ADDRESS is an IPv4 address such as 127.0.0.1, or 0.0.0.0 for all",
                                          listen.address));
        }
    }
    return listen;
}

} // namespace admtool
