#pragma once
// Registers the layout file records of the object classes the application
// has (each class enters its own). The layout file's registry calls it
// before its first lookup.

void RegisterLayoutObjectRecordClasses();
