// The student's permissions: drawing through the page switches, the camera from
// request to stop, the microphone with its volume handle, and the icons each shows.
#include <QtTest>

#include "ClassroomPermissions.h"

// Data-table columns need their type registered as a metatype. MicStep is used as one below;
// CameraStep is only compared directly.
Q_DECLARE_METATYPE(ClassroomPermissions::CameraStep)
Q_DECLARE_METATYPE(ClassroomPermissions::MicStep)

class TestClassroomPermissions : public QObject {
    Q_OBJECT
private slots:
    void drawingThroughPageSwitches_data();
    void drawingThroughPageSwitches();
    void cameraFlow();
    void cameraWithdrawn_data();
    void cameraWithdrawn();
    void micVolumeAndPermission_data();
    void micVolumeAndPermission();
};

// Steps: "allow", "deny", "share" (screen share in front), "board" (board in front).
void TestClassroomPermissions::drawingThroughPageSwitches_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("drawEnabled");
    QTest::addColumn<bool>("toolsEnabled");
    QTest::addColumn<bool>("screenShare");

    // A fresh object has drawing off, tools off and the board in front.
    QTest::newRow("start") << QStringList() << false << false << false;
    QTest::newRow("allowed") << QStringList{"allow"} << true << true << false;
    QTest::newRow("denied after allowed") << QStringList{"allow", "deny"} << false << false << false;
    // Switching to the screen share greys the tools but keeps the permission, so DrawEnabled stays
    // true while ToolsEnabled drops.
    QTest::newRow("share greys, keeps permission") << QStringList{"allow", "share"} << true << false << true;
    // Bringing the board back restores the tools from the permission that was kept, with no new
    // "allow" needed.
    QTest::newRow("board again without new permission")
        << QStringList{"allow", "share", "board"} << true << true << false;
    // A permission granted while the share is in front enables the tools at once, even though the
    // share stays shown. ToolsEnabled is therefore not simply "allowed and board shown"; it
    // depends on the order of the steps.
    QTest::newRow("allowed while sharing") << QStringList{"share", "allow"} << true << true << true;
    // A denial while sharing is not undone by the board coming back, because the permission itself
    // is gone.
    QTest::newRow("denied while sharing, then board")
        << QStringList{"allow", "share", "deny", "board"} << false << false << false;
    // The board alone enables nothing when no permission was ever granted.
    QTest::newRow("board while denied") << QStringList{"board"} << false << false << false;
}

void TestClassroomPermissions::drawingThroughPageSwitches()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, drawEnabled);
    QFETCH(bool, toolsEnabled);
    QFETCH(bool, screenShare);
    // Each row replays its steps on a new object, so no state carries over from another row.
    ClassroomPermissions permissions;
    for (const QString& step : steps) {
        // Any word other than the three named ones falls to ShowBoard, so "board" is simply the
        // last branch.
        if (step == QLatin1String("allow"))
            permissions.SetDrawEnabled(true);
        else if (step == QLatin1String("deny"))
            permissions.SetDrawEnabled(false);
        else if (step == QLatin1String("share"))
            permissions.ShowScreenShare();
        else
            permissions.ShowBoard();
    }
    // All three getters are checked after the last step only, not after each one.
    QCOMPARE(permissions.DrawEnabled(), drawEnabled);
    QCOMPARE(permissions.ToolsEnabled(), toolsEnabled);
    QCOMPARE(permissions.ScreenShareShown(), screenShare);
}

void TestClassroomPermissions::cameraFlow()
{
    using Step = ClassroomPermissions::CameraStep;
    ClassroomPermissions permissions;
    // The camera starts allowed, so a new object offers Request and shows the plain camera icon.
    QVERIFY(permissions.CameraAllowed());
    QCOMPARE(permissions.CameraButton(), Step::Request);
    QCOMPARE(permissions.CameraIcon(), QStringLiteral("camera.png"));

    // A pending request sends another one; only the ready report turns it on.
    QCOMPARE(permissions.CameraButton(), Step::Request);
    // CameraReady is the only call here that turns the camera on. After it the icon is the active
    // one and the button offers Stop.
    permissions.CameraReady();
    QVERIFY(permissions.CameraOn());
    QCOMPARE(permissions.CameraIcon(), QStringLiteral("active_camera.png"));
    QCOMPARE(permissions.CameraButton(), Step::Stop);

    // Stopping keeps the permission, so the button goes back to Request rather than to Nothing.
    permissions.CameraStopped();
    QVERIFY(!permissions.CameraOn());
    QCOMPARE(permissions.CameraButton(), Step::Request);

    // SetCameraAllowed returns whether the caller must stop the camera. It is false here because
    // the camera is already off. The withdrawal still switches the button to Nothing and the icon
    // to the muted one.
    QVERIFY(!permissions.SetCameraAllowed(false));
    QCOMPARE(permissions.CameraButton(), Step::Nothing);
    QCOMPARE(permissions.CameraIcon(), QStringLiteral("mute_camera.png"));
    // Ready after the teacher withdrew it while it was starting: it stays off.
    QVERIFY(!permissions.CameraReady());
    // CameraReady returned false above and changed nothing: the camera is off, and the button and
    // icon still show the withdrawal.
    QVERIFY(!permissions.CameraOn());
    QCOMPARE(permissions.CameraButton(), Step::Nothing);
    QCOMPARE(permissions.CameraIcon(), QStringLiteral("mute_camera.png"));
    // Granting again stops nothing, so it returns false. The icon becomes the plain camera rather
    // than the active one, because the earlier ready report was dropped.
    QVERIFY(!permissions.SetCameraAllowed(true));
    QCOMPARE(permissions.CameraIcon(), QStringLiteral("camera.png"));
}

void TestClassroomPermissions::cameraWithdrawn_data()
{
    // "on" says whether the camera reported ready before the change, and "allowed" is the new
    // permission. "mustStop" is the expected return of SetCameraAllowed.
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("mustStop");
    QTest::addColumn<QString>("icon");
    // Only this row withdraws a running camera, so it is the only one where the caller is told to
    // stop.
    QTest::newRow("on, withdrawn") << true << false << true << QStringLiteral("mute_camera.png");
    QTest::newRow("off, withdrawn") << false << false << false << QStringLiteral("mute_camera.png");
    // Granting a permission already held leaves a running camera on and keeps the active icon.
    QTest::newRow("on, granted again") << true << true << false << QStringLiteral("active_camera.png");
    QTest::newRow("off, granted again") << false << true << false << QStringLiteral("camera.png");
}

void TestClassroomPermissions::cameraWithdrawn()
{
    QFETCH(bool, on);
    QFETCH(bool, allowed);
    QFETCH(bool, mustStop);
    QFETCH(QString, icon);
    ClassroomPermissions permissions;
    // The object starts with the camera allowed, so a ready report here turns the camera on.
    if (on)
        permissions.CameraReady();
    // SetCameraAllowed returns true only when it withdraws a camera that is on. For example,
    // on=true and allowed=false gives true, and the other three rows give false.
    QCOMPARE(permissions.SetCameraAllowed(allowed), mustStop);
    // A withdrawal switches the camera off straight away, without waiting for a stop report.
    QCOMPARE(permissions.CameraOn(), on && allowed);
    QCOMPARE(permissions.CameraIcon(), icon);
    // Withdrawn twice stops nothing more.
    QVERIFY(!permissions.SetCameraAllowed(allowed));
}

void TestClassroomPermissions::micVolumeAndPermission_data()
{
    // "ready" says whether the microphone reported ready before the permission was set. "volume"
    // is passed to both MicVolume and MicIcon, and "step" is what MicVolume must return.
    QTest::addColumn<bool>("ready");
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("volume");
    QTest::addColumn<ClassroomPermissions::MicStep>("step");
    QTest::addColumn<QString>("icon");
    using Step = ClassroomPermissions::MicStep;
    // A microphone that never reported ready gives no step and the muted icon, even at volume 50.
    QTest::newRow("off") << false << true << 50 << Step::Nothing << QStringLiteral("mute_mic.png");
    QTest::newRow("on, volume up") << true << true << 50 << Step::Unmute << QStringLiteral("active_mic.png");
    // On a live microphone, volume 0 asks for Mute and shows the plain icon. Any other volume asks
    // for Unmute and shows the active icon.
    QTest::newRow("on, volume 0") << true << true << 0 << Step::Mute << QStringLiteral("mic.png");
    // Without permission neither volume gives a step, and the icon stays muted.
    QTest::newRow("on, withdrawn") << true << false << 50 << Step::Nothing << QStringLiteral("mute_mic.png");
    QTest::newRow("on, withdrawn, volume 0") << true << false << 0 << Step::Nothing << QStringLiteral("mute_mic.png");
}

void TestClassroomPermissions::micVolumeAndPermission()
{
    QFETCH(bool, ready);
    QFETCH(bool, allowed);
    QFETCH(int, volume);
    QFETCH(ClassroomPermissions::MicStep, step);
    QFETCH(QString, icon);
    ClassroomPermissions permissions;
    if (ready)
        permissions.MicReady();
    // The permission is set after the ready report, so a withdrawal also turns off a microphone
    // that was already on, as MicOn checks below.
    permissions.SetMicAllowed(allowed);
    QCOMPARE(permissions.MicVolume(volume), step);
    QCOMPARE(permissions.MicIcon(volume), icon);
    QCOMPARE(permissions.MicOn(), ready && allowed);
    // Granted again, it is on once it reports ready again.
    permissions.SetMicAllowed(true);
    permissions.MicReady();
    // After the grant and the new ready report, the step depends only on the volume: 0 gives Mute
    // and 50 gives Unmute, whatever the row had before.
    QCOMPARE(permissions.MicVolume(volume),
             volume ? ClassroomPermissions::MicStep::Unmute : ClassroomPermissions::MicStep::Mute);
}

QTEST_GUILESS_MAIN(TestClassroomPermissions)
#include "tst_classroompermissions.moc"
