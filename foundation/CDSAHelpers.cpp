/*
 * Derives AES keys from pass phrases and turns buffers into IV-prefixed CBC ciphertext and back. A
 * caller attaches to get a handle, derives a key, then encrypts or decrypts; both directions build
 * a context in genCryptHandle, run it once in RunCipher and delete it before they return. No state
 * is kept per handle: the calls differ only in the key and buffers they are given. A result buffer
 * passes to the caller only when the status is CSSM_OK; on failure the output record is left as it
 * was.
 */
#include "foundation/CDSAHelpers.h"

#include "system/Log.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>

namespace {

// The label the derived keys carry (seven letters and a zero byte); it does
// not change the key bits.
constexpr char kKeyLabel[8] = { 'k', 'w', 'e', 'l', 't', 'a', 's', '\0' };

// Recorded in the key's usage and attributes fields. The cipher calls here go by algorithm and
// keyLength alone.
constexpr unsigned kKeyUsageAny = 0x80000000u;
constexpr unsigned kKeyAttrReturnData = 0x10u;
constexpr unsigned kKeyAttrExtractable = 0x20u;

std::atomic<bool> cssmInitd { false };
// Starts at 1 so that 0 is not handed out. The atomic add gives concurrent attaches different
// numbers: 1, then 2, then 3.
std::atomic<long> gNextHandle { 1 };

// Handles have no record behind them, so the test is one of sign: 0 and negative numbers fail.
bool ValidHandle(long handle) { return handle > 0; }

// The cipher of an AES key of the key's size, or null.
const EVP_CIPHER* AesCipherFor(const cssm_key& key)
{
    // keyLength counts bytes, so 16 selects AES-128. A key wiped by cdsaFreeKey has length 0 and
    // falls to the default, which makes genCryptHandle refuse it.
    switch (key.keyLength) {
    case 16:
        return EVP_aes_128_cbc();
    case 24:
        return EVP_aes_192_cbc();
    case 32:
        return EVP_aes_256_cbc();
    default:
        return nullptr;
    }
}

// Runs one whole-buffer pass of the context in direction `encrypt` over
// `in`, writing after `prefix` bytes of a new buffer of `out`. The key and
// IV are given again: the key schedule depends on the direction.
CSSM_RETURN RunCipher(EVP_CIPHER_CTX* ctx, const cssm_key& key, const std::uint8_t* iv, bool encrypt,
                      const std::uint8_t* in, std::size_t inLength, std::size_t prefix, cssm_data* out,
                      bool lockOutput)
{
    // OpenSSL takes and returns lengths as int. The margin of two blocks (32 bytes) keeps the
    // input plus its padding within that range, so the casts below cannot overflow.
    if (inLength > std::size_t(INT_MAX) - 2 * kCDSAIVSize)
        return CSSMERR_CSP_INVALID_DATA;
    // The null cipher keeps the one genCryptHandle chose. That function always sets the context up
    // for enciphering, so a decipher pass depends on this second call.
    if (EVP_CipherInit_ex(ctx, nullptr, nullptr, key.keyData, iv, encrypt ? 1 : 0) != 1)
        return CSSMERR_CSP_INTERNAL_ERROR;
    // Padding adds 1 to 16 bytes, so one spare block is enough. With a prefix of 16, 20 bytes of
    // input get 52 bytes of room and fill 16 + 32 = 48.
    const std::size_t room = prefix + inLength + kCDSAIVSize;
    auto* buffer = static_cast<std::uint8_t*>(appMalloc(room));
    if (!buffer)
        return CSSMERR_CSP_MEMORY_ERROR;
    // The lock comes before the first byte is written, so the plain text does not reach an
    // unlocked page first.
    if (lockOutput && ::mlock(buffer, room) != 0)
        showErr(9);
    int written = 0;
    int last = 0;
    // Update may hold back the last block, and Final writes it directly after the bytes already
    // written. When deciphering, Final is also the step that checks the padding.
    const bool ok = EVP_CipherUpdate(ctx, buffer + prefix, &written, in, static_cast<int>(inLength)) == 1
        && EVP_CipherFinal_ex(ctx, buffer + prefix + written, &last) == 1;
    // The buffer may hold part of the plain text, so it is wiped while still locked, and only then
    // unlocked and freed.
    if (!ok) {
        OPENSSL_cleanse(buffer, room);
        if (lockOutput)
            ::munlock(buffer, room);
        appFree(buffer);
        // A failed decipher points to the input or the key, typically through bad padding; a
        // failed encipher cannot be blamed on the data.
        return encrypt ? CSSMERR_CSP_INTERNAL_ERROR : CSSMERR_CSP_INVALID_DATA;
    }
    out->Data = buffer;
    // The length used, not the room allocated: 32 enciphered bytes give 16 to 31 bytes of plain
    // text.
    out->Length = prefix + std::size_t(written) + std::size_t(last);
    return CSSM_OK;
}

} // namespace

CSSM_RETURN cssmStartup()
{
    // libcrypto initialises itself; the flag keeps the start-up once per process.
    cssmInitd.store(true);
    return CSSM_OK;
}

CSSM_RETURN cdsaCspAttach(long* cspHandle)
{
    if (!cspHandle)
        return CSSMERR_CSP_INVALID_POINTER;
    // Attaching runs the start-up itself, so a caller need not call cssmStartup first.
    if (const CSSM_RETURN status = cssmStartup(); status != CSSM_OK)
        return status;
    *cspHandle = gNextHandle.fetch_add(1);
    return CSSM_OK;
}

CSSM_RETURN cdsaCspDetach(long cspHandle)
{
    return ValidHandle(cspHandle) ? CSSM_OK : CSSMERR_CSP_INVALID_CSP_HANDLE;
}

CSSM_RETURN cdsaDeriveKey(long cspHandle, const void* passPhrase, unsigned long length, const cssm_data* salt,
                          unsigned algorithm, unsigned keySizeInBits, cssm_key* key)
{
    if (!key)
        return CSSMERR_CSP_INVALID_POINTER;
    // Cleared ahead of the other checks, so any later failure leaves algorithm 0 and keyLength 0,
    // a record genCryptHandle refuses.
    OPENSSL_cleanse(key, sizeof *key);
    if (!ValidHandle(cspHandle))
        return CSSMERR_CSP_INVALID_CSP_HANDLE;
    if (!passPhrase || !salt || !salt->Data || length > INT_MAX || salt->Length > INT_MAX)
        return CSSMERR_CSP_INVALID_POINTER;
    // Whole bytes only, and no more than keyData holds: 256 bits give 32 bytes and pass, while 100
    // and 264 are refused. A size such as 64 passes here but finds no cipher in AesCipherFor.
    if (keySizeInBits == 0 || keySizeInBits % 8 != 0 || keySizeInBits / 8 > sizeof key->keyData)
        return CSSMERR_CSP_INVALID_KEY;
    const int bytes = static_cast<int>(keySizeInBits / 8);
    if (PKCS5_PBKDF2_HMAC(static_cast<const char*>(passPhrase), static_cast<int>(length), salt->Data,
                          static_cast<int>(salt->Length), static_cast<int>(kCDSADeriveIterations), EVP_sha1(),
                          bytes, key->keyData)
        != 1) {
        OPENSSL_cleanse(key, sizeof *key);
        return CSSMERR_CSP_INTERNAL_ERROR;
    }
    key->algorithm = algorithm;
    key->keySizeInBits = keySizeInBits;
    key->keyLength = static_cast<std::uint32_t>(bytes);
    key->usage = kKeyUsageAny;
    key->attributes = kKeyAttrReturnData | kKeyAttrExtractable;
    std::memcpy(key->label, kKeyLabel, sizeof key->label);
    return CSSM_OK;
}

CSSM_RETURN cdsaFreeKey(long cspHandle, cssm_key* key)
{
    if (!key)
        return CSSMERR_CSP_INVALID_POINTER;
    // The key is wiped before the handle is judged, so it is gone even when the call answers with
    // an invalid handle.
    OPENSSL_cleanse(key->keyData, sizeof key->keyData);
    key->keyLength = 0;
    return ValidHandle(cspHandle) ? CSSM_OK : CSSMERR_CSP_INVALID_CSP_HANDLE;
}

CSSM_RETURN genCryptHandle(long cspHandle, const cssm_key* key, const cssm_data* iv, unsigned long long* context)
{
    if (!key || !context)
        return CSSMERR_CSP_INVALID_POINTER;
    *context = 0;
    if (!ValidHandle(cspHandle))
        return CSSMERR_CSP_INVALID_CSP_HANDLE;
    // Only the AES row is built: the store uses nothing else.
    if (key->algorithm != CSSM_ALGID_AES)
        return CSSMERR_CSP_INVALID_ALGORITHM;
    const EVP_CIPHER* cipher = AesCipherFor(*key);
    if (!cipher)
        return CSSMERR_CSP_INVALID_KEY;
    // OpenSSL is given the IV as a bare pointer and reads a full block from it, so the length must
    // be exactly 16.
    if (!iv || !iv->Data || iv->Length != kCDSAIVSize)
        return CSSMERR_CSP_INVALID_DATA;
    // On success the context belongs to the caller, who releases it through cdsaDeleteContext.
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    if (!ctx)
        return CSSMERR_CSP_MEMORY_ERROR;
    // PKCS #7 padding is the context's default.
    if (EVP_CipherInit_ex(ctx, cipher, nullptr, key->keyData, iv->Data, 1) != 1) {
        EVP_CIPHER_CTX_free(ctx);
        return CSSMERR_CSP_INTERNAL_ERROR;
    }
    *context = reinterpret_cast<std::uintptr_t>(ctx);
    return CSSM_OK;
}

void cdsaDeleteContext(unsigned long long context)
{
    // Freeing a null context does nothing, so the 0 that a failed genCryptHandle leaves behind may
    // be passed here.
    EVP_CIPHER_CTX_free(reinterpret_cast<EVP_CIPHER_CTX*>(static_cast<std::uintptr_t>(context)));
}

CSSM_RETURN cdsaEncrypt(long cspHandle, const cssm_key* key, const cssm_data* plain, cssm_data* cipher)
{
    // An empty plain text may have null Data. Its padding alone fills one block, so the result is
    // 16 + 16 = 32 bytes, the shortest input cdsaDecrypt accepts.
    if (!plain || !cipher || (plain->Length && !plain->Data))
        return CSSMERR_CSP_INVALID_POINTER;
    std::uint8_t ivBytes[kCDSAIVSize];
    if (RAND_bytes(ivBytes, sizeof ivBytes) != 1)
        return CSSMERR_CSP_INTERNAL_ERROR;
    cssm_data iv { sizeof ivBytes, ivBytes };
    unsigned long long context = 0;
    if (const CSSM_RETURN status = genCryptHandle(cspHandle, key, &iv, &context); status != CSSM_OK)
        return status;
    auto* ctx = reinterpret_cast<EVP_CIPHER_CTX*>(static_cast<std::uintptr_t>(context));
    const CSSM_RETURN status
        = RunCipher(ctx, *key, ivBytes, true, plain->Data, plain->Length, kCDSAIVSize, cipher, false);
    // RunCipher left the first 16 bytes free for the IV. They are filled only on success, since
    // otherwise no buffer was handed over.
    if (status == CSSM_OK)
        std::memcpy(cipher->Data, ivBytes, kCDSAIVSize);
    cdsaDeleteContext(context);
    return status;
}

CSSM_RETURN cdsaDecrypt(long cspHandle, const cssm_key* key, const cssm_data* cipher, cssm_data* plain)
{
    if (!cipher || !plain || (cipher->Length && !cipher->Data))
        return CSSMERR_CSP_INVALID_POINTER;
    // An IV and at least one block, in whole blocks.
    if (cipher->Length < 2 * kCDSAIVSize || cipher->Length % kCDSAIVSize != 0)
        return CSSMERR_CSP_INVALID_DATA;
    // Borrows the first 16 bytes of the ciphertext rather than copying them; the enciphered part
    // starts right after.
    cssm_data iv { kCDSAIVSize, cipher->Data };
    unsigned long long context = 0;
    if (const CSSM_RETURN status = genCryptHandle(cspHandle, key, &iv, &context); status != CSSM_OK)
        return status;
    auto* ctx = reinterpret_cast<EVP_CIPHER_CTX*>(static_cast<std::uintptr_t>(context));
    const CSSM_RETURN status = RunCipher(ctx, *key, cipher->Data, false, cipher->Data + kCDSAIVSize,
                                         cipher->Length - kCDSAIVSize, 0, plain, true);
    cdsaDeleteContext(context);
    return status;
}

void cdsaFreeLockedData(cssm_data* data)
{
    if (!data || !data->Data)
        return;
    // cdsaDecrypt's buffer has room for the length plus at least one block.
    const std::size_t room = data->Length + kCDSAIVSize;
    // Wiped before the unlock, so the plain text is gone by the time the pages may be swapped out.
    OPENSSL_cleanse(data->Data, data->Length);
    ::munlock(data->Data, room);
    appFree(data->Data);
    // Resetting the record makes a second call on it return at the first check.
    data->Data = nullptr;
    data->Length = 0;
}

// A size of 0 becomes 1, so null means only that memory ran out, which is how RunCipher reads it.
void* appMalloc(std::size_t size) { return std::malloc(size ? size : 1); }
void appFree(void* block) { std::free(block); }
// Reallocating to size 0 could free the block; asking for 1 byte keeps a valid block for the
// caller to free.
void* appRealloc(void* block, std::size_t size) { return std::realloc(block, size ? size : 1); }
void* appCalloc(std::size_t count, std::size_t size) { return std::calloc(count ? count : 1, size ? size : 1); }

void showErr(int code)
{
    NSLog("STATE: +error\nERROR: code %d. Reinstall the software.\n", code);
}

void fatal(int code)
{
    showErr(code);
}
