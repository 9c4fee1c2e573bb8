#pragma once
#include <QString>
#include <stdexcept>

// Result codes of HTTP transfers beyond the shared Windows codes: the socket errors keep the
// numbers Winsock gives them, so "the socket error code" reads the same on every platform.
namespace InternetError {
constexpr int HandleEOF = 38;               // the body ended before its announced length
constexpr int FileCorrupt = 1392;           // the download target could not be prepared
constexpr int SecureFailure = 12175;        // TLS handshake or certificate check failed
constexpr int WSAConnectionAborted = 10053; // the connection was dropped locally
constexpr int WSAConnectionReset = 10054;   // the peer reset the connection or answered nothing
constexpr int WSANotConnected = 10057;
constexpr int WSATimedOut = 10060;
constexpr int WSAConnectionRefused = 10061;
constexpr int WSAHostUnreachable = 10065;
constexpr int WSANetworkUnreachable = 10051;
constexpr int WSAHostNotFound = 11001;
} // namespace InternetError

// How a failed transfer counts for the caller: socket failures raise the connection-failed
// notice, time-outs become 1460, internal failures of the HTTP library reach the caller as
// EInternetError; everything else is a plain failure with its code.
enum class TTransferFailureKind { Socket, Timeout, Secure, Protocol, Refused, Internal };

struct TTransferFailure {
    TTransferFailureKind Kind;
    int ErrorCode;
};

// Maps a libcurl result (as an int so callers need not include curl.h) and the socket errno that
// libcurl saw onto the program's failure kind and result code. Success is not a failure; callers
// handle CURLE_OK themselves.
[[nodiscard]] TTransferFailure classifyCurlFailure(int curlCode, long osErrno);

// Raised for failures of the HTTP library itself (it could not start a transfer, ran out of memory
// or was misused); network and server failures never raise it. The text names no credentials.
class EInternetError : public std::runtime_error {
public:
    explicit EInternetError(const QString& message) : std::runtime_error(message.toStdString()) {}
};
