#pragma once
// Files as a crash of an earlier run of the program leaves them: last
// written before this run (the test process) started.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>

namespace testsupport {

// Makes what has the name path (a file, a folder, or a link itself, never
// what it leads to) last written an hour ago. True when done.
inline bool WrittenAnHourAgo(const QString& path)
{
    struct timespec times[2] {};
    ::clock_gettime(CLOCK_REALTIME, &times[0]);
    times[0].tv_sec -= 3600;
    times[1] = times[0];
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

// A file of bytes at path, written now (as by another copy of the program at
// work) or an hour ago (as by a run that has ended). True when done.
inline bool PlantFile(const QString& path, const QByteArray& bytes, bool anHourAgo)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    return !anHourAgo || WrittenAnHourAgo(path);
}

} // namespace testsupport
