// The system's connection state, read from the kernel's routing tables.
#include "platform/NetworkState.h"

#include <gtest/gtest.h>

namespace {

// Column header of the IPv4 route table; a table with only this line holds no route.
const QByteArray Ipv4Header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";
// A default route with destination and mask all zero, plus a LAN route. Ipv4DefaultDown is the
// same default row with flags 0002 instead of 0003 and is expected not to count.
const QByteArray Ipv4Default = Ipv4Header + "eth0\t00000000\t010200C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                            "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const QByteArray Ipv4LanOnly = Ipv4Header + "eth0\t000200C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n";
const QByteArray Ipv4DefaultDown = Ipv4Header + "eth0\t00000000\t010200C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n";
const QByteArray Ipv6Default = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                               "fd000000000000000000000000000001 00000400 00000002 00000000 00000003     eth0\n";
// An all-zero IPv6 destination and prefix on the loopback interface with a different metric and
// flags; it is expected not to count as a default.
const QByteArray Ipv6LoopbackReject = "00000000000000000000000000000000 00 00000000000000000000000000000000 00 "
                                      "00000000000000000000000000000000 ffffffff 00000001 00000000 00200200       lo\n";

TEST(NetworkState, DefaultRouteOfEitherFamilyMeansConnected) {
    EXPECT_TRUE(NetworkState::routeTablesHaveDefault(Ipv4Default, {}));
    EXPECT_TRUE(NetworkState::routeTablesHaveDefault(Ipv4LanOnly, Ipv6Default));
    EXPECT_FALSE(NetworkState::routeTablesHaveDefault(Ipv4LanOnly, Ipv6LoopbackReject));
    EXPECT_FALSE(NetworkState::routeTablesHaveDefault(Ipv4DefaultDown, {}));
    EXPECT_FALSE(NetworkState::routeTablesHaveDefault(Ipv4Header, {}));
    // Without readable tables the state is unknown and left to the reachability check.
    EXPECT_TRUE(NetworkState::routeTablesHaveDefault({}, {}));
}

} // namespace
