// The library loaded, unloaded with detectors still open, and loaded again:
// the second load starts switched off with a new, empty pool and measures
// as the first did.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "pool/adm_pool.h"
#include "detector_test_support.h"
#include "debug_parameter.h"
#include "detection_line.h"
#include "log_capture.h"

namespace {

using Pool = AdmAudioDelayMeasurement::ADMPool<AdmAudioDelayMeasurement::AudioDelayMeasurement>;

// The library's interface resolved from one load.
class LoadedLibrary {
    void *const handle_ = dlopen(VEMO_ADM_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);

    template <typename F>
    F Symbol(const char *name) const
    {
        return handle_ == nullptr ? nullptr : reinterpret_cast<F>(dlsym(handle_, name));
    }

public:
    LoadedLibrary() = default;
    ~LoadedLibrary()
    {
        if (handle_ != nullptr) {
            dlclose(handle_);
        }
    }
    LoadedLibrary(const LoadedLibrary &) = delete;
    LoadedLibrary &operator=(const LoadedLibrary &) = delete;

    bool Loaded() const { return handle_ != nullptr && enable && detect && disable && poolInstance; }
    // Whether any load of the library is still mapped in the process.
    static bool Mapped()
    {
        void *handle = dlopen(VEMO_ADM_LIBRARY_PATH, RTLD_NOW | RTLD_NOLOAD);
        if (handle != nullptr) {
            dlclose(handle);
        }
        return handle != nullptr;
    }

    void (*const enable)() = Symbol<void (*)()>("EnableADM");
    void (*const detect)(int32_t, const char *, const ADMAudioConfig *, const void *, uint64_t) =
        Symbol<void (*)(int32_t, const char *, const ADMAudioConfig *, const void *, uint64_t)>("ADMDetect");
    void (*const disable)(int32_t) = Symbol<void (*)(int32_t)>("DisableADMByHandle");
    std::shared_ptr<Pool> (*const poolInstance)() =
        Symbol<std::shared_ptr<Pool> (*)()>("_ZN24AdmAudioDelayMeasurement18GetADMPoolInstanceEv");
};

const ADMAudioConfig kCfg{2, 48000, ADM_FORMAT_S16};

// One burst through a new pair: the opening buffer, the peak, then quiet
// buffers past 100 ms. Returns the detection lines logged meanwhile.
size_t MeasureOneBurst(const LoadedLibrary &lib, int32_t ioHandle)
{
    virtual_host::LogCapture log;
    const vemo_test::Frames quiet(480, 2);
    vemo_test::Frames burst(480, 2);
    burst.Set(100, {16000, 16000});
    lib.detect(ioHandle, "render", &kCfg, quiet.samples.data(), quiet.Bytes());
    lib.detect(ioHandle, "render", &kCfg, burst.samples.data(), burst.Bytes());
    for (int i = 0; i < 12; ++i) {
        lib.detect(ioHandle, "render", &kCfg, quiet.samples.data(), quiet.Bytes());
    }
    return vemo_test::DetectionLines(log.Messages()).size();
}

TEST(Reload, UnloadWithOpenDetectorsThenLoadAgainStartsAfresh)
{
    vemo_test::DebugParameter on("1");
    ASSERT_FALSE(LoadedLibrary::Mapped());
    {
        LoadedLibrary first;
        ASSERT_TRUE(first.Loaded()) << dlerror();
        first.enable();
        EXPECT_EQ(MeasureOneBurst(first, 1), 1u);
        EXPECT_EQ(first.poolInstance()->Count(), 1);
    }
    // Unloaded for real: the static pool reference and its detectors went
    // with it.
    ASSERT_FALSE(LoadedLibrary::Mapped());

    LoadedLibrary second;
    ASSERT_TRUE(second.Loaded()) << dlerror();
    EXPECT_EQ(MeasureOneBurst(second, 1), 0u);  // switched off until enabled
    EXPECT_EQ(second.poolInstance()->Count(), 0);
    second.enable();
    EXPECT_EQ(MeasureOneBurst(second, 1), 1u);
    virtual_host::LogCapture log;
    second.disable(1);
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"disable AudioDelayMeasurement"});
}

} // namespace
