#pragma once

#include <QString>

#include <memory>

struct sqlite3;

// The cipher key of one encrypted data file: what the library derives from the password and the
// file's salt (PBKDF2-HMAC-SHA1 over the file's first 16 bytes, with the process's iteration
// count, 32 bytes), derived once so that every further connection to the file opens with it and
// pays no derivation of its own.
//
// The bytes live on the heap, once, and are wiped when the key goes. They reach the library only
// through sqlite3_key_v2 (in the library's raw-key form, whose text is wiped right after), never
// in SQL text, a trace or an error message. A key can be read by several threads at once.
class RawKey
{
public:
    static constexpr int Size = 32;
    static constexpr int SaltSize = 16;

    RawKey() = default;
    ~RawKey();
    RawKey(const RawKey &) = delete;
    RawKey &operator=(const RawKey &) = delete;
    RawKey(RawKey &&) noexcept = default;
    RawKey &operator=(RawKey &&other) noexcept;

    // The key of the file at `path` for `password`; empty when the file has no salt yet (shorter
    // than a salt) or cannot be read, or the password is empty.
    static RawKey ForFile(const QString &path, const QString &password);
    bool IsEmpty() const { return !_bytes; }

    // Sets the key on the handle's main database; the library's result code.
    int ApplyTo(sqlite3 *db) const;

    // Key derivations of this process so far, by ForFile and by the library from a password (for
    // tests and diagnostics).
    static int DerivationCount();
    static void CountLibraryDerivation();

private:
    struct Wiped
    {
        void operator()(unsigned char *bytes) const;
    };
    std::unique_ptr<unsigned char[], Wiped> _bytes;
};
