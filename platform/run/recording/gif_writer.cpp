// The GIF writer, on giflib.
#include "platform/run/recording/gif_writer.h"

#include <gif_lib.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstdio>
#include <cstring>

namespace platform {

namespace {

using ColourWords = uint32_t[256];

void colour_words(const Picture& picture, ColourWords& words) {
    for (int i = 0; i < 256; ++i)
        words[i] = static_cast<uint32_t>(picture.palette[i][0]) << 16 |
                   static_cast<uint32_t>(picture.palette[i][1]) << 8 | picture.palette[i][2];
}

// The picture on a canvas of the first frame's size: a mode change (the
// text screen at a program's end) shows at the top left on black.
Picture fit_to_canvas(const Picture& picture, int width, int height) {
    if (picture.width == width && picture.height == height) return picture;
    Picture canvas;
    canvas.width = width;
    canvas.height = height;
    std::memcpy(canvas.palette, picture.palette, sizeof canvas.palette);
    // A black entry for the margin: one the palette has, else an unused one made black.
    int black = -1;
    bool used[256] = {};
    for (uint8_t index : picture.pixels) used[index] = true;
    for (int i = 0; i < 256 && black < 0; ++i)
        if (picture.palette[i][0] == 0 && picture.palette[i][1] == 0 && picture.palette[i][2] == 0) black = i;
    for (int i = 255; i >= 0 && black < 0; --i)
        if (!used[i]) black = i;
    if (black < 0) black = 0;
    std::memset(canvas.palette[black], 0, 3);
    canvas.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
                         static_cast<uint8_t>(black));
    int w = std::min(width, picture.width), h = std::min(height, picture.height);
    for (int y = 0; y < h; ++y)
        std::memcpy(&canvas.pixels[static_cast<std::size_t>(y) * width],
                    &picture.pixels[static_cast<std::size_t>(y) * picture.width], static_cast<std::size_t>(w));
    return canvas;
}

ColorMapObject* colour_map(const Picture& picture, int size = 256) {
    GifColorType colours[256];
    for (int i = 0; i < size; ++i) colours[i] = {picture.palette[i][0], picture.palette[i][1], picture.palette[i][2]};
    return GifMakeMapObject(size, colours);
}

}  // namespace

GifWriter::~GifWriter() {
    if (gif_ == nullptr) return;
    int error;
    EGifCloseFile(static_cast<GifFileType*>(gif_), &error);
    output_.abandon();
}

std::string GifWriter::open(const std::string& path, int refresh_hz, int fps) {
    path_ = path;
    refresh_hz_ = std::max(refresh_hz, 1);
    fps_ = std::clamp(fps, 1, 50);
    std::string problem = output_.open(path);
    if (!problem.empty()) return problem;
    int fd = output_.take_descriptor();
    int error = 0;
    GifFileType* gif = EGifOpenFileHandle(fd, &error);
    if (gif == nullptr) {
        ::close(fd);
        output_.abandon();
        const char* why = GifErrorString(error);
        return "cannot write " + path + (why ? std::string(": ") + why : std::string());
    }
    gif_ = gif;
    open_ = true;
    return {};
}

void GifWriter::fail() {
    failed_ = true;
    failed_errno_ = errno;
}

uint64_t GifWriter::frame_at_tick(uint64_t n) const {
    // Frame first + j appears j / refresh_hz seconds after the first.
    return first_frame_ + n * static_cast<uint64_t>(refresh_hz_) / static_cast<uint64_t>(fps_);
}

uint64_t GifWriter::tick_centiseconds(uint64_t n) const { return n * 100u / static_cast<uint64_t>(fps_); }

bool GifWriter::start_file(const Picture& first) {
    GifFileType* gif = static_cast<GifFileType*>(gif_);
    EGifSetGifVersion(gif, true);
    ColorMapObject* map = colour_map(first);
    bool ok = map != nullptr && EGifPutScreenDesc(gif, first.width, first.height, 8, 0, map) == GIF_OK;
    GifFreeMapObject(map);
    // Loop for ever.
    static const uint8_t loop[3] = {1, 0, 0};
    ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
         EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0") == GIF_OK && EGifPutExtensionBlock(gif, 3, loop) == GIF_OK &&
         EGifPutExtensionTrailer(gif) == GIF_OK;
    global_ = first;
    shown_ = Picture{};
    return ok;
}

void GifWriter::add(uint64_t frame, const Picture& picture) {
    if (!open_ || failed_) return;
    if (first_frame_ == 0) {
        if (!start_file(picture)) fail();
        first_frame_ = frame;
        latest_ = picture;
    } else {
        if (frame <= latest_frame_) return;  // frames come in order
        // Pictures due before this frame came (frames the caller skipped)
        // show the one before it.
        for (; frame_at_tick(next_tick_) < frame; ++next_tick_) show_latest(next_tick_);
        latest_ = fit_to_canvas(picture, global_.width, global_.height);
    }
    latest_frame_ = frame;
    latest_in_gif_ = false;
    for (; frame_at_tick(next_tick_) == frame; ++next_tick_) show_latest(next_tick_);
}

void GifWriter::show_latest(uint64_t tick) {
    if (latest_in_gif_) return;  // the pending picture simply lasts longer
    keep(tick, latest_);
    latest_in_gif_ = true;
}

// Makes the picture the pending one from this tick on, unless it looks
// exactly like what the GIF already shows (then that lasts longer).
void GifWriter::keep(uint64_t tick, const Picture& picture) {
    int left = 0, top = 0, right = picture.width - 1, bottom = picture.height - 1;
    std::vector<bool> changed;
    if (!shown_.pixels.empty()) {
        ColourWords now, before;
        colour_words(picture, now);
        colour_words(shown_, before);
        changed.resize(picture.pixels.size());
        left = picture.width, top = picture.height, right = -1, bottom = -1;
        for (int y = 0; y < picture.height; ++y)
            for (int x = 0; x < picture.width; ++x) {
                std::size_t i = static_cast<std::size_t>(y) * picture.width + x;
                if (now[picture.pixels[i]] == before[shown_.pixels[i]]) continue;
                changed[i] = true;
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        if (right < 0) return;
    }
    if (have_pending_) flush_pending(tick);
    pending_tick_ = tick;
    pending_left_ = left, pending_top_ = top;
    pending_width_ = right - left + 1, pending_height_ = bottom - top + 1;
    std::memcpy(pending_.palette, picture.palette, sizeof pending_.palette);

    // Unchanged pixels inside the rectangle become transparent, in an index
    // no changed pixel uses, so that they cost nothing but a long run.
    bool used[256] = {};
    pending_transparent_ = -1;
    if (!changed.empty()) {
        for (std::size_t i = 0; i < picture.pixels.size(); ++i)
            if (changed[i]) used[picture.pixels[i]] = true;
        for (int i = 0; i < 256 && pending_transparent_ < 0; ++i)
            if (!used[i]) pending_transparent_ = i;
    }
    if (pending_transparent_ >= 0 && !transparency_pays(picture, changed, left, top)) pending_transparent_ = -1;
    pending_.width = pending_width_, pending_.height = pending_height_;
    pending_.pixels.resize(static_cast<std::size_t>(pending_width_) * pending_height_);
    for (int y = 0; y < pending_height_; ++y)
        for (int x = 0; x < pending_width_; ++x) {
            std::size_t from = static_cast<std::size_t>(top + y) * picture.width + (left + x);
            bool keep_pixel = changed.empty() || changed[from] || pending_transparent_ < 0;
            pending_.pixels[static_cast<std::size_t>(y) * pending_width_ + x] =
                keep_pixel ? picture.pixels[from] : static_cast<uint8_t>(pending_transparent_);
        }
    compact_colours();
    shown_ = picture;
    have_pending_ = true;
}

// Whether unchanged pixels shown transparent break the rectangle into fewer
// runs than the picture itself: where most of it changed (a flight), the
// picture's own long runs of sky compress better than a patchwork.
bool GifWriter::transparency_pays(const Picture& picture, const std::vector<bool>& changed, int left, int top) const {
    uint64_t runs_plain = 0, runs_transparent = 0;
    for (int y = 0; y < pending_height_; ++y) {
        int plain = -1, transparent = -1;
        for (int x = 0; x < pending_width_; ++x) {
            std::size_t from = static_cast<std::size_t>(top + y) * picture.width + (left + x);
            int value = picture.pixels[from];
            runs_plain += value != plain;
            plain = value;
            if (!changed[from]) value = pending_transparent_;
            runs_transparent += value != transparent;
            transparent = value;
        }
    }
    return runs_transparent <= runs_plain;
}

// Renumbers the pending image's colours 0, 1, 2 ... in the order they first
// appear, one number per distinct colour (and one for transparent), into a
// palette of the next power of two: an image of few colours then codes in
// fewer bits, and LZW makes it much smaller.
void GifWriter::compact_colours() {
    ColourWords words;
    colour_words(pending_, words);
    int number[256];
    std::fill(std::begin(number), std::end(number), -1);
    uint32_t colours[256];
    int count = 0, transparent = -1;
    for (uint8_t& pixel : pending_.pixels) {
        if (number[pixel] < 0) {
            int found = -1;
            if (pixel != pending_transparent_)
                for (int j = 0; j < count && found < 0; ++j)
                    if (j != transparent && colours[j] == words[pixel]) found = j;
            if (found < 0) {
                found = count++;
                colours[found] = words[pixel];
                if (pixel == pending_transparent_) transparent = found;
            }
            number[pixel] = found;
        }
        pixel = static_cast<uint8_t>(number[pixel]);
    }
    pending_transparent_ = transparent;
    pending_bits_ = 1;
    while ((1 << pending_bits_) < count) ++pending_bits_;
    std::memset(pending_.palette, 0, sizeof pending_.palette);
    for (int j = 0; j < count; ++j) {
        pending_.palette[j][0] = static_cast<uint8_t>(colours[j] >> 16);
        pending_.palette[j][1] = static_cast<uint8_t>(colours[j] >> 8);
        pending_.palette[j][2] = static_cast<uint8_t>(colours[j]);
    }
}

void GifWriter::flush_pending(uint64_t until_tick) {
    have_pending_ = false;
    if (failed_) return;
    GifFileType* gif = static_cast<GifFileType*>(gif_);
    uint64_t delay = tick_centiseconds(until_tick) - tick_centiseconds(pending_tick_);
    GraphicsControlBlock control{};
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = static_cast<int>(std::min<uint64_t>(delay, 65535));
    control.TransparentColor = pending_transparent_ < 0 ? NO_TRANSPARENT_COLOR : pending_transparent_;
    GifByteType extension[4];
    EGifGCBToExtension(&control, extension);
    ColorMapObject* map = colour_map(pending_, 1 << pending_bits_);
    bool ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK &&
              map != nullptr && EGifPutImageDesc(gif, pending_left_, pending_top_, pending_width_, pending_height_, false, map) == GIF_OK;
    GifFreeMapObject(map);
    for (int y = 0; ok && y < pending_height_; ++y)
        ok = EGifPutLine(gif, &pending_.pixels[static_cast<std::size_t>(y) * pending_width_], pending_width_) == GIF_OK;
    if (!ok) fail();
    ++frames_written_;
}

std::string GifWriter::finish() {
    if (!open_) return {};
    open_ = false;
    // The last frame lasts until the next would have come: the pictures
    // due by then are all taken, so the pending one ends at the next tick.
    if (have_pending_) flush_pending(next_tick_);
    int error = 0;
    GifFileType* gif = static_cast<GifFileType*>(gif_);
    gif_ = nullptr;
    bool closed = EGifCloseFile(gif, &error) == GIF_OK;
    if (first_frame_ == 0) {
        output_.abandon();
        return "no frame was shown: " + path_ + " not written";
    }
    if (failed_ || !closed) {
        // The system's reason says more than giflib's "failed to write";
        // giflib's own code names the rest.
        bool system = error == E_GIF_ERR_WRITE_FAILED || error == E_GIF_ERR_CLOSE_FAILED;
        const char* why = error != 0 && !system ? GifErrorString(error) : nullptr;
        if (failed_) errno = failed_errno_;
        std::string problem = output_.commit(false);
        return why ? "cannot write " + path_ + ": " + why : problem;
    }
    return output_.commit(true);
}

}  // namespace platform
