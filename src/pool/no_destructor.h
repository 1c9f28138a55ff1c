// A value that is constructed once and never destroyed: it stays usable from
// static destructors, atexit handlers and threads that outlive them.
#ifndef VEMO_ADM_NO_DESTRUCTOR_H
#define VEMO_ADM_NO_DESTRUCTOR_H

#include <new>
#include <utility>

namespace AdmAudioDelayMeasurement {

template <typename T>
class NoDestructor {
public:
    template <typename... Args>
    explicit NoDestructor(Args &&...args)
    {
        new (storage_) T(std::forward<Args>(args)...);
    }
    NoDestructor(const NoDestructor &) = delete;
    NoDestructor &operator=(const NoDestructor &) = delete;

    T &operator*() { return *get(); }
    const T &operator*() const { return *get(); }
    T *operator->() { return get(); }
    const T *operator->() const { return get(); }

private:
    T *get() { return std::launder(reinterpret_cast<T *>(storage_)); }
    const T *get() const { return std::launder(reinterpret_cast<const T *>(storage_)); }

    // Raw bytes keep the wrapper trivially destructible.
    alignas(T) unsigned char storage_[sizeof(T)];
};

} // namespace AdmAudioDelayMeasurement

#endif // VEMO_ADM_NO_DESTRUCTOR_H
