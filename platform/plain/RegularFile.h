#pragma once
// Opening a file the program only means to read (or update) in place, whatever the name turns out
// to be on disk: the open never waits (a FIFO without a writer, a device), and only a regular file
// is kept, so nothing planted beside a slideshow or an archive can stop or flood the program.
#include <string>

namespace regularfile {

// Opens path with flags (O_RDONLY, O_RDWR, ...; O_CLOEXEC is added) and returns the descriptor,
// in blocking mode again, when it names a regular file (also behind a link). Otherwise -1, with
// error set to the open's own errno, EISDIR for a folder or EINVAL for any other kind of file.
int Open(const std::string& path, int flags, int& error);

}  // namespace regularfile
