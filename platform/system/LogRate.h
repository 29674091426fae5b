#pragma once

#include <cstdint>
#include <mutex>

// How many lines of one kind are logged when anyone may cause them as often
// as they like (calls from the bus): at most kBurst in each window of
// kWindowMs; those beyond are counted, and their number logged when the next
// window opens ("<n> further <what> were not logged"). Thread-safe.
class LogRate {
public:
    static constexpr int kBurst = 50;
    static constexpr std::int64_t kWindowMs = 10000;
    explicit LogRate(const char* what)
        : fWhat(what)
    {
    }
    // Whether this line is logged.
    bool Admit();

private:
    const char* fWhat;
    std::mutex fLock;
    std::int64_t fWindowStart { 0 };
    int fInWindow { 0 };
    long fSuppressed { 0 };
};
