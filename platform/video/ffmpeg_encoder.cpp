// The video encoder module: pictures through FFmpeg's encoder and muxer
// into the descriptor the writer opened (see video_writer.h for the
// formats). Every frame is flushed to the file as soon as it is encoded, as
// a cluster (Matroska) or fragment (MP4) of its own, so a file cut short
// plays up to its last whole frame.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include <sys/stat.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include "platform/video/video_encoder.h"

namespace platform {

namespace {

// One row ties a name from the request to FFmpeg's muxer and encoder names and to the pixel layout
// the encoder is fed. The code branches on these values: fill() and start_file() on pixels,
// set_encoder_options() on the encoder name, where an encoder that is neither ffv1 nor libx264
// gets the VP9 options.
struct Format {
    const char* name;
    const char* muxer;
    const char* encoder;
    AVPixelFormat pixels;
};

// FFV1 keeps BGR0 as it is given, exactly; the others take 4:2:0 YUV.
constexpr Format formats[] = {
    {"mkv", "matroska", "ffv1", AV_PIX_FMT_BGR0},
    {"mp4", "mp4", "libx264", AV_PIX_FMT_YUV420P},
    {"webm", "webm", "libvpx-vp9", AV_PIX_FMT_YUV420P},
};

const Format* format_named(const std::string& name) {
    for (const Format& f : formats)
        if (name == f.name) return &f;
    return nullptr;
}

std::string av_error_text(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(error, text, sizeof text);
    return text;
}

// The picture through its palette as BGR0, into rows of the given pitch.
void expand(const Picture& picture, uint8_t* out, int pitch) {
    // BGR0 is blue, green, red, zero in memory, so blue goes in the low byte of a little-endian
    // word. Palette entry {255, 128, 0} becomes 0x00FF8000, stored as 00 80 FF 00.
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i)
        colours[i] = uint32_t{picture.palette[i][2]} | uint32_t{picture.palette[i][1]} << 8 |
                     uint32_t{picture.palette[i][0]} << 16;
    for (int y = 0; y < picture.height; ++y) {
        const uint8_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * picture.width;
        // FFmpeg may pad its rows, so the output steps by pitch while the picture's own rows are
        // packed at width bytes.
        uint8_t* line = out + static_cast<std::ptrdiff_t>(y) * pitch;
        for (int x = 0; x < picture.width; ++x) std::memcpy(line + 4 * x, &colours[row[x]], 4);
    }
}

class FfmpegEncoder : public VideoEncoder {
  public:
    // start_file() can stop half way, so members may still be null here; FFmpeg's free calls used
    // without a test accept that. stream_ belongs to muxer_ and goes with it, and the descriptor
    // is left open because the writer owns it.
    ~FfmpegEncoder() override {
        sws_freeContext(scaler_);
        av_packet_free(&packet_);
        av_frame_free(&bgr_);
        av_frame_free(&frame_);
        avcodec_free_context(&codec_);
        if (muxer_) avformat_free_context(muxer_);
        if (io_) {
            // The buffer is freed through io_ because FFmpeg may have replaced the one passed in,
            // and avio_context_free does not free it.
            av_freep(&io_->buffer);
            avio_context_free(&io_);
        }
    }

    // Looks the names up and creates nothing, so it can be called before there is an output file.
    std::string check(const std::string& name) override {
        const Format* format = format_named(name);
        if (!format) return "not a video format: " + name;
        if (!avcodec_find_encoder_by_name(format->encoder))
            return std::string("this FFmpeg has no ") + format->encoder + " encoder";
        if (!av_guess_format(format->muxer, nullptr, nullptr))
            return std::string("this FFmpeg has no ") + format->muxer + " muxer";
        return "";
    }

    std::string add(const VideoStart& start, uint64_t frame, const Picture& picture) override {
        // The header needs the picture size, so the file is started by the first picture. A start
        // that fails is not tried again: encode_loop() stops at the first error.
        if (!started_) {
            if (std::string error = start_file(start, picture.width, picture.height, frame); !error.empty())
                return error;
        }
        if (!fill(picture)) return "out of memory";
        // Times count from the first frame taken, in ticks of one refresh. If the video starts at
        // frame 100, frame 103 gets 3, which is 0.05 s at 60 Hz.
        frame_->pts = static_cast<int64_t>(frame - first_frame_);
        return send(frame_);
    }

    std::string end() override {
        // With no picture there is no header to close; the writer sees frames_written() at 0 and
        // drops the file.
        if (!started_) return "";
        // The encoder may still hold pictures, and their packets must reach the muxer before the
        // trailer does.
        if (std::string error = send(nullptr); !error.empty()) return error;
        const int trailer = av_write_trailer(muxer_);
        avio_flush(io_);
        // The trailer can succeed into the buffer and fail at the flush, so write_error_ is looked
        // at as well.
        if (trailer < 0 || write_error_ != 0) return write_failure(trailer);
        return "";
    }

    uint64_t frames_written() const override { return written_; }
    uint64_t last_written() const override { return last_written_; }

  private:
    // FFmpeg calls this with its buffer to empty. A short write goes on from where it stopped and
    // an interrupted one is repeated; a write of 0 bytes counts as EIO, or the loop might never
    // end.
    static int write_packet(void* opaque, uint8_t* data, int size) {
        auto* self = static_cast<FfmpegEncoder*>(opaque);
        while (size > 0) {
            const ssize_t n = ::write(self->fd_, data, static_cast<std::size_t>(size));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                self->write_error_ = n < 0 ? errno : EIO;
                return AVERROR(self->write_error_);
            }
            data += n;
            size -= static_cast<int>(n);
        }
        return 0;
    }

    static int64_t seek(void* opaque, int64_t offset, int whence) {
        auto* self = static_cast<FfmpegEncoder*>(opaque);
        // FFmpeg asks for the file's size through this same callback; the position must not move.
        if (whence == AVSEEK_SIZE) {
            struct stat st {};
            return fstat(self->fd_, &st) == 0 ? st.st_size : AVERROR(errno);
        }
        // AVSEEK_FORCE is FFmpeg's own flag and would make whence invalid for lseek.
        const off_t at = lseek(self->fd_, offset, whence & ~AVSEEK_FORCE);
        return at < 0 ? AVERROR(errno) : at;
    }

    // The errno comes first because it names the real cause, and because error may be a success
    // code when the failure showed up at a flush.
    std::string write_failure(int error) const {
        return "cannot write: " +
               (write_error_ != 0 ? std::string(std::strerror(write_error_)) : av_error_text(error));
    }

    void set_encoder_options(AVDictionary** options, int quality) {
        const std::string q = std::to_string(quality);
        // FFV1 is lossless, so quality is not used. Slices and their checksums need level 3, and
        // four threads match the four slices; this replaces the thread count start_file() set.
        if (std::strcmp(format_->encoder, "ffv1") == 0) {
            av_dict_set(options, "level", "3", 0);
            av_dict_set(options, "slicecrc", "1", 0);
            av_dict_set(options, "slices", "4", 0);
            codec_->thread_count = 4;
        } else if (std::strcmp(format_->encoder, "libx264") == 0) {
            av_dict_set(options, "crf", q.c_str(), 0);
            av_dict_set(options, "preset", "veryfast", 0);
        } else {
            av_dict_set(options, "crf", q.c_str(), 0);
            // For VP9 a bit rate of 0 makes crf a constant quality; with a rate set, crf would
            // just bound the quality.
            av_dict_set(options, "b", "0", 0);
            av_dict_set(options, "deadline", "realtime", 0);
            av_dict_set(options, "cpu-used", "8", 0);
            av_dict_set(options, "row-mt", "1", 0);
            // No look-ahead, so the encoder does not hold pictures back before giving out packets.
            av_dict_set(options, "lag-in-frames", "0", 0);
        }
    }

    // The muxer, the stream and the encoder for pictures of this size.
    std::string start_file(const VideoStart& start, int width, int height, uint64_t first_frame) {
        format_ = format_named(start.format);
        if (!format_) return "not a video format: " + start.format;
        fd_ = start.descriptor;
        width_ = width;
        height_ = height;
        first_frame_ = first_frame;
        struct stat st {};
        // A pipe or device cannot seek. The muxer is then given no seek callback and writes
        // straight through.
        const bool seekable = fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
        av_log_set_level(AV_LOG_ERROR);

        const AVCodec* encoder = avcodec_find_encoder_by_name(format_->encoder);
        if (!encoder) return std::string("this FFmpeg has no ") + format_->encoder + " encoder";
        if (avformat_alloc_output_context2(&muxer_, nullptr, format_->muxer, nullptr) < 0 || !muxer_)
            return std::string("this FFmpeg has no ") + format_->muxer + " muxer";
        constexpr int io_size = 1 << 16;
        auto* io_buffer = static_cast<unsigned char*>(av_malloc(io_size));
        io_ = io_buffer ? avio_alloc_context(io_buffer, io_size, 1, this, nullptr, &FfmpegEncoder::write_packet,
                                             seekable ? &FfmpegEncoder::seek : nullptr)
                        : nullptr;
        if (!io_) return "out of memory";
        io_->seekable = seekable ? AVIO_SEEKABLE_NORMAL : 0;
        muxer_->pb = io_;
        // Tells FFmpeg that the I/O context is ours, so it does not close it; the destructor frees
        // it.
        muxer_->flags |= AVFMT_FLAG_CUSTOM_IO;

        codec_ = avcodec_alloc_context3(encoder);
        stream_ = avformat_new_stream(muxer_, nullptr);
        if (!codec_ || !stream_) return "out of memory";
        codec_->width = width;
        codec_->height = height;
        codec_->pix_fmt = format_->pixels;
        // One tick is one shown frame, which is what add() counts in.
        codec_->time_base = AVRational{1, start.refresh_hz};
        codec_->framerate = AVRational{start.refresh_hz, 1};
        codec_->thread_count = 0;
        codec_->max_b_frames = 0;  // frames leave the encoder in order: a cut file ends on a whole frame
        // These tags tell a player how to turn the YUV back into RGB: BT.601 in limited range, as
        // swscale converts by default. BGR0 is not converted and needs none.
        if (format_->pixels == AV_PIX_FMT_YUV420P) {
            codec_->colorspace = AVCOL_SPC_SMPTE170M;
            codec_->color_primaries = AVCOL_PRI_SMPTE170M;
            codec_->color_trc = AVCOL_TRC_SMPTE170M;
            codec_->color_range = AVCOL_RANGE_MPEG;
            // At most two seconds between key frames: 120 frames at 60 Hz.
            codec_->gop_size = 2 * start.refresh_hz;
        }
        // Such formats keep the codec's setup data in the file header, so the encoder must be told
        // before it is opened to put it there.
        if (muxer_->oformat->flags & AVFMT_GLOBALHEADER) codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        AVDictionary* options = nullptr;
        set_encoder_options(&options, start.quality);
        const int opened = avcodec_open2(codec_, encoder, &options);
        av_dict_free(&options);
        if (opened < 0)
            return std::string("cannot start the ") + format_->encoder + " encoder: " + av_error_text(opened);
        // Must follow avcodec_open2, which fills in the setup data copied here.
        if (avcodec_parameters_from_context(stream_->codecpar, codec_) < 0) return "out of memory";
        // This is a request: avformat_write_header may choose another time base, which is why
        // send() rescales each packet.
        stream_->time_base = codec_->time_base;
        stream_->avg_frame_rate = codec_->framerate;

        AVDictionary* mux_options = nullptr;
        // The index at the start is left empty and each fragment carries its own, so the file can
        // be played without a completed trailer.
        if (std::strcmp(format_->muxer, "mp4") == 0)
            av_dict_set(&mux_options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        const int header = avformat_write_header(muxer_, &mux_options);
        av_dict_free(&mux_options);
        if (header < 0) return write_failure(header);
        // Pushes the header out now, so that a full disk is reported before any picture is
        // encoded.
        avio_flush(io_);
        if (write_error_ != 0) return write_failure(AVERROR(write_error_));

        frame_ = av_frame_alloc();
        packet_ = av_packet_alloc();
        if (!frame_ || !packet_) return "out of memory";
        frame_->format = codec_->pix_fmt;
        frame_->width = width;
        frame_->height = height;
        if (av_frame_get_buffer(frame_, 0) < 0) return "out of memory";
        // Set last, so that add() and end() use the encoder once all its parts exist.
        started_ = true;
        return "";
    }

    // Fills the frame from the picture; a picture of another size than the
    // video's is scaled to it.
    bool fill(const Picture& picture) {
        // The encoder may still refer to the buffers of an earlier picture; this gives the frame
        // fresh ones in that case, so that picture is not overwritten.
        if (av_frame_make_writable(frame_) < 0) return false;
        // Same layout and size: the colours go straight into the frame, with no scaler to alter
        // them.
        if (format_->pixels == AV_PIX_FMT_BGR0 && picture.width == width_ && picture.height == height_) {
            expand(picture, frame_->data[0], frame_->linesize[0]);
            return true;
        }
        // The intermediate frame is kept from picture to picture and made again when the picture's
        // size changes.
        if (!bgr_ || bgr_->width != picture.width || bgr_->height != picture.height) {
            av_frame_free(&bgr_);
            bgr_ = av_frame_alloc();
            if (!bgr_) return false;
            bgr_->format = AV_PIX_FMT_BGR0;
            bgr_->width = picture.width;
            bgr_->height = picture.height;
            if (av_frame_get_buffer(bgr_, 0) < 0) return false;
        }
        expand(picture, bgr_->data[0], bgr_->linesize[0]);
        // Reuses the scaler while sizes and formats stay the same. SWS_POINT takes the nearest
        // pixel, so enlarged pixels keep hard edges.
        scaler_ = sws_getCachedContext(scaler_, picture.width, picture.height, AV_PIX_FMT_BGR0, width_, height_,
                                       codec_->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        if (!scaler_) return false;
        sws_scale(scaler_, bgr_->data, bgr_->linesize, 0, picture.height, frame_->data, frame_->linesize);
        return true;
    }

    // Sends a frame (nullptr: the end) and writes every packet that comes
    // out, each flushed whole to the file.
    std::string send(AVFrame* input) {
        const int sent = avcodec_send_frame(codec_, input);
        // AVERROR_EOF means the encoder was already told the end; what it still holds is drained
        // below.
        if (sent < 0 && sent != AVERROR_EOF) return "cannot encode: " + av_error_text(sent);
        for (;;) {
            const int received = avcodec_receive_packet(codec_, packet_);
            // The normal ways out: the encoder wants another picture, or it is drained. One
            // picture may yield no packet yet.
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) return "";
            if (received < 0) return "cannot encode: " + av_error_text(received);
            // Taken before the rescale changes pts and the unref clears it. With first_frame_ 100,
            // pts 3 is shown frame 103.
            const uint64_t shown = first_frame_ + static_cast<uint64_t>(packet_->pts);
            av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
            packet_->stream_index = stream_->index;
            int result = av_write_frame(muxer_, packet_);
            if (result >= 0) result = av_write_frame(muxer_, nullptr);  // out as a cluster or fragment now
            // Two buffers lie before the file: the muxer's, emptied by the null packet above, and
            // the I/O context's, emptied here.
            if (result >= 0) avio_flush(io_);
            av_packet_unref(packet_);
            if (result < 0 || write_error_ != 0) return write_failure(result);
            // Counted after the flush went through, so a frame that failed part way is left out of
            // what the writer reports.
            ++written_;
            last_written_ = shown;
        }
    }

    const Format* format_ = nullptr;
    int fd_ = -1;
    int write_error_ = 0;  // errno of the first failed write
    AVFormatContext* muxer_ = nullptr;
    AVIOContext* io_ = nullptr;
    AVCodecContext* codec_ = nullptr;
    AVStream* stream_ = nullptr;
    AVFrame* frame_ = nullptr;  // in the codec's pixel format
    AVFrame* bgr_ = nullptr;    // the picture through its palette, when it must be converted
    AVPacket* packet_ = nullptr;
    SwsContext* scaler_ = nullptr;
    int width_ = 0, height_ = 0;
    uint64_t first_frame_ = 0;
    bool started_ = false;
    uint64_t written_ = 0, last_written_ = 0;
};

}  // namespace

}  // namespace platform

// C linkage keeps the name unmangled for dlsym; the caller owns the encoder.
extern "C" platform::VideoEncoder* suite_video_encoder_new() { return new platform::FfmpegEncoder(); }
