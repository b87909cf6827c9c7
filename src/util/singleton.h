#pragma once
// One registered object per class, reachable from anywhere. The object is
// created once and kept until the program ends; destroying it does not clear
// the registration, so a second creation is always an error.

#include "util/error.h"

template <class T>
class Singleton {
public:
    static T* instance() {
        if (object == nullptr)
            raiseError("Singleton is'nt yet.\n", "util/singleton", __LINE__);
        return static_cast<T*>(object);
    }

    // Tests build several games in one process; they forget the old object
    // explicitly so that the next construction is not "made twice".
    static void forgetForTesting() { object = nullptr; }
    static bool exists() { return object != nullptr; }

    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

protected:
    Singleton() {
        if (object != nullptr)
            raiseError("Singleton is made twice.\n", "util/singleton", __LINE__);
        object = this;
    }
    virtual ~Singleton() = default;

private:
    static inline Singleton* object = nullptr;  // not owned
};
