// The audio/video object's interface order and the lifetime of the process-wide object.

#include "IVYNCCloud.h"
#include "MevokeTestSupport.h"

#include <QtTest>

#include <cstring>

namespace {

// Position of a virtual operation in declaration order, position 0 being the
// destructor (which takes two vtable entries in this ABI).
template <typename Member>
int PositionOf(Member member)
{
    // Mirrors a member-function pointer as two machine words: a value whose low bit is set for a
    // virtual function, where it then holds one plus the byte offset of the vtable slot, and an
    // adjustment applied to this.
    struct Representation {
        std::uintptr_t pointer;
        std::ptrdiff_t adjustment;
    } representation{};
    // The build fails wherever member pointers have another size, so the bit decoding below is
    // never applied to a layout it does not fit.
    static_assert(sizeof(Member) == sizeof(Representation), "unexpected member pointer layout");
    // The bytes are copied rather than reinterpreted in place, so the member pointer is never read
    // through an unrelated type.
    std::memcpy(&representation, &member, sizeof member);
    // A clear low bit means an ordinary function address. The -1 returned for it never matches an
    // expected position, so the row fails.
    if ((representation.pointer & 1u) == 0)
        return -1;  // not virtual
    // Worked example on a 64-bit build: a value of 25 gives (25 - 1) / 8 = slot 3, and 3 - 1 =
    // position 2. Slots 0 and 1 both decode to position 0 or lower, so the first operation after
    // the destructor, in slot 2, reads as position 1.
    return static_cast<int>((representation.pointer - 1) / sizeof(void*)) - 1;
}

}  // namespace

// Pins the slot of each listed virtual operation of the cloud and callback interfaces, and checks
// that the process-wide instance is created, shared, torn down and created again.
class MevokeInterfaceTest : public QObject {
    Q_OBJECT

private slots:
    void objectOperationsKeepTheirPositions_data();
    void objectOperationsKeepTheirPositions();
    void callbackOperationsKeepTheirPositions_data();
    void callbackOperationsKeepTheirPositions();
    void shareInstanceIsOneObjectUntilDestroyed();
};

// Each row pairs the position decoded from the compiled header with the position expected.
// Positions skipped between rows belong to virtual operations this table does not list, so
// inserting any virtual declaration before a listed one shifts it and fails its row.
void MevokeInterfaceTest::objectOperationsKeepTheirPositions_data()
{
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    // Position 1 is the first operation declared after the destructor.
    QTest::newRow("addCallback") << PositionOf(&IVYNCCloud::addCallback) << 1;
    QTest::newRow("removeCallback") << PositionOf(&IVYNCCloud::removeCallback) << 2;
    QTest::newRow("enterRoom") << PositionOf(&IVYNCCloud::enterRoom) << 3;
    QTest::newRow("exitRoom") << PositionOf(&IVYNCCloud::exitRoom) << 4;
    QTest::newRow("startLocalPreview") << PositionOf(&IVYNCCloud::startLocalPreview) << 8;
    QTest::newRow("stopLocalPreview") << PositionOf(&IVYNCCloud::stopLocalPreview) << 9;
    QTest::newRow("startRemoteView") << PositionOf(&IVYNCCloud::startRemoteView) << 10;
    QTest::newRow("stopRemoteView") << PositionOf(&IVYNCCloud::stopRemoteView) << 11;
    QTest::newRow("muteLocalVideo") << PositionOf(&IVYNCCloud::muteLocalVideo) << 13;
    QTest::newRow("setLocalViewFillMode") << PositionOf(&IVYNCCloud::setLocalViewFillMode) << 16;
    QTest::newRow("setRemoteViewFillMode") << PositionOf(&IVYNCCloud::setRemoteViewFillMode) << 17;
    QTest::newRow("setLocalViewRotation") << PositionOf(&IVYNCCloud::setLocalViewRotation) << 18;
    QTest::newRow("setRemoteViewRotation") << PositionOf(&IVYNCCloud::setRemoteViewRotation) << 19;
    QTest::newRow("startLocalAudio") << PositionOf(&IVYNCCloud::startLocalAudio) << 26;
    QTest::newRow("stopLocalAudio") << PositionOf(&IVYNCCloud::stopLocalAudio) << 27;
    QTest::newRow("muteLocalAudio") << PositionOf(&IVYNCCloud::muteLocalAudio) << 28;
    QTest::newRow("enableAudioVolumeEvaluation") << PositionOf(&IVYNCCloud::enableAudioVolumeEvaluation) << 31;
    QTest::newRow("getCameraDevicesList") << PositionOf(&IVYNCCloud::getCameraDevicesList) << 32;
    QTest::newRow("setCurrentCameraDevice") << PositionOf(&IVYNCCloud::setCurrentCameraDevice) << 33;
    QTest::newRow("getMicDevicesList") << PositionOf(&IVYNCCloud::getMicDevicesList) << 35;
    QTest::newRow("setCurrentMicDevice") << PositionOf(&IVYNCCloud::setCurrentMicDevice) << 36;
    QTest::newRow("getCurrentMicDeviceVolume") << PositionOf(&IVYNCCloud::getCurrentMicDeviceVolume) << 38;
    QTest::newRow("setCurrentMicDeviceVolume") << PositionOf(&IVYNCCloud::setCurrentMicDeviceVolume) << 39;
    QTest::newRow("setCurrentSpeakerVolume") << PositionOf(&IVYNCCloud::setCurrentSpeakerVolume) << 44;
    QTest::newRow("setStreamProfile") << PositionOf(&IVYNCCloud::setStreamProfile) << 45;
    QTest::newRow("startRemoteSubStreamView") << PositionOf(&IVYNCCloud::startRemoteSubStreamView) << 47;
    QTest::newRow("stopRemoteSubStreamView") << PositionOf(&IVYNCCloud::stopRemoteSubStreamView) << 48;
    QTest::newRow("setPlaybackMode") << PositionOf(&IVYNCCloud::setPlaybackMode) << 89;
}

// Each row is compared on its own, so a failure names the operation that moved.
void MevokeInterfaceTest::objectOperationsKeepTheirPositions()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

// The callback interface is checked the same way, since objects implementing it are called through
// the same slots.
void MevokeInterfaceTest::callbackOperationsKeepTheirPositions_data()
{
    using C = IVYNCCloudCallback;
    QTest::addColumn<int>("actual");
    QTest::addColumn<int>("expected");
    QTest::newRow("onError") << PositionOf(&C::onError) << 1;
    QTest::newRow("onWarning") << PositionOf(&C::onWarning) << 2;
    QTest::newRow("onEnterRoom") << PositionOf(&C::onEnterRoom) << 3;
    QTest::newRow("onExitRoom") << PositionOf(&C::onExitRoom) << 4;
    QTest::newRow("onUserEnter") << PositionOf(&C::onUserEnter) << 8;
    QTest::newRow("onUserExit") << PositionOf(&C::onUserExit) << 9;
    QTest::newRow("onUserVideoAvailable") << PositionOf(&C::onUserVideoAvailable) << 10;
    QTest::newRow("onUserSubStreamAvailable") << PositionOf(&C::onUserSubStreamAvailable) << 11;
    QTest::newRow("onUserAudioAvailable") << PositionOf(&C::onUserAudioAvailable) << 12;
    QTest::newRow("onUserVoiceVolume") << PositionOf(&C::onUserVoiceVolume) << 13;
    QTest::newRow("onCameraDidReady") << PositionOf(&C::onCameraDidReady) << 25;
    QTest::newRow("onMicDidReady") << PositionOf(&C::onMicDidReady) << 26;
    QTest::newRow("onDeviceChange") << PositionOf(&C::onDeviceChange) << 27;
    QTest::newRow("onScreenCaptureCovered") << PositionOf(&C::onScreenCaptureCovered) << 36;
    QTest::newRow("onScreenCaptureStarted") << PositionOf(&C::onScreenCaptureStarted) << 37;
    QTest::newRow("onScreenCapturePaused") << PositionOf(&C::onScreenCapturePaused) << 38;
    QTest::newRow("onScreenCaptureResumed") << PositionOf(&C::onScreenCaptureResumed) << 39;
    QTest::newRow("onScreenCaptureStoped") << PositionOf(&C::onScreenCaptureStoped) << 40;
    // The expected value is 41 - 1, that is 40, the same position the row above checks for this
    // operation.
    QTest::newRow("last operation") << PositionOf(&C::onScreenCaptureStoped) << 41 - 1;
}

void MevokeInterfaceTest::callbackOperationsKeepTheirPositions()
{
    QFETCH(int, actual);
    QFETCH(int, expected);
    QCOMPARE(actual, expected);
}

void MevokeInterfaceTest::shareInstanceIsOneObjectUntilDestroyed()
{
    IVYNCCloud* first = getVYNCShareInstance();
    QVERIFY(first != nullptr);
    QCOMPARE(getVYNCShareInstance(), first);
    // The recorder lives on the stack. The instance is destroyed before the recorder leaves scope,
    // so no callback can reach it afterwards.
    mevoketest::Recorder recorder;
    first->addCallback(&recorder);
    // An interval of 50. The retry loop runs the event loop, which is what lets callbacks queued
    // for this thread be delivered.
    first->enableAudioVolumeEvaluation(50);
    QTRY_VERIFY(recorder.Count("onUserVoiceVolume") > 0);
    QVERIFY(mevoketest::AnyMevokeThread());
    destroyVYNCShareInstance();
    QVERIFY(!mevoketest::AnyMevokeThread());
    // The count is taken after destroy. Four 50-unit intervals pass during the 200 ms wait, so any
    // tick still queued or produced would raise it.
    const int ticks = recorder.Count("onUserVoiceVolume");
    QTest::qWait(200);
    QCOMPARE(recorder.Count("onUserVoiceVolume"), ticks);
    // After destroy, the next call must produce an instance again. It is destroyed too, so this
    // test leaves none behind.
    IVYNCCloud* second = getVYNCShareInstance();
    QVERIFY(second != nullptr);
    destroyVYNCShareInstance();
}

// Runs without a GUI application; only the event loop is needed for queued callbacks.
QTEST_GUILESS_MAIN(MevokeInterfaceTest)
#include "tst_mevoke_interface.moc"
