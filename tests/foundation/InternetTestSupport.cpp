/*
 * Implements the shared test helpers: finding a loopback port with no listener, building a byte
 * pattern, deriving internet services from the settings singleton, and writing settings back into
 * it.
 */
#include "InternetTestSupport.h"

#include "foundation/UParameter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Binding to port 0 lets the system pick a free loopback port, getsockname reads that port back,
// and closing the socket leaves nothing listening there.
int refusedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

QByteArray patternBytes(int size) {
    QByteArray out(size, '\0');
    for (int i = 0; i < size; ++i)
        out[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return out;
}

TInternetServices SettingsInternet(const TRequestLimits& Limits) {
    TInternetServices internet = InternetServicesFrom(TFCParameter::Instance());
    internet.Limits = Limits;
    return internet;
}

void ScopedInternetSettings::apply(const TInternetSettings& s) {
    TFCParameter::Instance().SetInternetSettings(s);
}
