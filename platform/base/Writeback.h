#pragma once
// Starting the disk's work on a file being written, ahead of its flush.

#include <fcntl.h>
#include <sys/types.h>

// Asks the disk to begin writing `length` bytes of the file `fd` from
// `offset`, without waiting for them: a writer that calls it after each part
// it writes finds its flush (`AtomicFileReplacement::Commit`,
// `SyncDescriptor`) waiting only for the last parts. A hint: it reports
// nothing and makes nothing durable by itself.
inline void StartWriteback(int fd, off_t offset, off_t length)
{
    if (fd >= 0 && offset >= 0 && length > 0)
        ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}
