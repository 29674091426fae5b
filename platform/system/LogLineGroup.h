#pragma once
// Lines that one step logs together (see Log.h for the line's form): each is
// stamped as it is added, and all of them go out in order in one write when
// the group is written, at the latest when it goes out of scope, so that none
// waits in a buffer past the step that logged it.

#include <string>

class LogLineGroup {
public:
    LogLineGroup() = default;
    ~LogLineGroup() { Write(); }
    LogLineGroup(const LogLineGroup&) = delete;
    LogLineGroup& operator=(const LogLineGroup&) = delete;

    void Add(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Write();

private:
    std::string fText;
};
