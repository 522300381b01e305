#pragma once
// The fuzzer's input as a file the reader may open: a regular file in memory
// (memfd), named through the process's descriptor folder.

#include <QString>

#include <cstddef>
#include <cstdint>

#include <sys/mman.h>
#include <unistd.h>

class FuzzFile
{
public:
    FuzzFile(const uint8_t *data, size_t size) : m_fd(memfd_create("fuzz", MFD_CLOEXEC))
    {
        for (size_t done = 0; m_fd >= 0 && done < size;) {
            const ssize_t n = ::write(m_fd, data + done, size - done);
            if (n <= 0)
                break;
            done += size_t(n);
        }
    }
    ~FuzzFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FuzzFile(const FuzzFile &) = delete;
    FuzzFile &operator=(const FuzzFile &) = delete;

    QString path() const { return QStringLiteral("/proc/self/fd/%1").arg(m_fd); }

private:
    int m_fd;
};
