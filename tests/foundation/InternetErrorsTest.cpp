// The one table that turns libcurl's failures into the program's result codes.
#include "foundation/UInternetErrors.h"
#include "platform/WinErrors.h"

#include <cerrno>
#include <curl/curl.h>
#include <gtest/gtest.h>

namespace {

// Each row pairs a libcurl code and the errno seen with it with the kind and result code that
// classifyCurlFailure must give. The same CURLcode can map to different results by errno, as the
// three CURLE_COULDNT_CONNECT rows show, so both inputs matter.
TEST(InternetErrors, CurlFailuresMapOntoWindowsCodes) {
    using K = TTransferFailureKind;
    struct Row {
        CURLcode Code;
        long Errno;
        K Kind;
        int Result;
    };
    // Rows with errno 0 check that the code alone decides the result: for example, both resolve
    // failures give WSAHostNotFound, whether the host or the proxy failed to resolve.
    const Row table[] = {
        {CURLE_OPERATION_TIMEDOUT, 0, K::Timeout, WinError::Timeout},
        {CURLE_COULDNT_CONNECT, ECONNREFUSED, K::Socket, InternetError::WSAConnectionRefused},
        {CURLE_COULDNT_CONNECT, ENETUNREACH, K::Socket, InternetError::WSANetworkUnreachable},
        {CURLE_COULDNT_CONNECT, EHOSTUNREACH, K::Socket, InternetError::WSAHostUnreachable},
        {CURLE_COULDNT_RESOLVE_HOST, 0, K::Socket, InternetError::WSAHostNotFound},
        {CURLE_COULDNT_RESOLVE_PROXY, 0, K::Socket, InternetError::WSAHostNotFound},
        {CURLE_RECV_ERROR, ECONNRESET, K::Socket, InternetError::WSAConnectionReset},
        {CURLE_SEND_ERROR, EPIPE, K::Socket, InternetError::WSAConnectionReset},
        {CURLE_GOT_NOTHING, 0, K::Socket, InternetError::WSAConnectionReset},
        {CURLE_PARTIAL_FILE, 0, K::Protocol, InternetError::HandleEOF},
        {CURLE_PEER_FAILED_VERIFICATION, 0, K::Secure, InternetError::SecureFailure},
        {CURLE_SSL_CONNECT_ERROR, 0, K::Secure, InternetError::SecureFailure},
        {CURLE_UNSUPPORTED_PROTOCOL, 0, K::Refused, WinError::InvalidData},
        {CURLE_URL_MALFORMAT, 0, K::Refused, WinError::InvalidData},
        {CURLE_OUT_OF_MEMORY, 0, K::Internal, WinError::InvalidParameter},
        {CURLE_FAILED_INIT, 0, K::Internal, WinError::InvalidParameter},
    };
    for (const Row& r : table) {
        const TTransferFailure f = classifyCurlFailure(r.Code, r.Errno);
        // curl_easy_strerror labels a failing row with libcurl's own text for the code, since the
        // loop otherwise gives no hint which row broke.
        EXPECT_EQ(f.Kind, r.Kind) << curl_easy_strerror(r.Code);
        EXPECT_EQ(f.ErrorCode, r.Result) << curl_easy_strerror(r.Code);
    }
}

} // namespace
