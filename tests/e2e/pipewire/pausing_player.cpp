// A native player whose stream pauses and plays again on SIGUSR1, as a media player's pause
// keeps its stream and only stops it (a pulse client's cork is the same in PipeWire):
//   lk_pw_pausing_player   plays a 440 Hz tone at 0.5, stereo, until it is terminated.
#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <numbers>

namespace {

// Fills each buffer with a sine whose phase carries over from the last one, while signals handled
// on the main loop pause, resume or end the playback. main connects the stream and runs the loop,
// and PipeWire then calls onProcess from its data thread. The two threads share this struct
// without a lock: only onProcess touches phase, only the SIGUSR1 handler touches active.
struct Player {
    pw_main_loop* loop = nullptr;
    pw_stream* stream = nullptr;
    double phase = 0;  // the data thread's
    bool active = true;
};

void onProcess(void* data) {
    auto* player = static_cast<Player*>(data);
    pw_buffer* b = pw_stream_dequeue_buffer(player->stream);
    // No buffer is free in this cycle, so it is skipped and the phase stays put.
    if (!b) {
        return;
    }
    spa_data& d = b->buffer->datas[0];
    if (auto* out = static_cast<float*>(d.data)) {
        std::uint32_t frames = d.maxsize / (2 * sizeof(float));
        // A request of 0 names no amount, so the whole buffer is filled. With maxsize 8192 there
        // is room for 1024 frames; a request for 256 lowers that to 256, or 2048 bytes in the
        // chunk.
        if (b->requested > 0) {
            frames = std::min<std::uint32_t>(frames, std::uint32_t(b->requested));
        }
        constexpr double step = 2 * std::numbers::pi * 440 / 48000;
        for (std::uint32_t i = 0; i < frames; ++i) {
            out[2 * i] = out[2 * i + 1] = float(0.5 * std::sin(player->phase));
            // Wrapping at a full turn keeps the phase small and the sine unbroken.
            player->phase = std::fmod(player->phase + step, 2 * std::numbers::pi);
        }
        d.chunk->offset = 0;
        d.chunk->stride = 2 * sizeof(float);
        d.chunk->size = frames * 2 * sizeof(float);
    }
    // Reached without mapped data too, since a dequeued buffer has to go back to the stream.
    pw_stream_queue_buffer(player->stream, b);
}

}  // namespace

int main(int argc, char** argv) {
    pw_init(&argc, &argv);
    Player player;
    player.loop = pw_main_loop_new(nullptr);
    pw_loop* loop = pw_main_loop_get_loop(player.loop);
    pw_loop_add_signal(
        loop, SIGUSR1,
        [](void* data, int) {
            auto* p = static_cast<Player*>(data);
            p->active = !p->active;
            pw_stream_set_active(p->stream, p->active);
        },
        &player);
    pw_loop_add_signal(
        loop, SIGTERM, [](void* data, int) { pw_main_loop_quit(static_cast<Player*>(data)->loop); },
        &player);

    // Static because the stream keeps a pointer to this table rather than a copy.
    static const pw_stream_events events = [] {
        pw_stream_events e{};
        e.version = PW_VERSION_STREAM_EVENTS;
        e.process = &onProcess;
        return e;
    }();
    player.stream =
        pw_stream_new_simple(loop, "lk-pausing-player",
                             pw_properties_new(PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY,
                                               "Playback", PW_KEY_MEDIA_ROLE, "Music", nullptr),
                             &events, &player);
    std::uint8_t buffer[512];
    spa_pod_builder builder = SPA_POD_BUILDER_INIT(buffer, sizeof(buffer));
    spa_audio_info_raw info{};
    info.format = SPA_AUDIO_FORMAT_F32;
    info.rate = 48000;
    info.channels = 2;
    info.position[0] = SPA_AUDIO_CHANNEL_FL;
    info.position[1] = SPA_AUDIO_CHANNEL_FR;
    const spa_pod* params[] = {spa_format_audio_raw_build(&builder, SPA_PARAM_EnumFormat, &info)};
    const int res =
        pw_stream_connect(player.stream, PW_DIRECTION_OUTPUT, PW_ID_ANY,
                          pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                          PW_STREAM_FLAG_RT_PROCESS),
                          params, 1);
    // A failed connect skips the loop but still runs the teardown, then exits with 1.
    if (res >= 0) {
        pw_main_loop_run(player.loop);
    }
    // The stream goes before the loop it was created on.
    pw_stream_destroy(player.stream);
    pw_main_loop_destroy(player.loop);
    pw_deinit();
    return res >= 0 ? 0 : 1;
}
