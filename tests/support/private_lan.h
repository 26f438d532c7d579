// The guard of the tests that broadcast: they run only where the private namespace's lan0 is
// the one adapter a broadcast can leave by. The suite's script makes lan0 and names it in
// VELLANTO_TEST_LAN: there a missing or shared adapter fails the test; run by hand without it,
// the test refuses to broadcast and is skipped unless lan0 is alone.
#pragma once

#include <gtest/gtest.h>

#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <cstdlib>
#include <string>
#include <vector>

// The up, broadcast-capable IPv4 adapters other than the loopback, by name.
inline std::vector<std::string> private_lan_adapters()
{
    std::vector<std::string> names;
    ifaddrs *list = nullptr;
    if (getifaddrs(&list) != 0)
        return names;
    for (ifaddrs *it = list; it; it = it->ifa_next) {
        if (!it->ifa_addr || it->ifa_addr->sa_family != AF_INET || !(it->ifa_flags & IFF_UP) ||
            !(it->ifa_flags & IFF_BROADCAST) || (it->ifa_flags & IFF_LOOPBACK))
            continue;
        names.emplace_back(it->ifa_name);
    }
    freeifaddrs(list);
    return names;
}

// A test that may broadcast: its body runs only when lan0 is the only broadcast adapter.
class private_lan_t : public testing::Test {
protected:
    void SetUp() override
    {
        const std::vector<std::string> found = private_lan_adapters();
        if (found == std::vector<std::string>{"lan0"})
            return;
        std::string seen;
        for (const std::string &name : found)
            seen += (seen.empty() ? "" : ", ") + name;
        if (seen.empty())
            seen = "none";
        const char *suite_lan = std::getenv("VELLANTO_TEST_LAN");
        if (suite_lan && *suite_lan)
            FAIL() << "the test adapter " << suite_lan << " must be the only broadcast adapter; found: " << seen;
        GTEST_SKIP() << "refusing to broadcast: lan0 is not the only broadcast adapter (found: " << seen
                     << "); run inside scripts/test.sh or netjail --lan";
    }
};
