// Every file a run writes (screenshots, capture frames, GIFs, recordings,
// pictures files, diff pictures) goes through OutputFile, so that each
// lands where it is aimed and nowhere else:
//
//   - a symbolic link is followed, and the real file it names is written;
//   - a device or FIFO (/dev/null, a pipe, /dev/stdout) is written straight
//     through; /dev/stdout, /dev/stderr, /dev/fd/N and /proc/self/fd/N write
//     to the descriptor this process already has;
//   - a directory is refused before anything is written;
//   - a regular file, or a name not yet taken, is written under a temporary
//     name in the real file's folder and renamed over it when complete; the
//     temporary is made with O_EXCL | O_NOFOLLOW (a planted file or link at
//     its name is skipped, never followed) and is short whatever the
//     target's name, so any name the folder allows works. A write that fails
//     or is abandoned removes the temporary and keeps the old file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// What a path names once its symbolic links are followed.
struct OutputTarget {
    enum class Kind { file, stream, descriptor };
    Kind kind = Kind::file;
    std::string path;     // file: the real file (it may not exist yet); stream: the node
    int descriptor = -1;  // descriptor: the open descriptor of this process it names
    std::string error;    // why it cannot be written ("" when it can)
};

OutputTarget resolve_output(const std::string& path);

// The temporary name OutputFile tries at this attempt for a target called
// base (a name without folders); exposed so tests can plant files there.
std::string temporary_name(const std::string& base, unsigned attempt);

class OutputFile {
  public:
    OutputFile() = default;
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;
    ~OutputFile() { abandon(); }

    // Opens path for writing (see above). Returns "" or "cannot write
    // PATH: why"; what names the file in that line ("recording PATH").
    std::string open(const std::string& path, const std::string& what = "");
    bool is_open() const { return open_; }
    // The descriptor to write. A writer that wraps it in a stream of its own
    // (stdio, zlib, giflib) takes it with take_descriptor and closes it
    // itself; otherwise OutputFile closes it.
    int descriptor() const { return fd_; }
    int take_descriptor();

    // The writer is done; written says whether everything reached the
    // descriptor and it closed without error (errno tells why not). Puts
    // the file in place, replacing what was there. Returns "" or the line.
    std::string commit(bool written);
    // As commit, but never replaces an existing name: taken is set (and
    // nothing is written) when the name exists already.
    std::string commit_new(bool written, bool& taken);
    // Drops the output: the temporary goes, the old file stays.
    void abandon();

  private:
    std::string failure(int error) const;
    std::string finish_write(bool written);

    bool open_ = false;
    int fd_ = -1;
    std::string given_, what_, temporary_;
    OutputTarget target_;
};

// Which names a folder the run fills gives its files.
using FolderNames = bool (*)(const std::string& name);
bool capture_frame_name(const std::string& name);  // frame-NNNNNN.png
bool xray_file_name(const std::string& name);      // strokes.txt, NNNNN.png
bool diff_picture_name(const std::string& name);   // frame-K-expected.png, end-actual.png, ...

// One path a run reads or writes, and the option that names it.
struct NamedPath {
    std::string option;  // "--gif", "--screenshot 5", ...
    std::string path;
    bool written = true;  // false: read (an input the outputs must not replace)
    FolderNames folder = nullptr;  // a folder the run fills, and its files' names; null: a file
};

// The first two paths that name the same file (after following links;
// existing files compared by device and inode), as the line that refuses
// them, or "" when every output has a file of its own. Only pairs with at
// least one output count (reading one file twice is fine), and two folders
// may be one (their files have names of their own); a file inside a folder
// the run fills clashes when its name is one the run gives its files
// (folder's names).
std::string shared_output_problem(const std::vector<NamedPath>& paths);

}  // namespace platform
