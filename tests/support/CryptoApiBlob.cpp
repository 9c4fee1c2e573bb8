/*
 * Hands out one lazily generated test key per bit size, guarded by a mutex, and builds a key file
 * by putting a fixed 12-byte header before the public key blob.
 */
#include "support/CryptoApiBlob.h"

#include <map>
#include <memory>
#include <mutex>

const CryptoApiTestKey& CryptoApiTestKey::shared(int bits) {
    static std::mutex lock;
    static std::map<int, std::unique_ptr<CryptoApiTestKey>> keys;
    const std::lock_guard guard(lock);
    auto& key = keys[bits];
    if (!key)
        key = std::make_unique<CryptoApiTestKey>(bits);
    return *key;
}

QByteArray CryptoApiTestKey::publicKeyFileWithHeader() const {
    return QByteArray("\x01\x02\x03\x04HEADER\xAB\xCD", 12) + publicKeyBlob();
}
