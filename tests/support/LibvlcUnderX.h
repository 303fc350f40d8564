#pragma once

// What a process that plays video through libvlc into X windows sets up first: the
// tests' and the benches' main.

#include <QApplication>
#include <QtTest>

#include <X11/Xlib.h>

namespace testsupport {

// Before the first X connection, Qt's included: libvlc draws from threads of its
// own, so Xlib must be thread-safe. Xvfb has no converter for libvlc's default
// video output and there is no sound card: unless CLASSVUE_VLC_ARGS says otherwise,
// the X11 output and ALSA's null device (an audio output with a volume).
inline void PrepareLibvlcUnderX()
{
    XInitThreads();
    if (qEnvironmentVariableIsEmpty("CLASSVUE_VLC_ARGS"))
        qputenv("CLASSVUE_VLC_ARGS", "--vout=xcb_x11 --aout=alsa --alsa-audio-device=null");
}

}  // namespace testsupport

// The main of a Qt Test class that plays video through libvlc.
#define CLASSVUE_LIBVLC_TEST_MAIN(TestClass)                                                                           \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        testsupport::PrepareLibvlcUnderX();                                                                            \
        QApplication app(argc, argv);                                                                                  \
        TestClass test;                                                                                                \
        return QTest::qExec(&test, argc, argv);                                                                        \
    }
