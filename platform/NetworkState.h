#pragma once
#include <QByteArray>

// Whether the system has a network connection at all, in the sense of "a route out of this
// machine exists": a default route for IPv4 or IPv6. Reachability of a particular host is the
// HTTP client's business.
namespace NetworkState {
[[nodiscard]] bool hasDefaultRoute();
// The same decision over the texts of /proc/net/route and /proc/net/ipv6_route; a table that
// could not be read (empty text) does not count against the connection when the other is empty too.
[[nodiscard]] bool routeTablesHaveDefault(const QByteArray& ipv4Table, const QByteArray& ipv6Table);
} // namespace NetworkState
