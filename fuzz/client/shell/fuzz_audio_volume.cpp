// "audio_volume.json" as the lesson windows read it: any file gives two volumes
// that are non-negative, and 50 and 50 whenever the file is not usable.
#include "SettingsFuzzFolder.h"

#include <cstdint>
#include <cstdlib>

namespace {
std::string g_path;
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SetUpSettingsFuzzFolder();
    g_path = SettingsFilePath("audio_volume.json");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PutSettingsFile(g_path, data, size);
    const AudioVolumeInfo volume = LoadAudioVolume();
    if (volume.mic_volume < 0 || volume.audio_volume < 0)
        std::abort();
    if (!volume.ok && (volume.mic_volume != 50 || volume.audio_volume != 50))
        std::abort();
    return 0;
}
