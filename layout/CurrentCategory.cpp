/*
 * Keeps one category name in memory, copied in and out whole.
 */
#include "layout/CurrentCategory.h"

namespace {
TemplatePascalStr<32> gCurrentCategory;
}

TemplatePascalStr<32> getCurrentCategory()
{
    return gCurrentCategory;
}

void setCurrentCategory(TemplatePascalStr<32> name)
{
    gCurrentCategory = name;
}
