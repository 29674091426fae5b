#pragma once
// The student database window's way to the predefined texts, which live in
// the layout layer above it: the 20 user-defined labels that caption the
// record fields, and the 20 texts that 'copy' fills with a student's fields.
// The application connects both at start-up. Main thread only.

#include "base/CStr255_AC.h"

#include <array>

using StudentFieldTexts = std::array<CStr255_AC, 20>;

// The 20 labels, label 1 first.
using StudentLabelsSource = StudentFieldTexts (*)();
// Sets the 20 predefined texts at once and saves them.
using StudentTextsSetter = void (*)(const StudentFieldTexts& texts);

void setStudentDatabaseTexts(StudentLabelsSource labels, StudentTextsSetter setter);
// Sets the 20 labels at once and saves them (an imported list's column names).
void setStudentLabelsSetter(StudentTextsSetter setter);

// The labels; without a source, "Label 1" to "Label 20" as a fresh store
// holds them.
StudentFieldTexts getStudentFieldLabels();
// False (nothing stored) without a setter.
bool setStudentPredefinedTexts(const StudentFieldTexts& texts);
// False (nothing stored) without a labels setter.
bool setStudentFieldLabels(const StudentFieldTexts& labels);
