// Holds one tap on a process until it is killed: the SIGKILL test's separate process.
//   lk_pw_tap_holder PID GAIN   prints "ready" once the tap runs.
#include <unistd.h>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

#include "audio/AppVolumeTap.h"
#include "audio/AudioError.h"
#include "audio/AudioObject.h"
#include "platform/linux/pipewire/PipeWireAudioHardware.h"

// Turns a PID into its audio process object, starts a tap on it with the given gain, and stays in
// the Qt event loop. Exit code 2 means wrong arguments; 1 means no connection within five seconds,
// no such process object or an AudioError.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PID GAIN\n", argv[0]);
        return 2;
    }
    const std::int32_t pid = std::atoi(argv[1]);
    const float gain = float(std::atof(argv[2]));
    lk::PipeWireAudioHardware hw(::getpid());
    if (!hw.waitForConnection(std::chrono::seconds(5))) {
        std::fprintf(stderr, "no PipeWire\n");
        return 1;
    }
    lk::AudioObject system(hw, lk::kAudioObjectSystemObject);
    try {
        lk::AudioObjectID process = 0;
        std::uint32_t size = sizeof(process);
        hw.getPropertyData(lk::kAudioObjectSystemObject,
                           lk::PropertyAddress{lk::audio::kTranslatePIDToProcessObject},
                           sizeof(pid), &pid, size, &process);
        // Still the initial 0 when the lookup found no object for the PID.
        if (process == 0) {
            std::fprintf(stderr, "no process object for %d\n", pid);
            return 1;
        }
        const auto output = system.defaultOutputDevice();
        // Local to the try block, so the tap lives as long as app.exec() runs.
        lk::AppVolumeTap tap(hw, {process}, output, false, gain);
        tap.start();
        std::printf("ready\n");
        // Stdout into a pipe is fully buffered, so without the flush a waiting parent would not
        // see the line.
        std::fflush(stdout);
        return app.exec();
    } catch (const lk::AudioError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
