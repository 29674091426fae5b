#pragma once
// How many dependents are registered with an object now (MDependable_AC.h).

class MDependable_AC;

long CountDependents(const MDependable_AC& source);
