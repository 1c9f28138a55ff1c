// Where the metrics endpoint listens, from --metrics-listen [ADDRESS:]PORT.
#ifndef ADMTOOL_OUTPUT_LISTEN_ADDRESS_H
#define ADMTOOL_OUTPUT_LISTEN_ADDRESS_H

#include <cstdint>
#include <string>
#include <string_view>

#include "result.h"

namespace admtool {

struct ListenAddress {
    std::string address = "127.0.0.1";  // an IPv4 address
    uint16_t port = 0;                  // 0: any free port

    std::string Text() const;
};

// "PORT" or ":PORT" on the loopback address, or "ADDRESS:PORT" with an
// IPv4 address ("localhost" is 127.0.0.1).
Result<ListenAddress> ParseListenAddress(std::string_view text);

} // namespace admtool

#endif
