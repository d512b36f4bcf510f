#include "engine/video/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>

namespace engine::video {

static_assert(sizeof(graphics::Color32) == 4, "pictures are converted straight into RGBA pixels");

namespace {

std::string Why(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(code, text, sizeof text);
    return text;
}

// A video in memory, read through FFmpeg's custom I/O.
struct Memory {
    std::vector<std::uint8_t> bytes;
    std::int64_t at = 0;
};

int ReadMemory(void* opaque, std::uint8_t* out, int size) {
    auto* m = static_cast<Memory*>(opaque);
    const std::int64_t left = static_cast<std::int64_t>(m->bytes.size()) - m->at;
    if (left <= 0) return AVERROR_EOF;
    const int n = static_cast<int>(std::min<std::int64_t>(size, left));
    std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    const auto size = static_cast<std::int64_t>(m->bytes.size());
    if (whence & AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    if (to < 0 || to > size) return -1;
    m->at = to;
    return to;
}

// Our own failures say what went wrong; FFmpeg's lines on stderr would only repeat them.
void QuietFfmpeg() {
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
}

int Interrupted(void* flag) { return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

}  // namespace

struct VideoReader::Parts {
    std::string name;
    std::unique_ptr<Memory> memory;
    AVIOContext* io = nullptr;  // ours when reading from memory
    AVFormatContext* format = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    double timeBase = 0;
    std::int64_t startTs = 0;
    double frameDuration = 0.04;
    double length = 0;
    bool readEnded = false;     // the container has no more packets; the decoder was told
    bool decodeEnded = false;
    bool anyPicture = false;    // a picture was decoded in this reader's life
    std::int64_t nextIndex = 0;
    double lastTime = -1;

    ~Parts() {
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&format);
        if (io) {
            av_freep(&io->buffer);
            avio_context_free(&io);
        }
    }
};

VideoReader::VideoReader(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
VideoReader::~VideoReader() = default;

Result<std::unique_ptr<VideoReader>> VideoReader::Open(const std::string& address, const std::atomic<bool>* cancel) {
    QuietFfmpeg();
    auto p = std::make_unique<Parts>();
    p->name = address;
    if (address.empty()) return Fail("no video address given");
    p->format = avformat_alloc_context();
    if (!p->format) return Fail(address + ": out of memory");
    p->format->interrupt_callback.callback = &Interrupted;
    p->format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kAllowedProtocols, 0);
    av_dict_set(&options, "rw_timeout", "10000000", 0);  // microseconds without data before a read gives up
    const int opened = avformat_open_input(&p->format, address.c_str(), nullptr, &options);
    av_dict_free(&options);
    if (opened < 0) {
        p->format = nullptr;  // freed by the failed open
        return Fail(address + ": cannot be opened (" + Why(opened) + ")");
    }
    return Finish(std::move(p));
}

Result<std::unique_ptr<VideoReader>> VideoReader::FromBytes(std::vector<std::uint8_t> bytes, std::string name) {
    QuietFfmpeg();
    auto p = std::make_unique<Parts>();
    p->name = std::move(name);
    p->memory = std::make_unique<Memory>();
    p->memory->bytes = std::move(bytes);
    constexpr int kBuffer = 4096;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBuffer));
    if (!buffer) return Fail(p->name + ": out of memory");
    p->io = avio_alloc_context(buffer, kBuffer, 0, p->memory.get(), &ReadMemory, nullptr, &SeekMemory);
    if (!p->io) {
        av_free(buffer);
        return Fail(p->name + ": out of memory");
    }
    p->format = avformat_alloc_context();
    if (!p->format) return Fail(p->name + ": out of memory");
    p->format->pb = p->io;
    p->format->flags |= AVFMT_FLAG_CUSTOM_IO;
    const int opened = avformat_open_input(&p->format, nullptr, nullptr, nullptr);
    if (opened < 0) {
        p->format = nullptr;
        return Fail(p->name + ": not a video FFmpeg can read (" + Why(opened) + ")");
    }
    return Finish(std::move(p));
}

Result<std::unique_ptr<VideoReader>> VideoReader::Finish(std::unique_ptr<Parts> p) {
    const std::string& n = p->name;
    if (const int found = avformat_find_stream_info(p->format, nullptr); found < 0)
        return Fail(n + ": damaged video (" + Why(found) + ")");
    const AVCodec* codec = nullptr;
    p->stream = av_find_best_stream(p->format, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0);
    if (p->stream < 0 || !codec) return Fail(n + ": no video stream that can be decoded");
    AVStream* stream = p->format->streams[p->stream];
    const AVCodecParameters* params = stream->codecpar;
    if (params->width < 1 || params->height < 1 || params->width > kMaxDimension || params->height > kMaxDimension)
        return Fail(n + ": unsupported picture size");
    p->decoder = avcodec_alloc_context3(codec);
    if (!p->decoder || avcodec_parameters_to_context(p->decoder, params) < 0) return Fail(n + ": cannot set up the decoder");
    p->decoder->thread_count = 1;  // decoding stays on the worker that asked for it
    if (const int opened = avcodec_open2(p->decoder, codec, nullptr); opened < 0)
        return Fail(n + ": cannot open the decoder (" + Why(opened) + ")");
    p->packet = av_packet_alloc();
    p->frame = av_frame_alloc();
    if (!p->packet || !p->frame) return Fail(n + ": out of memory");

    p->timeBase = av_q2d(stream->time_base);
    p->startTs = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const AVRational rate = av_guess_frame_rate(p->format, stream, nullptr);
    const double fps = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0;
    p->frameDuration = fps >= 0.1 && fps <= 1000 ? 1.0 / fps : 0.04;
    if (p->format->duration != AV_NOPTS_VALUE && p->format->duration > 0)
        p->length = static_cast<double>(p->format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        p->length = static_cast<double>(stream->duration) * p->timeBase;
    return std::unique_ptr<VideoReader>(new VideoReader(std::move(p)));
}

Result<std::optional<VideoFrame>> VideoReader::Next() {
    Parts& p = *parts_;
    for (;;) {
        if (p.decodeEnded) return std::optional<VideoFrame>{};
        const int received = avcodec_receive_frame(p.decoder, p.frame);
        if (received == 0) {
            const int w = p.frame->width, h = p.frame->height;
            if (w < 1 || h < 1 || w > kMaxDimension || h > kMaxDimension) {
                av_frame_unref(p.frame);
                return Fail(p.name + ": unsupported picture size");
            }
            p.scaler = sws_getCachedContext(p.scaler, w, h, static_cast<AVPixelFormat>(p.frame->format), w, h,
                                            AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
            if (!p.scaler) {
                av_frame_unref(p.frame);
                return Fail(p.name + ": unsupported picture format");
            }
            VideoFrame out;
            out.width = w;
            out.height = h;
            out.pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
            std::uint8_t* planes[4] = {reinterpret_cast<std::uint8_t*>(out.pixels.data()), nullptr, nullptr, nullptr};
            int strides[4] = {w * 4, 0, 0, 0};
            sws_scale(p.scaler, p.frame->data, p.frame->linesize, 0, h, planes, strides);
            const std::int64_t ts = p.frame->best_effort_timestamp;
            double time = ts != AV_NOPTS_VALUE ? static_cast<double>(ts - p.startTs) * p.timeBase
                                               : p.lastTime + p.frameDuration;
            if (!(time >= p.lastTime)) time = p.lastTime < 0 ? 0 : p.lastTime + p.frameDuration;  // out of order or NaN
            out.time = std::max(0.0, time);
            p.lastTime = out.time;
            out.index = p.nextIndex++;
            p.anyPicture = true;
            av_frame_unref(p.frame);
            return std::optional<VideoFrame>(std::move(out));
        }
        if (received == AVERROR_EOF) {
            p.decodeEnded = true;
            if (!p.anyPicture) return Fail(p.name + ": no picture in the video could be decoded");
            return std::optional<VideoFrame>{};
        }
        if (received != AVERROR(EAGAIN)) return Fail(p.name + ": damaged video data (" + Why(received) + ")");

        // The decoder wants more: feed it the next packet of our stream.
        if (p.readEnded) {  // told already, yet it still wants data: nothing more will come
            p.decodeEnded = true;
            if (!p.anyPicture) return Fail(p.name + ": no picture in the video could be decoded");
            return std::optional<VideoFrame>{};
        }
        const int read = av_read_frame(p.format, p.packet);
        // The end of the data; a connection that broke off is a failure, not an end.
        const bool ended = read == AVERROR_EOF || (read < 0 && p.format->pb && avio_feof(p.format->pb) &&
                                                   p.format->pb->error == 0 && read != AVERROR_EXIT);
        if (ended) {
            p.readEnded = true;
            avcodec_send_packet(p.decoder, nullptr);
            continue;
        }
        if (read < 0) return Fail(p.name + ": cannot read on (" + Why(read) + ")");
        if (p.packet->stream_index == p.stream) {
            const int sent = avcodec_send_packet(p.decoder, p.packet);
            // A damaged packet costs its picture, not the video.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                av_packet_unref(p.packet);
                return Fail(p.name + ": damaged video data (" + Why(sent) + ")");
            }
        }
        av_packet_unref(p.packet);
    }
}

Status VideoReader::Rewind() {
    Parts& p = *parts_;
    int sought = av_seek_frame(p.format, p.stream, p.startTs, AVSEEK_FLAG_BACKWARD);
    if (sought < 0) sought = avformat_seek_file(p.format, -1, std::numeric_limits<std::int64_t>::min(), 0, 0, 0);
    if (sought < 0) return Fail(p.name + ": cannot go back to the start (" + Why(sought) + ")");
    avcodec_flush_buffers(p.decoder);
    p.readEnded = p.decodeEnded = false;
    p.nextIndex = 0;
    p.lastTime = -1;
    return Ok();
}

int VideoReader::width() const { return parts_->decoder->width; }
int VideoReader::height() const { return parts_->decoder->height; }
double VideoReader::FrameRate() const { return 1.0 / parts_->frameDuration; }
double VideoReader::FrameDuration() const { return parts_->frameDuration; }
double VideoReader::Length() const { return parts_->length; }
double VideoReader::EndTime() const { return parts_->lastTime < 0 ? 0 : parts_->lastTime + parts_->frameDuration; }
const std::string& VideoReader::name() const { return parts_->name; }

}  // namespace engine::video
