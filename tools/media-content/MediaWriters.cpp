/*
 * Turns computed samples and painted pictures into media files: notes become a float buffer,
 * libsndfile encodes such a buffer as Ogg Vorbis, and the FFmpeg libraries encode pictures, with
 * or without sound, into one container. Tones yields mono floats at kRate, which either writer
 * accepts. The video writer opens its encoders before the container header goes out, then
 * alternates one picture with the sound that belongs beside it, and at the end flushes the
 * encoders and writes the trailer. Failure comes back as false.
 */
#include "tools/media-content/MediaWriters.h"

#include <sndfile.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

namespace media_content {


constexpr double kPi = std::numbers::pi;

// A sequence of tones, each with a short fade in and out so that nothing clicks.
std::vector<float> Tones(const std::vector<std::pair<double, double>>& notes, double gap) {
    std::vector<float> out;
    for (auto [hz, seconds] : notes) {
        // The count is cut to whole samples: 0.25 s gives 5512, not 5512.5.
        const int n = static_cast<int>(seconds * kRate);
        for (int i = 0; i < n; ++i) {
            const double t = static_cast<double>(i) / kRate;
            // The smallest of the three wins: a 10 ms rise, full level, then a 20 ms fall. A 0.04
            // s note is at full level only from 10 to 20 ms, and one shorter than 30 ms never
            // reaches it.
            const double fade = std::min({1.0, t / 0.01, (seconds - t) / 0.02});
            // The second sine is an octave up. The two peaks add to at most 0.57, so a sample
            // cannot clip, whatever the pitch.
            const double v = 0.45 * std::sin(2 * kPi * hz * t) + 0.12 * std::sin(4 * kPi * hz * t);
            out.push_back(static_cast<float>(v * fade));
        }
        // The last note gets its gap too; the default 0.02 s is 441 zero samples.
        out.insert(out.end(), static_cast<std::size_t>(gap * kRate), 0.0f);
    }
    return out;
}

bool WriteOgg(const std::filesystem::path& path, const std::vector<float>& samples, int channels) {
    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = channels;
    info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) {
        // No handle exists after a failed open, so the null argument asks libsndfile for its last
        // global error.
        std::fprintf(stderr, "%s: %s\n", path.c_str(), sf_strerror(nullptr));
        return false;
    }
    double quality = 0.4;
    // The quality has to be set before the first samples are written, because the Vorbis encoder
    // is set up then.
    sf_command(f, SFC_SET_VBR_ENCODING_QUALITY, &quality, sizeof quality);
    // libsndfile counts frames here, one sample for each channel, so seven stereo samples are
    // written as three frames. A short write counts as failure. `channels` must not be zero.
    const bool ok = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()) / channels) ==
                    static_cast<sf_count_t>(samples.size()) / channels;
    sf_close(f);
    return ok;
}

bool WriteVideo(const std::filesystem::path& path, int width, int height, int fps, int frames, const Painter& paint,
                const std::vector<float>& sound) {
    AVFormatContext* fmt = nullptr;
    // FFmpeg picks the container from the file name's extension.
    if (avformat_alloc_output_context2(&fmt, nullptr, nullptr, path.c_str()) < 0 || !fmt) return false;
    const AVCodec* codec = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!codec) {
        std::fprintf(stderr, "no MPEG-4 part 2 encoder in this FFmpeg\n");
        return false;
    }
    AVStream* stream = avformat_new_stream(fmt, nullptr);
    AVCodecContext* enc = avcodec_alloc_context3(codec);
    enc->width = width;
    enc->height = height;
    // One tick is one picture, which lets the loop below use the picture's number as its
    // timestamp.
    enc->time_base = AVRational{1, fps};
    enc->framerate = AVRational{fps, 1};
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->gop_size = fps;
    // Small pictures get the floor: 64 × 48 at 10 a second works out at 7680, so 200000 is used.
    // The 64-bit product keeps large sizes from overflowing.
    enc->bit_rate = std::max<int64_t>(200000, int64_t(width) * height * fps / 4);
    // Containers such as MP4 keep the codec's headers in their own header. The flag must be set
    // before the encoder opens, since the headers are made then and copied to the stream after it.
    if (fmt->oformat->flags & AVFMT_GLOBALHEADER) enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    bool ok = avcodec_open2(enc, codec, nullptr) >= 0;
    ok = ok && avcodec_parameters_from_context(stream->codecpar, enc) >= 0;
    stream->time_base = enc->time_base;

    // The sound track: AAC, mono at kRate, in frames of the encoder's own size.
    AVCodecContext* senc = nullptr;
    AVStream* sstream = nullptr;
    AVFrame* sframe = nullptr;
    if (ok && !sound.empty()) {
        const AVCodec* aac = avcodec_find_encoder(AV_CODEC_ID_AAC);
        if (!aac) {
            std::fprintf(stderr, "no AAC encoder in this FFmpeg\n");
            ok = false;
        } else {
            sstream = avformat_new_stream(fmt, nullptr);
            senc = avcodec_alloc_context3(aac);
            senc->sample_rate = kRate;
            senc->sample_fmt = AV_SAMPLE_FMT_FLTP;
            av_channel_layout_default(&senc->ch_layout, 1);
            senc->bit_rate = 48000;
            senc->time_base = AVRational{1, kRate};
            if (fmt->oformat->flags & AVFMT_GLOBALHEADER) senc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
            ok = avcodec_open2(senc, aac, nullptr) >= 0;
            ok = ok && avcodec_parameters_from_context(sstream->codecpar, senc) >= 0;
            sstream->time_base = senc->time_base;
            sframe = av_frame_alloc();
            sframe->format = senc->sample_fmt;
            sframe->sample_rate = kRate;
            // The encoder's frame size is known only once it is open, so the sound frame is made
            // after that.
            sframe->nb_samples = senc->frame_size > 0 ? senc->frame_size : 1024;
            ok = ok && av_channel_layout_copy(&sframe->ch_layout, &senc->ch_layout) >= 0;
            ok = ok && av_frame_get_buffer(sframe, 0) >= 0;
        }
    }
    ok = ok && avio_open(&fmt->pb, path.c_str(), AVIO_FLAG_WRITE) >= 0;
    // Both streams must exist by now, and writing the header may change their time bases; that is
    // why drainInto rescales every packet.
    ok = ok && avformat_write_header(fmt, nullptr) >= 0;
    AVFrame* frame = av_frame_alloc();
    frame->format = enc->pix_fmt;
    frame->width = width;
    frame->height = height;
    ok = ok && av_frame_get_buffer(frame, 0) >= 0;
    AVPacket* packet = av_packet_alloc();
    // Sends one frame, then writes whatever packets are ready. Encoders may hold frames back, so
    // one call can yield none or several; a null frame asks for all that remain.
    auto drainInto = [&](AVCodecContext* e, AVStream* st, AVFrame* f) {
        if (avcodec_send_frame(e, f) < 0) return false;
        while (avcodec_receive_packet(e, packet) == 0) {
            // Each picture lasts one tick; without a duration the container trims the last one.
            if (packet->duration <= 0) packet->duration = e == enc ? 1 : (f ? f->nb_samples : 1024);
            av_packet_rescale_ts(packet, e->time_base, st->time_base);
            packet->stream_index = st->index;
            if (av_interleaved_write_frame(fmt, packet) < 0) return false;
        }
        return true;
    };
    auto drain = [&](AVFrame* f) { return drainInto(enc, stream, f); };
    // Sound up to `until` samples goes in beside the pictures.
    std::size_t soundAt = 0;
    // Sends whole encoder frames until `until` is reached, so it may run ahead. At 10 pictures a
    // second and 1024 samples a frame, the first call asks for 2205 and stops at 3072. The last
    // frame is filled up with silence.
    auto soundUpTo = [&](std::size_t until) {
        until = std::min(until, sound.size());
        bool fine = true;
        while (fine && senc && soundAt < until) {
            // The encoder may still hold the buffer of the previous frame; this gives a fresh copy
            // in that case.
            fine = av_frame_make_writable(sframe) >= 0;
            auto* plane = reinterpret_cast<float*>(sframe->data[0]);
            for (int i = 0; i < sframe->nb_samples; ++i)
                plane[i] = soundAt + static_cast<std::size_t>(i) < sound.size() ? sound[soundAt + static_cast<std::size_t>(i)] : 0.0f;
            sframe->pts = static_cast<int64_t>(soundAt);
            soundAt += static_cast<std::size_t>(sframe->nb_samples);
            fine = fine && drainInto(senc, sstream, sframe);
        }
        return fine;
    };
    for (int i = 0; ok && i < frames; ++i) {
        ok = av_frame_make_writable(frame) >= 0;
        for (int y = 0; ok && y < height; ++y)
            for (int x = 0; x < width; ++x) {
                double r = 0, g = 0, b = 0;
                paint(i, x, y, r, g, b);
                // BT.601 video range: black gives 16 and white 16 + 219 = 235.
                const double Y = 16 + 65.481 * r + 128.553 * g + 24.966 * b;
                frame->data[0][y * frame->linesize[0] + x] = static_cast<uint8_t>(std::clamp(Y, 0.0, 255.0));
                // Colour is stored once for each 2 × 2 block and taken from its top-left pixel.
                // Greys give 128 in both planes.
                if (x % 2 == 0 && y % 2 == 0) {
                    const double U = 128 - 37.797 * r - 74.203 * g + 112.0 * b;
                    const double V = 128 + 112.0 * r - 93.786 * g - 18.214 * b;
                    frame->data[1][(y / 2) * frame->linesize[1] + x / 2] = static_cast<uint8_t>(std::clamp(U, 0.0, 255.0));
                    frame->data[2][(y / 2) * frame->linesize[2] + x / 2] = static_cast<uint8_t>(std::clamp(V, 0.0, 255.0));
                }
            }
        frame->pts = i;
        ok = ok && drain(frame);
        ok = ok && soundUpTo(static_cast<std::size_t>((i + 1) * static_cast<int64_t>(kRate) / fps));
    }
    ok = ok && drain(nullptr);
    // Sound that outlasts the pictures is still written in full before its encoder is flushed.
    if (senc) ok = ok && soundUpTo(sound.size()) && drainInto(senc, sstream, nullptr);
    ok = ok && av_write_trailer(fmt) >= 0;
    av_packet_free(&packet);
    av_frame_free(&frame);
    av_frame_free(&sframe);
    avcodec_free_context(&enc);
    avcodec_free_context(&senc);
    if (fmt->pb) avio_closep(&fmt->pb);
    avformat_free_context(fmt);
    return ok;
}

}  // namespace media_content
