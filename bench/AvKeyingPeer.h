#pragma once
// FFmpeg's keying in this process through libavfilter: the 32-bit ARGB
// foreground and background converted to yuva444p with libswscale, the
// graph `chromakey` over `overlay` (the background the main input, as the
// command line's "[0:v]chromakey[fg];[1:v][fg]overlay=format=yuv444"), and
// the result converted back to ARGB. The conversions count on its side as
// the map conversions count on ours. `threads` 1 keys on one thread (graph
// and scalers), 0 with FFmpeg's automatic thread count. As `Matte`, the
// graph is `chromakey` then `alphaextract` and the result its 8-bit matte.
// The conversions are full range both ways: `chromakey` turns its key colour
// into U and V with full-range coefficients, so a limited-range frame would
// put the backing beside the key and key nothing.

#ifndef __STDC_CONSTANT_MACROS
#define __STDC_CONSTANT_MACROS
#endif
extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/frame.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

namespace bench {

class AvKeyingPeer {
public:
    enum Output { Composite, Matte };
    AvKeyingPeer(int width, int height, const std::string& keyOptions, int threads, Output output = Composite)
        : fOutput(output)
        , fWidth(width)
        , fHeight(height)
        , fThreads(threads)
    {
        fKeyOptions = keyOptions;
        fOk = build(keyOptions, threads);
    }
    ~AvKeyingPeer()
    {
        avfilter_graph_free(&fGraph);
        av_frame_free(&fFg);
        av_frame_free(&fBg);
        av_frame_free(&fOut);
        sws_freeContext(fToYuv);
        sws_freeContext(fToArgb);
    }
    AvKeyingPeer(const AvKeyingPeer&) = delete;
    AvKeyingPeer& operator=(const AvKeyingPeer&) = delete;

    bool ok() const { return fOk; }
    const std::string& error() const { return fError; }

    // Keys one frame: both ARGB worlds (rows packed) in, the composite as
    // ARGB out (as Matte: `bgArgb` unused, the matte as one byte a pixel).
    // False when a step failed.
    bool key(const unsigned char* fgArgb, const unsigned char* bgArgb, unsigned char* outArgb)
    {
        if (!fOk)
            return false;
        if (!toYuv(fgArgb, fFg) || (fOutput == Composite && !toYuv(bgArgb, fBg)))
            return fail("the conversion to yuva444p failed");
        fFg->pts = fBg->pts = fPts++;
        if (av_buffersrc_add_frame_flags(fFgSource, fFg, AV_BUFFERSRC_FLAG_KEEP_REF) < 0
            || (fOutput == Composite && av_buffersrc_add_frame_flags(fBgSource, fBg, AV_BUFFERSRC_FLAG_KEEP_REF) < 0))
            return fail("the graph did not take the frames");
        if (av_buffersink_get_frame(fSink, fOut) < 0)
            return fail("the graph gave no frame");
        if (fOutput == Matte) {
            for (int y = 0; y < fHeight; ++y)
                std::memcpy(outArgb + std::size_t(y) * std::size_t(fWidth),
                    fOut->data[0] + std::ptrdiff_t(y) * fOut->linesize[0], std::size_t(fWidth));
            av_frame_unref(fOut);
            return true;
        }
        if (fToArgb == nullptr)
            fToArgb = scaler(AVPixelFormat(fOut->format), AV_PIX_FMT_ARGB, fThreads);
        if (fToArgb == nullptr) {
            av_frame_unref(fOut);
            return fail("the conversion to ARGB could not be set up");
        }
        const uint8_t* src[4] = { fOut->data[0], fOut->data[1], fOut->data[2], fOut->data[3] };
        uint8_t* dst[4] = { outArgb, nullptr, nullptr, nullptr };
        const int dstStride[4] = { 4 * fWidth, 0, 0, 0 };
        const bool converted = sws_scale(fToArgb, src, fOut->linesize, 0, fHeight, dst, dstStride) == fHeight;
        av_frame_unref(fOut);
        return converted || fail("the conversion to ARGB failed");
    }

    // Whether the peer keys something of the ARGB foreground: its matte
    // (with the same options) is transparent somewhere. A peer that keys
    // nothing compares nothing.
    bool KeysSomething(const unsigned char* fgArgb) const
    {
        AvKeyingPeer matte(fWidth, fHeight, fKeyOptions, 1, Matte);
        std::string grey(std::size_t(fWidth) * std::size_t(fHeight), '\xFF');
        if (!matte.key(fgArgb, nullptr, reinterpret_cast<unsigned char*>(grey.data())))
            return false;
        for (const char value : grey)
            if (static_cast<unsigned char>(value) < 128)
                return true;
        return false;
    }

private:
    bool fail(const char* what)
    {
        fError = what;
        return false;
    }

    SwsContext* scaler(AVPixelFormat from, AVPixelFormat to, int threads)
    {
        SwsContext* s = sws_alloc_context();
        if (s == nullptr)
            return nullptr;
        av_opt_set_int(s, "srcw", fWidth, 0);
        av_opt_set_int(s, "srch", fHeight, 0);
        av_opt_set_int(s, "src_format", from, 0);
        av_opt_set_int(s, "dstw", fWidth, 0);
        av_opt_set_int(s, "dsth", fHeight, 0);
        av_opt_set_int(s, "dst_format", to, 0);
        av_opt_set_int(s, "sws_flags", SWS_POINT, 0);
        av_opt_set_int(s, "threads", threads, 0);
        // Full range on the YUV side, both ways.
        av_opt_set_int(s, "src_range", 1, 0);
        av_opt_set_int(s, "dst_range", 1, 0);
        if (sws_init_context(s, nullptr, nullptr) < 0) {
            sws_freeContext(s);
            return nullptr;
        }
        return s;
    }

    AVFrame* frame(AVPixelFormat format)
    {
        AVFrame* f = av_frame_alloc();
        if (f == nullptr)
            return nullptr;
        f->format = format;
        f->width = fWidth;
        f->height = fHeight;
        f->color_range = AVCOL_RANGE_JPEG;
        if (av_frame_get_buffer(f, 0) < 0)
            av_frame_free(&f);
        return f;
    }

    bool toYuv(const unsigned char* argb, AVFrame* f)
    {
        if (av_frame_make_writable(f) < 0)
            return false;
        const uint8_t* src[4] = { argb, nullptr, nullptr, nullptr };
        const int srcStride[4] = { 4 * fWidth, 0, 0, 0 };
        return sws_scale(fToYuv, src, srcStride, 0, fHeight, f->data, f->linesize) == fHeight;
    }

    AVFilterContext* source(const char* name)
    {
        char args[160];
        std::snprintf(args, sizeof args, "video_size=%dx%d:pix_fmt=%d:time_base=1/25:pixel_aspect=1/1", fWidth,
            fHeight, int(AV_PIX_FMT_YUVA444P));
        AVFilterContext* c = nullptr;
        if (avfilter_graph_create_filter(&c, avfilter_get_by_name("buffer"), name, args, nullptr, fGraph) < 0)
            return nullptr;
        return c;
    }

    bool build(const std::string& keyOptions, int threads)
    {
        fToYuv = scaler(AV_PIX_FMT_ARGB, AV_PIX_FMT_YUVA444P, threads);
        fFg = frame(AV_PIX_FMT_YUVA444P);
        fBg = frame(AV_PIX_FMT_YUVA444P);
        fOut = av_frame_alloc();
        fGraph = avfilter_graph_alloc();
        if (!fToYuv || !fFg || !fBg || !fOut || !fGraph)
            return fail("libavfilter or libswscale could not be set up");
        fGraph->nb_threads = threads;
        fFgSource = source("fg");
        AVFilterContext* key = nullptr;
        if (!fFgSource
            || avfilter_graph_create_filter(&key, avfilter_get_by_name("chromakey"), "key", keyOptions.c_str(),
                   nullptr, fGraph)
                < 0
            || avfilter_graph_create_filter(&fSink, avfilter_get_by_name("buffersink"), "out", nullptr, nullptr,
                   fGraph)
                < 0
            || avfilter_link(fFgSource, 0, key, 0) < 0)
            return fail("a filter could not be made");
        if (fOutput == Matte) {
            AVFilterContext* alpha = nullptr;
            if (avfilter_graph_create_filter(&alpha, avfilter_get_by_name("alphaextract"), "alpha", nullptr, nullptr,
                    fGraph)
                    < 0
                || avfilter_link(key, 0, alpha, 0) < 0 || avfilter_link(alpha, 0, fSink, 0) < 0)
                return fail("a filter could not be made");
        } else {
            fBgSource = source("bg");
            AVFilterContext* over = nullptr;
            if (!fBgSource
                || avfilter_graph_create_filter(&over, avfilter_get_by_name("overlay"), "over",
                       "format=yuv444:eof_action=pass", nullptr, fGraph)
                    < 0
                || avfilter_link(fBgSource, 0, over, 0) < 0 || avfilter_link(key, 0, over, 1) < 0
                || avfilter_link(over, 0, fSink, 0) < 0)
                return fail("a filter could not be made");
        }
        if (avfilter_graph_config(fGraph, nullptr) < 0)
            return fail("the graph could not be configured");
        return true;
    }

    Output fOutput;
    int fWidth;
    int fHeight;
    int fThreads;
    std::string fKeyOptions;
    bool fOk { false };
    std::string fError;
    int64_t fPts { 0 };
    AVFilterGraph* fGraph { nullptr };
    AVFilterContext* fFgSource { nullptr };
    AVFilterContext* fBgSource { nullptr };
    AVFilterContext* fSink { nullptr };
    SwsContext* fToYuv { nullptr };
    SwsContext* fToArgb { nullptr };
    AVFrame* fFg { nullptr };
    AVFrame* fBg { nullptr };
    AVFrame* fOut { nullptr };
};

} // namespace bench
