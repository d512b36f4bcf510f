/*
 * Decodes a video from an address or from memory with FFmpeg into RGBA pictures and interleaved
 * float sound. Open and FromBytes prepare the container and share Finish, which picks the streams,
 * opens the decoders and works out the timing. Next hands out one picture at a time and reads
 * packets when the decoder runs dry; sound packets met on the way fill a queue that TakeSound
 * empties. Parts holds the FFmpeg state without a lock, so calls on one reader must not overlap.
 * Rewind starts another round.
 */
#include "engine/video/VideoReader.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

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
    // Offset of the next read; ReadMemory and SeekMemory both keep it within 0..bytes.size().
    std::int64_t at = 0;
};

int ReadMemory(void* opaque, std::uint8_t* out, int size) {
    auto* m = static_cast<Memory*>(opaque);
    const std::int64_t left = static_cast<std::int64_t>(m->bytes.size()) - m->at;
    if (left <= 0) return AVERROR_EOF;
    // Near the end the count is short: with 100 bytes left and 4096 asked for, 100 are copied and
    // the next call reports the end.
    const int n = static_cast<int>(std::min<std::int64_t>(size, left));
    std::memcpy(out, m->bytes.data() + m->at, static_cast<std::size_t>(n));
    m->at += n;
    return n;
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence) {
    auto* m = static_cast<Memory*>(opaque);
    const auto size = static_cast<std::int64_t>(m->bytes.size());
    // A size query must leave the read position alone, so it is answered before anything else.
    if (whence & AVSEEK_SIZE) return size;
    // The force bit is only a hint; left in, it would make the comparisons with the SEEK_ values
    // fail.
    whence &= ~AVSEEK_FORCE;
    std::int64_t to = whence == SEEK_SET ? offset : whence == SEEK_CUR ? m->at + offset : size + offset;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return -1;
    // The offset just past the last byte is allowed; a read from there reports the end.
    if (to < 0 || to > size) return -1;
    m->at = to;
    return to;
}

// Our own failures say what went wrong; FFmpeg's lines on stderr would only repeat them.
void QuietFfmpeg() {
    // The static runs this once. The log level is global to FFmpeg, so it also silences other
    // users of the library in the process.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
}

// FFmpeg polls this while it blocks on input, and a result of 1 makes it give up with
// AVERROR_EXIT. A null flag means the caller cannot cancel.
int Interrupted(void* flag) { return flag && static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0; }

}  // namespace

// Owns the FFmpeg objects of a reader. An early return while opening destroys it and frees
// whatever was made so far, which works because the free functions accept null.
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
    // Timestamp at which the stream starts, in units of timeBase. It is subtracted from picture
    // timestamps so that a round begins near 0.
    std::int64_t startTs = 0;
    double frameDuration = 0.04;
    double length = 0;
    bool readEnded = false;     // the container has no more packets; the decoder was told
    bool decodeEnded = false;
    // Rewind leaves it set, so a later round without pictures ends quietly instead of failing.
    bool anyPicture = false;    // a picture was decoded in this reader's life
    std::int64_t nextIndex = 0;
    // Time of the last picture handed out in this round; negative while there is none.
    double lastTime = -1;

    // The sound track, when there is one we can decode.
    int soundStream = -1;
    AVCodecContext* soundDecoder = nullptr;
    AVFrame* soundFrame = nullptr;
    SwrContext* resampler = nullptr;
    int soundChannels = 0, soundRate = 0;
    double soundTimeBase = 0;
    std::int64_t soundStartTs = 0;
    std::vector<SoundChunk> sound;
    std::size_t soundSamples = 0;  // in `sound`

    // Turns the reader into a silent one. It copes with a half-finished setup and with a second
    // call, since the free functions take null and reset the pointers.
    void DropSound() {
        swr_free(&resampler);
        av_frame_free(&soundFrame);
        avcodec_free_context(&soundDecoder);
        soundStream = -1;
        soundChannels = soundRate = 0;
    }
    void SetUpSound();
    void DecodeSound(const AVPacket* packet);
    void TakeDecodedSound();

    ~Parts() {
        DropSound();
        sws_freeContext(scaler);
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        // Closed before the I/O context, which it may still use. Because of the custom I/O flag
        // set in FromBytes, closing leaves that context to the lines below.
        avformat_close_input(&format);
        if (io) {
            // Freed through the context because FFmpeg may have replaced the buffer that FromBytes
            // allocated.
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
    // The flag is kept by address and polled during later reads too, so it must outlive the
    // reader.
    p->format->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel);
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", kAllowedProtocols, 0);
    av_dict_set(&options, "rw_timeout", "10000000", 0);  // microseconds without data before a read gives up
    const int opened = avformat_open_input(&p->format, address.c_str(), nullptr, &options);
    // Options that nothing consumed remain in the dictionary, so it is freed whether or not the
    // open worked.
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
        // Once the context exists it holds the buffer; up to then nothing else would free it.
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
    // Refers into p, so it must not be used after p is moved at the end.
    const std::string& n = p->name;
    // Reads some packets ahead, because some formats do not give sizes and rates in a header.
    // FFmpeg keeps those packets for the later reads.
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
    // A rate outside 0.1..1000 counts as unknown. 30000/1001 gives about 0.0334 seconds, while a
    // guess of 90000 falls back to 0.04.
    p->frameDuration = fps >= 0.1 && fps <= 1000 ? 1.0 / fps : 0.04;
    // The container counts its duration in microseconds, so 12500000 is 12.5 seconds; the stream
    // counts in its own time base. With neither known the length stays 0.
    if (p->format->duration != AV_NOPTS_VALUE && p->format->duration > 0)
        p->length = static_cast<double>(p->format->duration) / AV_TIME_BASE;
    else if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
        p->length = static_cast<double>(stream->duration) * p->timeBase;
    p->SetUpSound();
    return std::unique_ptr<VideoReader>(new VideoReader(std::move(p)));
}

// Sound is optional: a step that fails drops the track and the reader carries on with pictures.
// soundStream is set only after the decoder, the resampler and the frame exist, so HasSound can
// rely on it.
void VideoReader::Parts::SetUpSound() {
    const AVCodec* codec = nullptr;
    // Passing the video stream makes FFmpeg prefer sound that belongs with it.
    const int found = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, stream, &codec, 0);
    if (found < 0 || !codec) return;
    const AVStream* s = format->streams[found];
    soundDecoder = avcodec_alloc_context3(codec);
    if (!soundDecoder || avcodec_parameters_to_context(soundDecoder, s->codecpar) < 0) return DropSound();
    soundDecoder->thread_count = 1;
    if (avcodec_open2(soundDecoder, codec, nullptr) < 0) return DropSound();
    const int rate = soundDecoder->sample_rate;
    const int in = soundDecoder->ch_layout.nb_channels;
    if (rate < 8000 || rate > 192000 || in < 1 || in > 16) return DropSound();
    AVChannelLayout out{};
    // One channel stays mono and two or more are mixed to stereo. The rate is kept, so the
    // resampler changes just the sample format and the channels.
    av_channel_layout_default(&out, in >= 2 ? 2 : 1);
    const int made = swr_alloc_set_opts2(&resampler, &out, AV_SAMPLE_FMT_FLT, rate, &soundDecoder->ch_layout,
                                         soundDecoder->sample_fmt, rate, 0, nullptr);
    av_channel_layout_uninit(&out);
    if (made < 0 || !resampler || swr_init(resampler) < 0) return DropSound();
    soundFrame = av_frame_alloc();
    if (!soundFrame) return DropSound();
    soundStream = found;
    soundChannels = in >= 2 ? 2 : 1;
    soundRate = rate;
    soundTimeBase = av_q2d(s->time_base);
    soundStartTs = s->start_time != AV_NOPTS_VALUE ? s->start_time : 0;
}

// Damaged sound costs its stretch of sound, never the pictures.
void VideoReader::Parts::DecodeSound(const AVPacket* soundPacket) {
    if (soundStream < 0) return;
    // Whatever the decoder holds comes out first, so that it always takes the packet.
    for (int round = 0; round < 2; ++round) {
        // A null packet, sent at the end of the data, starts draining, and the call below then
        // collects the decoder's last frames.
        if (round == 1 && avcodec_send_packet(soundDecoder, soundPacket) < 0) return;
        TakeDecodedSound();
    }
}

void VideoReader::Parts::TakeDecodedSound() {
    // A few seconds at most wait to be taken; older sound makes room.
    const std::size_t limit = static_cast<std::size_t>(soundRate) * static_cast<std::size_t>(soundChannels) * 8;
    while (avcodec_receive_frame(soundDecoder, soundFrame) == 0) {
        // An upper bound that includes samples the resampler still holds. The chunk is made this
        // large and cut to the real count after the conversion.
        const int most = swr_get_out_samples(resampler, soundFrame->nb_samples);
        if (most > 0 && most <= 1 << 20) {
            SoundChunk chunk;
            chunk.samples.resize(static_cast<std::size_t>(most) * static_cast<std::size_t>(soundChannels));
            auto* outPlane = reinterpret_cast<std::uint8_t*>(chunk.samples.data());
            const int got = swr_convert(resampler, &outPlane, most, const_cast<const std::uint8_t**>(soundFrame->extended_data),
                                        soundFrame->nb_samples);
            const std::int64_t ts = soundFrame->best_effort_timestamp;
            // Sound dated before the track's start is moved to 0; a chunk without a timestamp
            // takes the time of the last picture.
            chunk.time = ts != AV_NOPTS_VALUE ? std::max(0.0, static_cast<double>(ts - soundStartTs) * soundTimeBase) : lastTime;
            if (got > 0) {
                chunk.samples.resize(static_cast<std::size_t>(got) * static_cast<std::size_t>(soundChannels));
                soundSamples += chunk.samples.size();
                sound.push_back(std::move(chunk));
                while (soundSamples > limit && !sound.empty()) {
                    soundSamples -= sound.front().samples.size();
                    sound.erase(sound.begin());
                }
            }
        }
        av_frame_unref(soundFrame);
    }
}

// Gives a picture, an empty optional at the end, or an error. Each turn tries to receive before it
// reads, since one packet may yield no picture or several.
Result<std::optional<VideoFrame>> VideoReader::Next() {
    Parts& p = *parts_;
    for (;;) {
        // After the end, calls return empty until Rewind clears the flag.
        if (p.decodeEnded) return std::optional<VideoFrame>{};
        const int received = avcodec_receive_frame(p.decoder, p.frame);
        if (received == 0) {
            const int w = p.frame->width, h = p.frame->height;
            // The size can change inside a stream, so the limit checked in Finish is tested again
            // before w * h pixels are allocated.
            if (w < 1 || h < 1 || w > kMaxDimension || h > kMaxDimension) {
                av_frame_unref(p.frame);
                return Fail(p.name + ": unsupported picture size");
            }
            // Reused while size and format stay the same and rebuilt when they change. Input and
            // output sizes match, so this converts the pixel format alone.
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
            // Time does not run backwards within a round: after a picture at 2.00 with a duration
            // of 0.04, a timestamp of 1.90 becomes 2.04. The negated comparison also catches NaN,
            // for which a plain less-than would be false.
            if (!(time >= p.lastTime)) time = p.lastTime < 0 ? 0 : p.lastTime + p.frameDuration;  // out of order or NaN
            // A first picture without a timestamp comes to -1 + 0.04 = -0.96 and is raised to 0
            // here.
            out.time = std::max(0.0, time);
            p.lastTime = out.time;
            out.index = p.nextIndex++;
            p.anyPicture = true;
            av_frame_unref(p.frame);
            return std::optional<VideoFrame>(std::move(out));
        }
        if (received == AVERROR_EOF) {
            p.decodeEnded = true;
            // If all packets were damaged the loop still gets here, as they are skipped one by
            // one; having decoded nothing is then reported as an error.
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
            // The null packet starts draining: the decoder gives out pictures it held back for
            // reordering and then reports its end.
            avcodec_send_packet(p.decoder, nullptr);
            p.DecodeSound(nullptr);  // what the sound decoder still holds
            continue;
        }
        // A raised cancel flag arrives here as AVERROR_EXIT, which the test above keeps from
        // passing as the end of the data.
        if (read < 0) return Fail(p.name + ": cannot read on (" + Why(read) + ")");
        if (p.packet->stream_index == p.soundStream) p.DecodeSound(p.packet);
        if (p.packet->stream_index == p.stream) {
            // The receive above returned EAGAIN, so the decoder has room for this packet.
            const int sent = avcodec_send_packet(p.decoder, p.packet);
            // A damaged packet costs its picture, not the video.
            if (sent < 0 && sent != AVERROR_INVALIDDATA && sent != AVERROR(EAGAIN)) {
                av_packet_unref(p.packet);
                return Fail(p.name + ": damaged video data (" + Why(sent) + ")");
            }
        }
        // The packet's data is released before the next read, also when it belongs to a stream
        // that nobody decodes.
        av_packet_unref(p.packet);
    }
}

Status VideoReader::Rewind() {
    Parts& p = *parts_;
    int sought = av_seek_frame(p.format, p.stream, p.startTs, AVSEEK_FLAG_BACKWARD);
    // Second try when seeking by the video stream fails: stream -1 seeks the file as a whole, to a
    // point at or before time 0.
    if (sought < 0) sought = avformat_seek_file(p.format, -1, std::numeric_limits<std::int64_t>::min(), 0, 0, 0);
    if (sought < 0) return Fail(p.name + ": cannot go back to the start (" + Why(sought) + ")");
    // Drops pictures held from the old position, which would otherwise open the new round, and
    // takes the decoder out of draining so that it accepts packets again.
    avcodec_flush_buffers(p.decoder);
    if (p.soundStream >= 0) {
        avcodec_flush_buffers(p.soundDecoder);
        // Closing and initialising again throws away buffered samples but keeps the settings. If
        // that fails, the reader goes on without sound.
        swr_close(p.resampler);
        if (swr_init(p.resampler) < 0) p.DropSound();
    }
    p.sound.clear();
    p.soundSamples = 0;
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
// The end of the last picture handed out in this round: one at 9.96 lasting 0.04 gives 10.0.
double VideoReader::EndTime() const { return parts_->lastTime < 0 ? 0 : parts_->lastTime + parts_->frameDuration; }
const std::string& VideoReader::name() const { return parts_->name; }
bool VideoReader::HasSound() const { return parts_->soundStream >= 0; }
int VideoReader::soundChannels() const { return parts_->soundChannels; }
int VideoReader::soundRate() const { return parts_->soundRate; }

std::vector<SoundChunk> VideoReader::TakeSound() {
    // Reset together with the queue, because TakeDecodedSound trims old chunks by this count.
    parts_->soundSamples = 0;
    return std::exchange(parts_->sound, {});
}

}  // namespace engine::video
