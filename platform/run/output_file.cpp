// Output files: resolving the target, the temporary beside it, the rename.
#include "platform/run/output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace platform {

namespace {

// As Linux allows: a chain of more links than this is a loop.
constexpr int max_link_hops = 40;
// Temporary names tried before giving up (each is one refused open).
constexpr unsigned max_attempts = 10000;
// How much of the target's name a temporary name carries.
constexpr std::size_t name_head = 24;

// Nine digits at most, so atoi in named_descriptor cannot overflow an int: 999999999 fits, and a
// longer number is taken for an ordinary path.
bool all_digits(const std::string& s) {
    if (s.empty() || s.size() > 9) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// The descriptor of this process a path names, or -1: /dev/stdout and its
// kin are links into /proc whose end is a pipe or terminal, or a file the
// shell opened; writing the descriptor keeps the shell's offset and pipe.
int named_descriptor(const std::string& path) {
    if (path == "/dev/stdin") return 0;
    if (path == "/dev/stdout") return 1;
    if (path == "/dev/stderr") return 2;
    std::string own = "/proc/" + std::to_string(static_cast<long>(getpid())) + "/fd/";
    for (const std::string& prefix : {std::string("/dev/fd/"), std::string("/proc/self/fd/"), own})
        if (path.compare(0, prefix.size(), prefix) == 0 && all_digits(path.substr(prefix.size())))
            return std::atoi(path.c_str() + prefix.size());
    return -1;
}

std::string folder_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string name_of(const std::string& path) {
    std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<std::string> link_text(const std::string& path) {
    std::string text(PATH_MAX, '\0');
    ssize_t n = readlink(path.c_str(), text.data(), text.size());
    // readlink cuts a long text without saying so, so a completely filled buffer counts as a
    // failure rather than as a shortened path.
    if (n < 0 || static_cast<std::size_t>(n) >= text.size()) return std::nullopt;
    text.resize(static_cast<std::size_t>(n));
    return text;
}

OutputTarget refused(int error) {
    OutputTarget target;
    target.error = std::strerror(error);
    return target;
}

}  // namespace

// Follows links by hand, one per hop: each name on the way is tested by named_descriptor first, so
// a link to /dev/stdout ends at descriptor 1 and not at whatever is behind it. A link whose target
// is missing resolves to that missing name, which then becomes the new file.
OutputTarget resolve_output(const std::string& path) {
    if (path.empty()) return refused(ENOENT);
    std::string at = path;
    for (int hop = 0; hop < max_link_hops; ++hop) {
        OutputTarget target;
        target.path = at;
        target.descriptor = named_descriptor(at);
        if (target.descriptor >= 0) {
            int flags = fcntl(target.descriptor, F_GETFL);
            if (flags < 0) return refused(errno);
            if ((flags & O_ACCMODE) == O_RDONLY) return refused(EBADF);
            target.kind = OutputTarget::Kind::descriptor;
            return target;
        }
        if (name_of(at).empty()) return refused(EISDIR);  // "name/" can only be a folder
        struct stat st;
        if (lstat(at.c_str(), &st) != 0) {
            if (errno != ENOENT) return refused(errno);
            return target;  // a new file; its folder is checked when the temporary is made
        }
        if (S_ISLNK(st.st_mode)) {
            std::optional<std::string> text = link_text(at);
            if (!text || text->empty()) return refused(EINVAL);
            // Relative link text counts from the link's own folder: /a/b holding "c" leads to
            // /a/c, wherever the process runs.
            at = (*text)[0] == '/' ? *text : folder_of(at) + "/" + *text;
            continue;
        }
        if (S_ISDIR(st.st_mode)) return refused(EISDIR);
        if (!S_ISREG(st.st_mode)) target.kind = OutputTarget::Kind::stream;
        return target;
    }
    return refused(ELOOP);
}

// For base "shot.png", process 812 and attempt 0 this gives ".shot.png.812-0.tmp". The process
// number keeps concurrent runs apart, the attempt number steps past names already there, and
// append takes the whole base when it is shorter than name_head.
std::string temporary_name(const std::string& base, unsigned attempt) {
    std::string name = ".";
    name.append(base, 0, name_head);
    name += '.';
    name += std::to_string(static_cast<long>(getpid()));
    name += '-';
    name += std::to_string(attempt);
    name += ".tmp";
    return name;
}

// Names the path as the caller gave it, not the resolved one. Error 0 means the system gave no
// reason, and the line then ends in "the write failed".
std::string OutputFile::failure(int error) const {
    std::string line = "cannot write " + (what_.empty() ? "" : what_ + " ") + given_;
    return line + ": " + (error != 0 ? std::strerror(error) : "the write failed");
}

std::string OutputFile::open(const std::string& path, const std::string& what) {
    // Reusing the object drops an output still pending. It also sets fd_ to -1, without which the
    // loop over temporary names below would not run.
    abandon();
    given_ = path;
    what_ = what;
    target_ = resolve_output(path);
    if (!target_.error.empty()) return "cannot write " + (what.empty() ? "" : what + " ") + path + ": " + target_.error;
    switch (target_.kind) {
        case OutputTarget::Kind::descriptor:
            // A duplicate, numbered 3 or higher, so that closing it after the write leaves the
            // process's own descriptor open.
            fd_ = fcntl(target_.descriptor, F_DUPFD_CLOEXEC, 3);
            break;
        case OutputTarget::Kind::stream:
            // A FIFO waits here for its reader, as any writer of a FIFO does.
            fd_ = ::open(target_.path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
            break;
        case OutputTarget::Kind::file: {
            // The temporary shares the target's folder because rename and link cannot cross file
            // systems.
            std::string folder = folder_of(target_.path), base = name_of(target_.path);
            for (unsigned attempt = 0; attempt < max_attempts && fd_ < 0; ++attempt) {
                std::string candidate = folder + "/" + temporary_name(base, attempt);
                fd_ = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
                // Only a name already taken leads to another attempt; an error such as a missing
                // folder would come back for every name.
                if (fd_ >= 0) temporary_ = candidate;
                else if (errno != EEXIST) break;
            }
            break;
        }
    }
    if (fd_ < 0) {
        int error = errno;
        return failure(error);
    }
    open_ = true;
    return {};
}

// The caller now owns the descriptor and must close it before commit. Setting fd_ to -1 keeps
// finish_write and abandon from closing that number again, when it might belong to another file;
// open_ stays true, so commit still puts the file in place.
int OutputFile::take_descriptor() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

// The shared first half of commit and commit_new. errno is read before close can change it, and a
// close that fails turns a good write into a failed one, while an earlier error keeps its own
// reason. On success temporary_ is left set for the caller to place; on failure the temporary is
// removed.
std::string OutputFile::finish_write(bool written) {
    int error = written ? 0 : errno;
    if (fd_ >= 0) {
        if (::close(fd_) != 0 && written) {
            written = false;
            error = errno;
        }
        fd_ = -1;
    }
    open_ = false;
    if (written) return {};
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    return failure(error);
}

std::string OutputFile::commit(bool written) {
    if (!open_) return {};
    std::string error = finish_write(written);
    // An empty temporary_ means a stream or descriptor, whose bytes have already gone out; there
    // is nothing to rename.
    if (!error.empty() || temporary_.empty()) return error;
    if (std::rename(temporary_.c_str(), target_.path.c_str()) != 0) {
        int why = errno;
        unlink(temporary_.c_str());
        error = failure(why);
    }
    temporary_.clear();
    return error;
}

std::string OutputFile::commit_new(bool written, bool& taken) {
    taken = false;
    if (!open_) return {};
    std::string error = finish_write(written);
    if (!error.empty() || temporary_.empty()) return error;
    // link() refuses to replace an existing name, so two writers racing for
    // one name can never overwrite each other.
    if (link(temporary_.c_str(), target_.path.c_str()) != 0) {
        // A taken name is reported through the flag alone: the returned line stays empty, so
        // callers must look at both.
        taken = errno == EEXIST;
        if (!taken) error = failure(errno);
    }
    // After a successful link the file has two names and this removes the temporary one; after a
    // refused link it removes the only one.
    unlink(temporary_.c_str());
    temporary_.clear();
    return error;
}

// Runs from open and the destructor too. After a commit it finds fd_ at -1 and temporary_ empty,
// so a file already in place is not touched.
void OutputFile::abandon() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) unlink(temporary_.c_str());
    temporary_.clear();
    open_ = false;
}

// ---- paths that must not meet ---------------------------------------------

namespace {

// Who a path is: an existing file by device and inode, a name yet to be
// made by its real folder and its name.
struct Identity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    std::string name;

    bool operator==(const Identity& other) const {
        if (exists != other.exists) return false;
        return exists ? device == other.device && inode == other.inode : name == other.name;
    }
};

Identity identity_of(const std::string& path) {
    Identity id;
    struct stat st;
    int fd = named_descriptor(path);
    if ((fd >= 0 && fstat(fd, &st) == 0) || (fd < 0 && stat(path.c_str(), &st) == 0)) {
        id.exists = true;
        id.device = st.st_dev;
        id.inode = st.st_ino;
        return id;
    }
    OutputTarget target = resolve_output(path);
    std::string real = target.error.empty() ? target.path : path;
    std::string folder = folder_of(real);
    // The file is missing, so only its folder can be made canonical: "out/a.gif" and "./out/a.gif"
    // then compare equal. When the folder is missing too, realpath gives null and the folder is
    // used as spelled.
    char* canonical = realpath(folder.c_str(), nullptr);
    id.name = (canonical ? std::string(canonical) : folder) + "/" + name_of(real);
    std::free(canonical);
    return id;
}

Identity folder_identity_of(const std::string& path) {
    OutputTarget target = resolve_output(path);
    return identity_of(folder_of(target.error.empty() ? target.path : path));
}

bool digits(const std::string& text, std::size_t from, std::size_t to) {
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (text[i] < '0' || text[i] > '9') return false;
    return true;
}

bool ends_with(const std::string& text, const char* end) {
    const std::size_t n = std::strlen(end);
    return text.size() >= n && text.compare(text.size() - n, n, end) == 0;
}

std::string clash(const NamedPath& a, const NamedPath& b) {
    std::string line = a.option + " and " + b.option + " name the same file (" + b.path + "); ";
    return line + (a.written && b.written ? "each output needs a file of its own"
                                          : "an output must not replace what the run reads");
}

}  // namespace

// The names are matched loosely (any number of digits), so that a name the
// run could give is never missed.
bool capture_frame_name(const std::string& name) {
    return name.compare(0, 6, "frame-") == 0 && ends_with(name, ".png") && digits(name, 6, name.size() - 4);
}

bool xray_file_name(const std::string& name) {
    return name == "strokes.txt" || (ends_with(name, ".png") && digits(name, 0, name.size() - 4));
}

// Cuts the ending off and checks the label left: "frame-7-diff.png" leaves 7 characters, with the
// digit at index 6, and "end-actual.png" leaves 3.
bool diff_picture_name(const std::string& name) {
    for (const char* what : {"-expected.png", "-actual.png", "-diff.png"}) {
        if (!ends_with(name, what)) continue;
        const std::size_t label_end = name.size() - std::strlen(what);
        if (name.compare(0, label_end, "end") == 0 && label_end == 3) return true;
        if (name.compare(0, 6, "frame-") == 0 && digits(name, 6, label_end)) return true;
    }
    return false;
}

std::string shared_output_problem(const std::vector<NamedPath>& paths) {
    std::vector<Identity> ids;
    for (const NamedPath& p : paths) ids.push_back(identity_of(p.path));
    for (std::size_t i = 0; i < paths.size(); ++i)
        for (std::size_t j = i + 1; j < paths.size(); ++j) {
            const NamedPath &a = paths[i], &b = paths[j];
            if (!a.written && !b.written) continue;
            if (a.folder && b.folder) continue;
            if (ids[i] == ids[j]) return clash(a, b);
            const NamedPath* folder = a.folder ? &a : b.folder ? &b : nullptr;
            const NamedPath* file = folder == &a ? &b : &a;
            // The name is tested before the folder's identity is looked up: with a folder "shots"
            // of capture frames, "shots/frame-000001.png" clashes, while "shots/notes.txt" fails
            // on its name and costs no system call here.
            if (folder && folder->folder(name_of(file->path)) &&
                folder_identity_of(file->path) == ids[folder == &a ? i : j])
                return file->option + " names " + file->path + ", a file " + folder->option + " writes";
        }
    return {};
}

}  // namespace platform
