#pragma once
// The cipher layer beneath the encrypted settings store: module start-up and
// attachment, key derivation, encipherment and decipherment, with the status
// codes of the Mac's security services (0 for success). Over OpenSSL
// libcrypto: AES-128 in CBC mode with PKCS #7 padding, keys derived with
// PBKDF2-HMAC-SHA1 (1000 iterations).
//
// Every ciphertext begins with its own random initialisation vector (16
// bytes), so the same plain text never enciphers to the same bytes and a
// ciphertext's length stays a multiple of 16. Output buffers come from
// appMalloc and are freed with appFree. Safe to call from any thread.

#include <cstddef>
#include <cstdint>

using CSSM_RETURN = std::uint32_t;

inline constexpr CSSM_RETURN CSSM_OK = 0;
// The status for a key algorithm this layer does not build a context for.
inline constexpr CSSM_RETURN CSSMERR_CSP_INVALID_ALGORITHM = 0x80010801;
// This layer's other failures (same range).
inline constexpr CSSM_RETURN CSSMERR_CSP_INVALID_CSP_HANDLE = 0x80010802;
inline constexpr CSSM_RETURN CSSMERR_CSP_INVALID_POINTER = 0x80010803;
inline constexpr CSSM_RETURN CSSMERR_CSP_INVALID_KEY = 0x80010804;
inline constexpr CSSM_RETURN CSSMERR_CSP_INVALID_DATA = 0x80010805;
inline constexpr CSSM_RETURN CSSMERR_CSP_MEMORY_ERROR = 0x80010806;
inline constexpr CSSM_RETURN CSSMERR_CSP_INTERNAL_ERROR = 0x80010807;

// Key algorithms (genCryptHandle chooses mode and padding from them).
enum : unsigned {
    CSSM_ALGID_NONE = 0,
    CSSM_ALGID_DES,
    CSSM_ALGID_3DES_3KEY_EDE,
    CSSM_ALGID_RC2,
    CSSM_ALGID_RC4,
    CSSM_ALGID_RC5,
    CSSM_ALGID_RSA,
    CSSM_ALGID_ASC,
    CSSM_ALGID_AES,
};

inline constexpr std::size_t kCDSAIVSize = 16;
inline constexpr unsigned kCDSADeriveIterations = 1000;

// A length and a buffer.
struct cssm_data {
    std::size_t Length { 0 };
    std::uint8_t* Data { nullptr };
};

// A derived key: 84 bytes with the key bits inside, so that locking the
// record in memory keeps the key out of swap and clearing it wipes the key.
struct cssm_key {
    std::uint32_t algorithm { CSSM_ALGID_NONE };
    std::uint32_t keySizeInBits { 0 };
    std::uint32_t usage { 0 };
    std::uint32_t attributes { 0 };
    char label[8] {};
    std::uint32_t keyLength { 0 }; // bytes used of keyData
    std::uint8_t keyData[32] {};
    std::uint8_t reserved[24] {};
};
static_assert(sizeof(cssm_key) == 84);

CSSM_RETURN cssmStartup();
// A handle for the calls below (never 0).
CSSM_RETURN cdsaCspAttach(long* cspHandle);
CSSM_RETURN cdsaCspDetach(long cspHandle);
// Clears the key record, then derives `keySizeInBits` bits for `algorithm`
// from the pass phrase and the salt (PBKDF2-HMAC-SHA1, 1000 iterations),
// labelled with the store's fixed label.
CSSM_RETURN cdsaDeriveKey(long cspHandle, const void* passPhrase, unsigned long length, const cssm_data* salt,
                          unsigned algorithm, unsigned keySizeInBits, cssm_key* key);
CSSM_RETURN cdsaFreeKey(long cspHandle, cssm_key* key);
// `cipher` receives a new buffer: a fresh random IV, then the ciphertext.
CSSM_RETURN cdsaEncrypt(long cspHandle, const cssm_key* key, const cssm_data* plain, cssm_data* cipher);
// Takes the IV from the first 16 bytes of `cipher`. The plain text's buffer
// is locked in memory (a failed lock is reported as error 9, not a failure);
// the caller unlocks and frees it (cdsaFreeLockedData).
CSSM_RETURN cdsaDecrypt(long cspHandle, const cssm_key* key, const cssm_data* cipher, cssm_data* plain);
// Wipes, unlocks and frees a buffer that cdsaDecrypt filled.
void cdsaFreeLockedData(cssm_data* data);

// An encipher/decipher context for the key with the IV (16 bytes), as an
// opaque handle freed with cdsaDeleteContext. Only AES keys get one (CBC,
// PKCS #7); every other algorithm answers CSSMERR_CSP_INVALID_ALGORITHM.
CSSM_RETURN genCryptHandle(long cspHandle, const cssm_key* key, const cssm_data* iv, unsigned long long* context);
void cdsaDeleteContext(unsigned long long context);

void* appMalloc(std::size_t size);
void appFree(void* block);
void* appRealloc(void* block, std::size_t size);
void* appCalloc(std::size_t count, std::size_t size);

// "STATE: +error\nERROR: code <code>. Reinstall the software." to the log;
// neither stops the program.
void showErr(int code);
void fatal(int code);
