// The host name the login window shows for the configured product website.
#include "api/ApiTestFixture.h"
#include "api/WebAddresses.h"

namespace {

class WebAddressesTest : public apitest::ApiTest {};

TEST_F(WebAddressesTest, HostNameOfTheConfiguredWebsite) {
    EXPECT_EQ(web::ProductHostName(), "www.plenko.org");  // no settings file: our default
    struct Case {
        const char* website;
        const char* host;
    };
    const Case cases[] = {
        {"https://Docs.Plenko.Example:8443/start?x=1#top", "docs.plenko.example"},
        {"http://demo@plenko.example/", "plenko.example"},
        {"http://[::1]:8080/", "::1"},
        {"plenko.example/start", "plenko.example/start"},  // no scheme: shown as it stands
        {"not a web address", "not a web address"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const plenko::Json links = {{"Links", {{"Website", c.website}}}};
        testsupport::WriteFile("config.json", links.dump());
        EXPECT_EQ(web::ProductHostName(), c.host) << c.website;
    }
}

}  // namespace
