// Where the metrics endpoint listens: the loopback unless another address is given.
#include "output/listen_address.h"

#include <gtest/gtest.h>

namespace admtool {
namespace {

// Accepted addresses are compared in full through Text(), which always shows address and port.
// Refused ones are matched by a piece of the message.
TEST(ParseListenAddress, ListensOnTheLoopbackUnlessAnotherAddressIsGiven)
{
    struct Case {
        const char *text;
        const char *listen;  // nullptr: refused
        const char *message = "";
    };
    // A port alone, an empty address and localhost all come out as 127.0.0.1. Ports 0 and 65535
    // are the ends of the range. 65536 is refused for its range, but -1 and 91x for their form, as
    // they are not plain digits.
    const Case cases[] = {
        {"9100", "127.0.0.1:9100"},
        {":9100", "127.0.0.1:9100"},
        {"0", "127.0.0.1:0"},
        {"localhost:65535", "127.0.0.1:65535"},
        {"0.0.0.0:9100", "0.0.0.0:9100"},
        {"192.0.2.7:80", "192.0.2.7:80"},
        {"65536", nullptr, "PORT 0 to 65535"},
        {"127.0.0.1:", nullptr, "expected [ADDRESS:]PORT"},
        {"127.0.0.1:-1", nullptr, "expected [ADDRESS:]PORT"},
        {"127.0.0.1:91x", nullptr, "expected [ADDRESS:]PORT"},
        {"example.org:9100", nullptr, "ADDRESS is an IPv4 address"},
        {"[::1]:9100", nullptr, "ADDRESS is an IPv4 address"},
        {"300.1.1.1:9100", nullptr, "ADDRESS is an IPv4 address"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const auto listen = ParseListenAddress(c.text);
        // The row's listen decides which outcome is due. The ASSERT in each branch comes first
        // because the value exists only on success and the error only on refusal.
        if (c.listen != nullptr) {
            ASSERT_TRUE(listen.ok()) << listen.error().message;
            EXPECT_EQ(listen->Text(), c.listen);
        } else {
            ASSERT_FALSE(listen.ok());
            EXPECT_NE(listen.error().message.find(c.message), std::string::npos) << listen.error().message;
        }
    }
}

} // namespace
} // namespace admtool
