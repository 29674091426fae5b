#include "system/Log.h"
#include "system/LogLineGroup.h"
#include "base/CLocaleText.h"
#include "system/LogRate.h"
#include "system/ConsoleOutput.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <string>
#include <pthread.h>
#include <unistd.h>

namespace {

// Bumped in the child of every fork, whose process and thread ids are new.
std::atomic<unsigned> gForks { 0 };

// "[pid:tid] " of the calling thread, asked of the kernel once per thread
// (and again after a fork), not for every line.
const char* ThreadIds()
{
    static const bool watched = [] {
        ::pthread_atfork(nullptr, nullptr, [] { gForks.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)watched;
    thread_local unsigned forks = ~0u;
    thread_local char ids[64];
    const unsigned now = gForks.load(std::memory_order_relaxed);
    if (forks != now) {
        std::snprintf(ids, sizeof ids, "[%ld:%lx] ", long(::getpid()), static_cast<unsigned long>(::gettid()));
        forks = now;
    }
    return ids;
}

} // namespace

namespace {

// The line as the log shows it: stamp, process name, ids and the message,
// ending in a line feed.
void AppendLogLine(std::string& text, const char* format, va_list args)
{
    // Numbers in the C form, whatever the locale.
    const std::string message = FormatCv(format, args);

    auto now = std::chrono::system_clock::now();
    std::time_t seconds = std::chrono::system_clock::to_time_t(now);
    long millis = long(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
    // The date and time down to the second, made once per second and thread.
    thread_local std::time_t stampedSecond = -1;
    thread_local char stamp[64];
    if (seconds != stampedSecond) {
        std::tm local {};
        ::localtime_r(&seconds, &local);
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.", local.tm_year + 1900, local.tm_mon + 1,
            local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
        stampedSecond = seconds;
    }
    const char milliText[5] = { char('0' + millis / 100), char('0' + millis / 10 % 10), char('0' + millis % 10), ' ', 0 };
    const char* ids = ThreadIds();

    text.reserve(text.size() + message.size() + 128);
    text += stamp;
    text += milliText;
    text += program_invocation_short_name;
    text += ids;
    text += message;
    if (text.back() != '\n')
        text += '\n';
}

// One write() for the whole text, so that lines logged by several threads at
// once never interleave.
void WriteLogText(const std::string& text)
{
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t written = ::write(STDERR_FILENO, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += written;
        left -= std::size_t(written);
    }
}

} // namespace

void NSLogv(const char* format, va_list args)
{
    std::string line;
    AppendLogLine(line, format, args);
    WriteLogText(line);
}

void LogLineGroup::Add(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    AppendLogLine(fText, format, args);
    va_end(args);
}

void LogLineGroup::Write()
{
    if (fText.empty())
        return;
    WriteLogText(fText);
    fText.clear();
}

void NSLog(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSLogv(format, args);
    va_end(args);
}

void LogToStandardOutput(const char* format, ...)
{
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const std::string text = FormatCv(format, args);
    va_end(args);
    // Whatever the stdio buffer holds goes first, so the order stays.
    std::fflush(stdout);
    const char* p = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, p, left);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        p += written;
        left -= std::size_t(written);
    }
}

bool LogRate::Admit()
{
    const std::int64_t now = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now().time_since_epoch()).count();
    std::lock_guard<std::mutex> guard(fLock);
    if (fInWindow == 0 || now - fWindowStart >= kWindowMs) {
        if (fSuppressed > 0)
            NSLog("%ld further %s were not logged", fSuppressed, fWhat);
        fWindowStart = now;
        fInWindow = 0;
        fSuppressed = 0;
    }
    if (fInWindow < kBurst) {
        ++fInWindow;
        return true;
    }
    ++fSuppressed;
    return false;
}
