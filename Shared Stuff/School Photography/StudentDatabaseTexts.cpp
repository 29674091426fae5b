/*
 * Passes the labels and texts of the student database on through three function pointers that
 * start as null. Until they are connected, reading gives made-up labels and the storing functions
 * return false.
 */
#include "Shared Stuff/School Photography/StudentDatabaseTexts.h"

#include <string>

namespace {

StudentLabelsSource gLabelsSource = nullptr;
StudentTextsSetter gTextsSetter = nullptr;
StudentTextsSetter gLabelsSetter = nullptr;

} // namespace

void setStudentDatabaseTexts(StudentLabelsSource labels, StudentTextsSetter setter)
{
    gLabelsSource = labels;
    gTextsSetter = setter;
}

void setStudentLabelsSetter(StudentTextsSetter setter) { gLabelsSetter = setter; }

bool setStudentFieldLabels(const StudentFieldTexts& labels)
{
    if (!gLabelsSetter)
        return false;
    gLabelsSetter(labels);
    return true;
}

StudentFieldTexts getStudentFieldLabels()
{
    // Asked anew at each call and not cached, so changed labels appear the next time.
    if (gLabelsSource)
        return gLabelsSource();
    StudentFieldTexts labels;
    for (std::size_t n = 0; n < labels.size(); ++n)
        labels[n] = CStr255_AC(("Label " + std::to_string(n + 1)).c_str());
    return labels;
}

bool setStudentPredefinedTexts(const StudentFieldTexts& texts)
{
    if (!gTextsSetter)
        return false;
    gTextsSetter(texts);
    return true;
}
