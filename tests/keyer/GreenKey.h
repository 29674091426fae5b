#pragma once
// The keyer tests' key: a green backing with spherical shells of radius
// 5000, 15000 and 30000, and the given flag word.

#include "keyer/KeyCoef.h"
#include "keyer/RowKeyers.h"

inline fixcoef greenKeyRecord(int32_t flag = 0)
{
    gen_axtable();
    fixcoef record {};
    initialize_data(&record);
    const pixeli backing { 10000, 50000, 10000, 0 };
    setcentercolor(&backing, &record);
    makesphereshape(5000, 0, &record);
    makesphereshape(15000, 1, &record);
    makesphereshape(30000, 2, &record);
    record.flag = flag;
    return record;
}
