/*
 * Decides whether a default route exists by reading the kernel's IPv4 and IPv6 route tables as
 * text. Each line is split into blank-separated fields and loopback routes are skipped. A route
 * counts when its destination is all zeros and its hexadecimal flags have the up bit.
 */
#include "platform/NetworkState.h"

#include <QFile>
#include <QList>

namespace {

constexpr unsigned RouteUp = 0x1;

QByteArray readAll(const char* path) {
    QFile f(QString::fromLatin1(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QList<QByteArray> fields(const QByteArray& line) {
    return line.simplified().split(' ');
}

// "Iface Destination Gateway Flags ..." with hexadecimal destination and flags.
bool ipv4HasDefault(const QByteArray& table) {
    const QList<QByteArray> lines = table.split('\n');
    // Starts at 1 to pass over the header line of the IPv4 table.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> f = fields(lines[i]);
        if (f.size() < 4 || f[0] == "lo")
            continue;
        bool ok = false;
        const unsigned flags = f[3].toUInt(&ok, 16);
        if (f[1] == "00000000" && ok && (flags & RouteUp))
            return true;
    }
    return false;
}

// "destination prefix-length source source-length next-hop metric refcount use flags iface".
bool ipv6HasDefault(const QByteArray& table) {
    for (const QByteArray& line : table.split('\n')) {
        const QList<QByteArray> f = fields(line);
        if (f.size() < 10 || f[9] == "lo")
            continue;
        bool ok = false;
        const unsigned flags = f[8].toUInt(&ok, 16);
        // The IPv6 table has no header line; a default route is 32 zero hex digits with prefix
        // length 00.
        if (f[0] == QByteArray(32, '0') && f[1] == "00" && ok && (flags & RouteUp))
            return true;
    }
    return false;
}

} // namespace

bool NetworkState::routeTablesHaveDefault(const QByteArray& ipv4Table, const QByteArray& ipv6Table) {
    // Both empty means neither file could be read, so a connection is assumed rather than denied.
    if (ipv4Table.isEmpty() && ipv6Table.isEmpty())
        return true;
    return ipv4HasDefault(ipv4Table) || ipv6HasDefault(ipv6Table);
}

bool NetworkState::hasDefaultRoute() {
    return routeTablesHaveDefault(readAll("/proc/net/route"), readAll("/proc/net/ipv6_route"));
}
