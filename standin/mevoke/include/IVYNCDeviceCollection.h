#ifndef IVYNC_DEVICE_COLLECTION_H
#define IVYNC_DEVICE_COLLECTION_H

#include "VYNCTypes.h"

// A snapshot of the cameras or microphones, returned by the audio/video object.
// The caller owns it and frees it with release(); texts stay valid until then.
class IVYNCDeviceCollection {
protected:
    virtual ~IVYNCDeviceCollection() {}

public:
    virtual uint32_t getCount() = 0;
    virtual const char* getDeviceName(uint32_t index) = 0;  // empty text for a bad index
    virtual const char* getDevicePID(uint32_t index) = 0;   // the id to select the device by
    virtual void release() = 0;
};

#endif  // IVYNC_DEVICE_COLLECTION_H
