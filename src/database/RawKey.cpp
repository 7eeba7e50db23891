/*
 * Derives a file's key from its salt and the password, and hands it to SQLCipher as hex text.
 * ForFile reads the salt, has the round count fixed, and fills a heap buffer whose deleter wipes
 * it; ApplyTo can then key one connection after another from that buffer. An atomic counter
 * tallies these derivations together with those reported by CountLibraryDerivation.
 */
#include "database/RawKey.h"

#include <QFile>

#include <array>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <sqlcipher/sqlite3.h>

#include "database/KdfIterations.h"

namespace {
std::atomic<int> derivations{0};
} // namespace

int RawKey::DerivationCount()
{
    return derivations.load();
}

void RawKey::CountLibraryDerivation()
{
    ++derivations;
}

void RawKey::Wiped::operator()(unsigned char *bytes) const
{
    OPENSSL_cleanse(bytes, Size);
    delete[] bytes;
}

RawKey::~RawKey() = default;

RawKey &RawKey::operator=(RawKey &&other) noexcept
{
    // The assignment runs the deleter on the bytes held before, so a replaced key is wiped too.
    _bytes = std::move(other._bytes);
    return *this;
}

RawKey RawKey::ForFile(const QString &path, const QString &password)
{
    RawKey key;
    if (password.isEmpty()) return key;
    std::array<unsigned char, SaltSize> salt{};
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) ||
            file.read(reinterpret_cast<char *>(salt.data()), SaltSize) != SaltSize)
            return key;
    }
    // The count the library derives with: set once per process before the first key.
    KdfIterations::ConfigureDefaultIfNeeded();
    const int iterations = KdfIterations::Effective();
    ++derivations;
    QByteArray secret = password.toUtf8();
    key._bytes.reset(new unsigned char[Size]);
    const int ok = PKCS5_PBKDF2_HMAC_SHA1(secret.constData(), static_cast<int>(secret.size()), salt.data(),
                                          SaltSize, iterations, Size, key._bytes.get());
    OPENSSL_cleanse(secret.data(), static_cast<size_t>(secret.size()));
    // A failed derivation leaves the key empty, so the caller sees it through IsEmpty.
    if (ok != 1) key._bytes.reset();
    return key;
}

int RawKey::ApplyTo(sqlite3 *db) const
{
    if (!_bytes) return SQLITE_MISUSE;
    // The library takes a raw key as the text x'<64 hex digits>'.
    static constexpr char digits[] = "0123456789abcdef";
    // The x, two quotes and 64 digits make 67 characters. There is no closing zero, so the length
    // is passed along.
    std::array<char, 2 * Size + 3> text{};
    text[0] = 'x';
    text[1] = '\'';
    for (int i = 0; i < Size; ++i) {
        // High half first: byte 0x3F at i = 1 puts '3' at position 4 and 'f' at position 5.
        text[static_cast<std::size_t>(2 + 2 * i)] = digits[_bytes[static_cast<std::size_t>(i)] >> 4];
        text[static_cast<std::size_t>(3 + 2 * i)] = digits[_bytes[static_cast<std::size_t>(i)] & 0xF];
    }
    text[text.size() - 1] = '\'';
    const int rc = sqlite3_key_v2(db, "main", text.data(), static_cast<int>(text.size()));
    OPENSSL_cleanse(text.data(), text.size());
    return rc;
}
