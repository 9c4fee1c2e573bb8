/*
 * Turns a libcurl result code and the errno libcurl saw into a TTransferFailure, whose kind
 * decides how callers treat the failure and whose code is what they report. Connect, send and
 * receive failures get the Winsock number matching the errno; other listed cases get a fixed code,
 * and any unlisted code counts as Internal.
 */
#include "foundation/UInternetErrors.h"

#include "platform/WinErrors.h"

#include <cerrno>
#include <curl/curl.h>

namespace {

// An errno not listed, 0 included, gives fallback: a failed connect with ETIMEDOUT reports 10060,
// with 0 reports 10061.
int socketErrorFromErrno(long err, int fallback) {
    switch (err) {
    case ECONNREFUSED:
        return InternetError::WSAConnectionRefused;
    case ECONNRESET:
    case EPIPE:
        return InternetError::WSAConnectionReset;
    case ECONNABORTED:
        return InternetError::WSAConnectionAborted;
    case ENETUNREACH:
    case ENETDOWN:
        return InternetError::WSANetworkUnreachable;
    case EHOSTUNREACH:
    case EHOSTDOWN:
        return InternetError::WSAHostUnreachable;
    case ENOTCONN:
        return InternetError::WSANotConnected;
    case ETIMEDOUT:
        return InternetError::WSATimedOut;
    default:
        return fallback;
    }
}

} // namespace

TTransferFailure classifyCurlFailure(int curlCode, long osErrno) {
    using K = TTransferFailureKind;
    switch (static_cast<CURLcode>(curlCode)) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return {K::Socket, InternetError::WSAHostNotFound};
    case CURLE_COULDNT_CONNECT:
        return {K::Socket, socketErrorFromErrno(osErrno, InternetError::WSAConnectionRefused)};
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return {K::Socket, socketErrorFromErrno(osErrno, InternetError::WSAConnectionReset)};
    // An empty answer used to count as a graceful close and so as success; it is a broken exchange.
    case CURLE_GOT_NOTHING:
        return {K::Socket, InternetError::WSAConnectionReset};
    case CURLE_OPERATION_TIMEDOUT:
        return {K::Timeout, WinError::Timeout};
    // The body ended before the length the server announced.
    case CURLE_PARTIAL_FILE:
        return {K::Protocol, InternetError::HandleEOF};
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return {K::Secure, InternetError::SecureFailure};
    // The address or the answer's encoding cannot be handled at all, so the request counts as
    // refused rather than failed on the wire.
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_BAD_CONTENT_ENCODING:
        return {K::Refused, WinError::InvalidData};
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_PROXY:
    case CURLE_TOO_MANY_REDIRECTS:
    case CURLE_HTTP_RETURNED_ERROR:
    case CURLE_RANGE_ERROR:
    case CURLE_FILESIZE_EXCEEDED:
        return {K::Protocol, WinError::InvalidData};
    case CURLE_READ_ERROR:
        return {K::Protocol, WinError::ReadFault};
    case CURLE_WRITE_ERROR:
        return {K::Protocol, WinError::WriteFault};
    // A progress or body callback that stops the transfer reports Cancelled.
    case CURLE_ABORTED_BY_CALLBACK:
        return {K::Protocol, WinError::Cancelled};
    // Every unlisted code, out-of-memory and failed setup among them, becomes Internal, which
    // callers raise as EInternetError.
    default:
        return {K::Internal, WinError::InvalidParameter};
    }
}
