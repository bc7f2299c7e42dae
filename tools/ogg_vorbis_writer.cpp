/*
 * Encodes interleaved float samples into an Ogg Vorbis stream held in a byte vector. Samples go
 * into libvorbis in blocks, come back as packets, and are gathered into Ogg pages that are
 * appended to the result. The order matters: the header packets go out first, then the audio, then
 * an end mark, after which the remaining packets and pages are collected.
 */
#include "ogg_vorbis_writer.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <stdexcept>
#include <string>

namespace tools {

namespace {

// Fixed so that a rebuild bakes identical files.
constexpr int k_stream_serial = 0x5a75760a;
// Frames handed to the encoder per call.
constexpr std::size_t k_block_frames = 1024;

// The page only points at memory owned by the Ogg stream, so its bytes are copied before the
// stream is used again.
void append_page(std::vector<std::uint8_t>& out, ogg_page const& page) {
    out.insert(out.end(), page.header, page.header + page.header_len);
    out.insert(out.end(), page.body, page.body + page.body_len);
}

// Owns libvorbis's encoder records, released in reverse order whatever happens.
struct encoder {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool analysis_ready = false;

    encoder(int channels, int rate, float quality) {
        vorbis_info_init(&info);
        vorbis_comment_init(&comment);
        ogg_stream_init(&stream, k_stream_serial);
        if (vorbis_encode_init_vbr(&info, channels, rate, quality) != 0) {
            throw std::runtime_error("libvorbisenc refuses channels " + std::to_string(channels) + " at rate " +
                                     std::to_string(rate));
        }
        vorbis_comment_add_tag(&comment, "ENCODER", "zuvella");
        // The analysis state is built from the mode chosen by vorbis_encode_init_vbr, so it can
        // only follow that call's success.
        vorbis_analysis_init(&dsp, &info);
        vorbis_block_init(&dsp, &block);
        analysis_ready = true;
    }
    ~encoder() {
        ogg_stream_clear(&stream);
        if (analysis_ready) {
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
        }
        // The analysis state refers to info, so info is cleared after it.
        vorbis_comment_clear(&comment);
        vorbis_info_clear(&info);
    }
    // A copy's dsp would still point at the first object's info, and both destructors would free
    // the same buffers.
    encoder(encoder const&) = delete;
    encoder& operator=(encoder const&) = delete;

    // Moves every finished packet into pages; `flush` forces out a partly filled page too.
    void drain(std::vector<std::uint8_t>& out) {
        // One write may complete several blocks or none; samples short of a block stay in dsp
        // until more arrive.
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            // No packet is taken here, since packets come out through the bitrate calls below.
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                // The stream copies the packet's bytes, so the variable can be refilled on the
                // next pass.
                ogg_stream_packetin(&stream, &packet);
                ogg_page page;
                while (ogg_stream_pageout(&stream, &page) != 0) append_page(out, page);
            }
        }
    }
};

}  // namespace

std::vector<std::uint8_t> encode_ogg_vorbis(std::span<float const> interleaved, int channels, int rate, float quality) {
    encoder enc(channels, rate, quality);
    std::vector<std::uint8_t> out;

    ogg_packet identification;
    ogg_packet comments;
    ogg_packet codebooks;
    vorbis_analysis_headerout(&enc.dsp, &enc.comment, &identification, &comments, &codebooks);
    // The Vorbis format fixes this order of the three headers.
    ogg_stream_packetin(&enc.stream, &identification);
    ogg_stream_packetin(&enc.stream, &comments);
    ogg_stream_packetin(&enc.stream, &codebooks);
    // The headers end on a page of their own, as decoders expect.
    ogg_page page;
    while (ogg_stream_flush(&enc.stream, &page) != 0) append_page(out, page);

    auto const ch = static_cast<std::size_t>(channels);
    // Rounds down, so samples that do not fill a last frame are left out: 7 stereo samples give 3
    // frames.
    std::size_t const frames = interleaved.size() / ch;
    for (std::size_t first = 0; first < frames; first += k_block_frames) {
        // 2500 frames go in as 1024, 1024 and 452.
        std::size_t const n = std::min(k_block_frames, frames - first);
        // The buffer belongs to libvorbis and is asked for again for each block, as it may move
        // between writes.
        float** buffer = vorbis_analysis_buffer(&enc.dsp, static_cast<int>(n));
        for (std::size_t i = 0; i < n; ++i) {
            // Splits the frames into one array per channel: in stereo, with first 1024, i 2 and c
            // 1, sample 2053 goes to buffer[1][2].
            for (std::size_t c = 0; c < ch; ++c) buffer[c][i] = interleaved[(first + i) * ch + c];
        }
        vorbis_analysis_wrote(&enc.dsp, static_cast<int>(n));
        enc.drain(out);
    }
    vorbis_analysis_wrote(&enc.dsp, 0);  // end of stream
    // The encoder holds back its last samples until the end mark, so this second drain fetches the
    // tail of the sound.
    enc.drain(out);
    while (ogg_stream_flush(&enc.stream, &page) != 0) append_page(out, page);
    return out;
}

}  // namespace tools
