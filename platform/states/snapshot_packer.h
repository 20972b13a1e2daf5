// Packs the rewind timeline's snapshots away from the frame. Natively a
// thread of the packer's own packs with zstd's fastest level, one image at
// a time, so the frame that takes a snapshot only copies the state; the
// browser build (one thread, no zstd) packs at once, as zlib's stored
// blocks (platform/page/zlib_stored.h).
//
//   auto job = std::make_shared<PackJob>(image);
//   packer.pack(job);            // returns at once; waits first only for the job before
//   ... job->done() ... job->take_packed()   or   packer.wait(*job)
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

// One raw image on its way to being packed. Its raw bytes do not change
// until done (then take_raw may take them), so the timeline may re-run
// from them while they are packed.
class PackJob {
  public:
    explicit PackJob(std::string raw) : raw_(std::move(raw)) {}
    const std::string& raw() const { return raw_; }
    bool done() const { return done_.load(std::memory_order_acquire); }
    // The bytes held now: the raw image and the packed one (while it is
    // packed, the room it is packed into).
    std::size_t bytes() const;
    // Once done: the packed bytes, and the raw image's, which the job no
    // longer holds.
    std::string take_packed() { return std::move(packed_); }
    std::string take_raw() { return std::move(raw_); }

  private:
    friend class SnapshotPacker;
    std::string raw_;
    std::string packed_;
    std::atomic<bool> done_{false};
};

class SnapshotPacker {
  public:
    SnapshotPacker();
    ~SnapshotPacker();  // after the job in hand is packed
    SnapshotPacker(const SnapshotPacker&) = delete;
    SnapshotPacker& operator=(const SnapshotPacker&) = delete;

    // Packs job, one at a time: first waits until the one before is done
    // (at most one image is ever in flight).
    void pack(std::shared_ptr<PackJob> job);
    // Until job is done.
    void wait(const PackJob& job);

    // The most bytes packing size bytes makes.
    static std::size_t bound(std::size_t size);
    // Back to exactly raw_size bytes; false for bytes that do not unpack so.
    static bool unpack(std::string_view packed, std::size_t raw_size, std::string& out);

  private:
    struct Worker;
    std::unique_ptr<Worker> worker_;
    std::weak_ptr<PackJob> last_;  // the job given last, while someone holds it
};

}  // namespace platform
