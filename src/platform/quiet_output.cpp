#include "platform/quiet_output.h"

#include <QtGlobal>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

#include "logger_setup.h"

namespace {

std::atomic_flag g_soundNoted = ATOMIC_FLAG_INIT;

// The first complaint of a sound library becomes one log line; the rest go.
void noteSoundProblem(const char *text)
{
    if (g_soundNoted.test_and_set())
        return;
    vlog::Logger::get(QStringLiteral("Audio"))
        .info(QStringLiteral("sound output unavailable (%1): audio plays to no output")
                  .arg(QString::fromLocal8Bit(text).trimmed()));
}

// alsa-lib's error handler type: (file, line, function, err, fmt, ...).
void quietAlsa(const char *, int, const char *, int, const char *fmt, ...)
{
    char text[256];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    noteSoundProblem(text);
}

void quietJack(const char *text)
{
    noteSoundProblem(text);
}

// Sets the handlers of the sound libraries this process already has loaded
// (through libmpv); nothing is loaded here.
void quietSoundLibraries()
{
    using AlsaHandler = void (*)(const char *, int, const char *, int, const char *, ...);
    if (void *alsa = dlopen("libasound.so.2", RTLD_LAZY | RTLD_NOLOAD)) {
        if (auto set = reinterpret_cast<int (*)(AlsaHandler)>(dlsym(alsa, "snd_lib_error_set_handler")))
            set(&quietAlsa);
        dlclose(alsa);
    }
    if (void *jack = dlopen("libjack.so.0", RTLD_LAZY | RTLD_NOLOAD)) {
        using JackHandler = void (*)(const char *);
        for (const char *name : {"jack_set_error_function", "jack_set_info_function"})
            if (auto set = reinterpret_cast<void (*)(JackHandler)>(dlsym(jack, name)))
                set(&quietJack);
        dlclose(jack);
    }
}

void dropQtMessage(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // A fatal message still ends the program; it is said on the way out.
    if (type == QtFatalMsg)
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

bool loggingAsked(int argc, char **argv)
{
    const char *env = std::getenv("VANTIRO_LOG_LEVEL");
    if (env && *env && std::strcmp(env, "OFF") != 0 && std::strcmp(env, "off") != 0)
        return true;
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--log-level") == 0 || std::strncmp(argv[i], "--log-level=", 12) == 0)
            return true;
    return false;
}

void quietLibraryOutput(int argc, char **argv)
{
    quietSoundLibraries();
    if (!loggingAsked(argc, argv))
        qInstallMessageHandler(&dropQtMessage);
}
