#pragma once

// The command-line statistics drivers (m3u-stats, xmltv-stats): read each
// file named on the command line, run one parse over its bytes and print one
// line per file with the wall time and the process CPU time (all threads),
// the file's reading included.

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benchdata {

// A file's bytes mapped into memory, its pages read in with the mapping (one
// pass through the kernel instead of a fault per page, and no copy).
class MappedFile {
public:
    explicit MappedFile(const char *path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && st.st_size > 0) {
            void *at = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ,
                              MAP_PRIVATE | MAP_POPULATE, fd, 0);
            if (at != MAP_FAILED) {
                ::madvise(at, std::size_t(st.st_size), MADV_SEQUENTIAL);
                m_at = at;
                m_size = std::size_t(st.st_size);
            }
        }
        m_ok = m_at || (st.st_size == 0 && S_ISREG(st.st_mode));
        ::close(fd);
    }
    ~MappedFile()
    {
        if (m_at)
            ::munmap(m_at, m_size);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool ok() const { return m_ok; }
    // Gives back the pages wholly inside `part` of the bytes (read, not
    // needed any more): they leave the process's memory and would be read
    // from the file again if touched.
    static void letGo(QByteArrayView part)
    {
        const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        const auto from = (std::uintptr_t(part.data()) + page - 1) & ~(page - 1);
        const auto to = (std::uintptr_t(part.data()) + std::uintptr_t(part.size())) & ~(page - 1);
        if (to > from)
            ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
    }
    // The bytes without a copy: valid while this object lives.
    QByteArray bytes() const
    {
        return m_at ? QByteArray::fromRawData(static_cast<const char *>(m_at), qsizetype(m_size))
                    : QByteArray("");
    }

private:
    void *m_at = nullptr;
    std::size_t m_size = 0;
    bool m_ok = false;
};

// `parse` gives the file's figures as text, or false when the file is not
// readable as what it should be (the text then says why). Exit status 1 when
// any file could not be read or parsed, 2 without files.
inline int statsOverFiles(int argc, char **argv, const char *usage,
                          const std::function<bool(const QByteArray &, QString *figures)> &parse)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s\n", usage);
        return 2;
    }
    auto cpuMs = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        QString figures;
        QElapsedTimer timer;
        const double cpu0 = cpuMs();
        timer.start();
        const MappedFile file(argv[i]);
        if (!file.ok()) {
            std::fprintf(stderr, "%s: cannot read\n", argv[i]);
            status = 1;
            continue;
        }
        const bool ok = parse(file.bytes(), &figures);
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const double cpu = cpuMs() - cpu0;
        if (!ok)
            status = 1;
        std::printf("%s: %s, %.1f ms (%.1f ms CPU)\n", argv[i], qPrintable(figures), ms, cpu);
    }
    return status;
}

} // namespace benchdata
