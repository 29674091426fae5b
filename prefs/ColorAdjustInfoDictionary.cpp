/*
 * Copies the six colour values under fixed keys into a new dictionary, leaving the record
 * unchanged. The key spellings are what readers of the dump see, so renaming a field must not
 * change them by accident.
 */
#include "prefs/ColorAdjustInfoDictionary.h"

#include "system/PlistValue.h"

PlistValue createDictionaryFromImageColorAdjustInfo(const myImageColorAdjustInfo* info)
{
    if (!info)
        return {};
    PlistValue dictionary = PlistValue::Dictionary();
    dictionary.insert(QStringLiteral("red"), PlistValue::Integer(info->red));
    dictionary.insert(QStringLiteral("green"), PlistValue::Integer(info->green));
    dictionary.insert(QStringLiteral("blue"), PlistValue::Integer(info->blue));
    dictionary.insert(QStringLiteral("dark"), PlistValue::Integer(info->dark));
    dictionary.insert(QStringLiteral("light"), PlistValue::Integer(info->light));
    dictionary.insert(QStringLiteral("gamma"), PlistValue::Integer(info->gamma));
    return dictionary;
}
