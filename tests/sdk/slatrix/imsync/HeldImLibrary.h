#pragma once

// An IM library for the board's sync channel whose sends take as long as a test
// wants: each send is held for the hold time and then answers the set code. The
// channel finds it by its soname (the test links it), so a test can have sends in
// progress while the controller that made them goes.

#include <cstdint>

extern "C" {

// Every send from now on waits holdMs, then returns code (0 accepts the message).
void HeldImSetSends(int holdMs, int32_t code);
// Sends that have begun and not yet returned.
int HeldImSendsInProgress();
// Sends begun since the library was loaded.
int HeldImSendsBegun();
}

// The soname the channel is pointed at.
constexpr const char* kHeldImSoname = "libslatrix_held_im.so";
