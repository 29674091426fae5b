// The stored default key: a valid key record (new form, or the old
// big-endian form) with the input's patches laid over it is stored in the
// user defaults, read back as the default key, and a key that is handed out
// keys a small frame with its background and mask.
//
// Input: one byte choosing the form (bit 0: old form) and the frame's extras
// (bit 1: background, bit 2: mask), then patches of a 16-bit offset (little
// endian, taken modulo the record's length), a length byte and that many
// bytes.
#include "FuzzSupport.h"

#include "chromakey/ChromaKeySettings.h"
#include "keyer/KeyCoef.h"
#include "keyer/KeyPass.h"
#include "keyer/RowKeyers.h"
#include "prefs/PreferenceKeys.h"

#include "system/PlistValue.h"
#include "system/UserDefaults.h"

#include <QByteArray>

#include <cstring>
#include <memory>
#include <vector>

namespace {

const tChromaKeySettings& ValidRecord()
{
    static const std::unique_ptr<tChromaKeySettings> record = [] {
        gen_axtable();
        auto rec = std::make_unique<tChromaKeySettings>();
        initialize_data(&rec->coefficients);
        const pixeli backing { 10000, 50000, 10000, 0 };
        setcentercolor(&backing, &rec->coefficients);
        makesphereshape(5000, 0, &rec->coefficients);
        makesphereshape(15000, 1, &rec->coefficients);
        makesphereshape(30000, 2, &rec->coefficients);
        rec->coefficients.flag = kKeyFlagRT;
        rec->defocus = 3;
        rec->shrink = 0.25f;
        return rec;
    }();
    return *record;
}

// The old form of a record: the old coefficient part and the same tail,
// big-endian.
QByteArray OldForm(const tChromaKeySettings& record)
{
    tChromaKeySettings swapped = record;
    swapChromaKeySettings(&swapped);
    auto old = std::make_unique<tOldChromaKeySettings>();
    std::memset(static_cast<void*>(old.get()), 0, sizeof *old);
    std::memcpy(old->coefficients, &swapped.coefficients, sizeof old->coefficients);
    const unsigned char* from = reinterpret_cast<const unsigned char*>(&swapped);
    unsigned char* to = reinterpret_cast<unsigned char*>(old.get());
    const std::size_t tail = sizeof(tChromaKeySettings) - offsetof(tChromaKeySettings, exclusionMask);
    std::memcpy(to + offsetof(tOldChromaKeySettings, exclusionMask), from + offsetof(tChromaKeySettings, exclusionMask),
                std::min(tail, sizeof *old - offsetof(tOldChromaKeySettings, exclusionMask)));
    return QByteArray(reinterpret_cast<const char*>(old.get()), qsizetype(sizeof *old));
}

void KeyAFrame(fixcoef* record, bool withBackground, bool withMask)
{
    constexpr int kWidth = 12;
    constexpr int kHeight = 6;
    std::vector<pixeli> fg, bg, mask;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        fg.push_back(i % 3 ? pixeli { 10000, 50000, 10000, 0 } : pixeli { uint16_t(i * 900), uint16_t(60000 - i * 700), 20000, 0 });
        bg.push_back(pixeli { uint16_t(i * 800), 1000, uint16_t(40000 - i * 300), 65535 });
        mask.push_back(pixeli { 0, 0, 0, uint16_t(i % 2 ? 65535 : 0) });
    }
    std::vector<pixeli> out(fg.size());
    keycoef_begin(record);
    const keymargins margins { 1, 1, 1, 1 };
    doKeyProc(fg.data(), out.data(), withBackground ? bg.data() : nullptr, withMask ? mask.data() : nullptr, kWidth,
              kHeight, record, withMask ? &margins : nullptr);
    keycoef_finish(record);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    vorlfuzz::Home();
    if (size < 1)
        return 0;
    const uint8_t mode = data[0];
    const bool oldForm = mode & 1;
    QByteArray stored = oldForm ? OldForm(ValidRecord())
                                : QByteArray(reinterpret_cast<const char*>(&ValidRecord()), qsizetype(sizeof(tChromaKeySettings)));
    for (std::size_t at = 1; at + 3 <= size;) {
        const std::size_t offset = (std::size_t(data[at]) | std::size_t(data[at + 1]) << 8) % std::size_t(stored.size());
        const std::size_t length = data[at + 2];
        at += 3;
        for (std::size_t i = 0; i < length && at < size; ++i, ++at)
            if (offset + i < std::size_t(stored.size()))
                stored[qsizetype(offset + i)] = char(data[at]);
    }

    UserDefaults& defaults = UserDefaults::standardUserDefaults();
    const QString newKey = QString::fromLatin1(kChromaKeySettings50Key);
    const QString oldKey = QString::fromLatin1(kChromaKeySettingsKey);
    defaults.removeObjectForKey(newKey);
    defaults.removeObjectForKey(oldKey);
    defaults.setObject(PlistValue(stored), oldForm ? oldKey : newKey);

    auto key = std::make_unique<fixcoef>();
    try {
        if (readDefaultChromaKeySettingsNew(key.get())) {
            if (!keycoef_usable(key.get()))
                __builtin_trap(); // a key handed out is one that can be keyed with
            KeyAFrame(key.get(), mode & 2, mode & 4);
        }
        auto whole = std::make_unique<tChromaKeySettings>();
        if (readDefaultChromaKeySettings(whole.get()))
            KeyAFrame(&whole->coefficients, mode & 2, false);
    } catch (...) {
        // A stored value too short for the whole record raises paramErr.
    }
    defaults.removeObjectForKey(newKey);
    defaults.removeObjectForKey(oldKey);
    return 0;
}
