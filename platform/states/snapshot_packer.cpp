// zstd on a thread of its own natively; in place in the browser build.
#include "platform/states/snapshot_packer.h"

#ifdef __EMSCRIPTEN__
#include "platform/states/save_state.h"
#else
#include <zstd.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#endif

namespace platform {

std::size_t PackJob::bytes() const {
    return raw_.capacity() + (done() ? packed_.capacity() : SnapshotPacker::bound(raw_.size()));
}

#ifdef __EMSCRIPTEN__

struct SnapshotPacker::Worker {};

SnapshotPacker::SnapshotPacker() = default;
SnapshotPacker::~SnapshotPacker() = default;

void SnapshotPacker::pack(std::shared_ptr<PackJob> job) {
    job->packed_ = pack_bytes(job->raw_, 1);
    job->done_.store(true, std::memory_order_release);
}

void SnapshotPacker::wait(const PackJob&) {}

// Stored blocks: five bytes a block of 65,535, the stream's header and
// checksum.
std::size_t SnapshotPacker::bound(std::size_t size) { return size + (size / 65535 + 1) * 5 + 16; }

bool SnapshotPacker::unpack(std::string_view packed, std::size_t raw_size, std::string& out) {
    return unpack_bytes(packed, raw_size, out);
}

#else

namespace {

// zstd's fastest regular level: a 2.4 MB image packs in 1 to 3 ms to less
// than zlib's fastest makes in 4 to 11 ms.
constexpr int packing_level = 1;

}  // namespace

// The thread, started with the first job. The mutex guards next and stop;
// a job's done flag is set under it too, so that wait() sees it.
struct SnapshotPacker::Worker {
    std::mutex mutex;
    std::condition_variable changed;
    std::shared_ptr<PackJob> next;
    bool stop = false;
    std::thread thread;

    void run() {
        ZSTD_CCtx* context = ZSTD_createCCtx();
        for (;;) {
            std::shared_ptr<PackJob> job;
            {
                std::unique_lock<std::mutex> lock(mutex);
                changed.wait(lock, [this] { return stop || next != nullptr; });
                if (stop) break;
                job = std::move(next);
            }
            std::string packed(bound(job->raw_.size()), '\0');
            const std::size_t size = context == nullptr ? ZSTD_compress(packed.data(), packed.size(), job->raw_.data(),
                                                                        job->raw_.size(), packing_level)
                                                        : ZSTD_compressCCtx(context, packed.data(), packed.size(),
                                                                            job->raw_.data(), job->raw_.size(),
                                                                            packing_level);
            // Packing into its bound cannot fail; if it did, the job would
            // hold bytes that do not unpack, and a re-run from it says so.
            packed.resize(ZSTD_isError(size) ? 0 : size);
            packed.shrink_to_fit();
            {
                std::lock_guard<std::mutex> lock(mutex);
                job->packed_ = std::move(packed);
                job->done_.store(true, std::memory_order_release);
            }
            changed.notify_all();
        }
        ZSTD_freeCCtx(context);
    }
};

SnapshotPacker::SnapshotPacker() : worker_(std::make_unique<Worker>()) {}

SnapshotPacker::~SnapshotPacker() {
    if (!worker_->thread.joinable()) return;
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->stop = true;
    }
    worker_->changed.notify_all();
    worker_->thread.join();
}

void SnapshotPacker::pack(std::shared_ptr<PackJob> job) {
    if (std::shared_ptr<PackJob> before = last_.lock()) wait(*before);
    last_ = job;
    if (!worker_->thread.joinable()) worker_->thread = std::thread([w = worker_.get()] { w->run(); });
    {
        std::lock_guard<std::mutex> lock(worker_->mutex);
        worker_->next = std::move(job);
    }
    worker_->changed.notify_all();
}

void SnapshotPacker::wait(const PackJob& job) {
    if (job.done()) return;
    std::unique_lock<std::mutex> lock(worker_->mutex);
    worker_->changed.wait(lock, [&job] { return job.done(); });
}

std::size_t SnapshotPacker::bound(std::size_t size) { return ZSTD_compressBound(size); }

bool SnapshotPacker::unpack(std::string_view packed, std::size_t raw_size, std::string& out) {
    out.resize(raw_size);
    const std::size_t size = ZSTD_decompress(out.data(), out.size(), packed.data(), packed.size());
    return !ZSTD_isError(size) && size == raw_size;
}

#endif

}  // namespace platform
