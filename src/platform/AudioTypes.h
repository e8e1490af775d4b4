// Values that cross the audio seam: object ids, property addresses, statuses, buffer lists.
// Our own names and four-character codes, so the audio Parts' algorithms read the same on
// every platform.
#pragma once

#include <cstdint>

namespace lk {

using AudioObjectID = std::uint32_t;
using OSStatus = std::int32_t;
using IOProcID = std::uint64_t;

// Big-endian packing of four characters: fourCC("ppid") == 1886415204.
constexpr std::uint32_t fourCC(const char (&s)[5]) {
    return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
           (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}

inline constexpr AudioObjectID kAudioObjectUnknown = 0;
inline constexpr AudioObjectID kAudioObjectSystemObject = 1;

namespace audio {
// Selectors
inline constexpr std::uint32_t kProcessObjectList = fourCC("prs#");
inline constexpr std::uint32_t kTranslatePIDToProcessObject = fourCC("id2p");
inline constexpr std::uint32_t kDefaultOutputDevice = fourCC("dOut");
inline constexpr std::uint32_t kProcessPID = fourCC("ppid");
inline constexpr std::uint32_t kProcessBundleID = fourCC("pbid");
inline constexpr std::uint32_t kProcessIsRunningOutput = fourCC("piro");
inline constexpr std::uint32_t kProcessIsRunningInput = fourCC("piri");
inline constexpr std::uint32_t kDeviceUID = fourCC("uid ");
inline constexpr std::uint32_t kStreamConfiguration = fourCC("slay");
// On a process object: 1 while one of its output streams is pinned to its device, so no tap
// can take it (the global tap leaves it out and plays the rest).
inline constexpr std::uint32_t kProcessIsPinned = fourCC("ppin");
// On an aggregate device that was started: the status it failed with after deviceStart()
// returned, when the system could not finish making it; 0 while it runs or is being made.
// Listeners hear it change.
inline constexpr std::uint32_t kDeviceFailureStatus = fourCC("dfal");

// Scopes and the main element
inline constexpr std::uint32_t kScopeGlobal = fourCC("glob");
inline constexpr std::uint32_t kScopeInput = fourCC("inpt");
inline constexpr std::uint32_t kScopeOutput = fourCC("outp");
inline constexpr std::uint32_t kElementMain = 0;

// Statuses
inline constexpr OSStatus kNoError = 0;
inline constexpr OSStatus kBadDeviceError = OSStatus(fourCC("!dev"));
inline constexpr OSStatus kBadObjectError = OSStatus(fourCC("!obj"));
inline constexpr OSStatus kUnknownPropertyError = OSStatus(fourCC("who?"));
inline constexpr OSStatus kBadPropertySizeError = OSStatus(fourCC("!siz"));
inline constexpr OSStatus kIllegalOperationError = OSStatus(fourCC("nope"));
inline constexpr OSStatus kUnspecifiedError = OSStatus(fourCC("what"));
inline constexpr OSStatus kParamError = -50;
// A tapped process has a stream the system will not move (pinned to its device): not a
// permission problem, and retrying soon will not help.
inline constexpr OSStatus kStreamUnmovableError = OSStatus(fourCC("!mov"));
}  // namespace audio

struct PropertyAddress {
    std::uint32_t selector = 0;
    std::uint32_t scope = audio::kScopeGlobal;
    std::uint32_t element = audio::kElementMain;
    bool operator==(const PropertyAddress&) const = default;
};

// One buffer of interleaved 32-bit float samples.
struct AudioBuffer {
    std::uint32_t numberChannels = 0;
    std::uint32_t dataByteSize = 0;
    void* data = nullptr;
};

// A count followed by that many buffers, laid out contiguously: property data of the stream
// configuration, and the IO callback's input and output. `buffers` is declared with one
// element; larger lists are allocated with room for more (see bufferListSize).
struct AudioBufferList {
    std::uint32_t numberBuffers = 0;
    AudioBuffer buffers[1];
};

constexpr std::uint32_t bufferListSize(std::uint32_t numberBuffers) {
    return std::uint32_t(sizeof(AudioBufferList) +
                         (numberBuffers > 0 ? numberBuffers - 1 : 0) * sizeof(AudioBuffer));
}

struct AudioTimeStamp {
    double sampleTime = 0;
    std::uint64_t hostTime = 0;
};

}  // namespace lk
