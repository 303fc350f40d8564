#include "StreamPlayerFixture.h"

#include "HangGuard.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QtTest>

using mv::info::Play;

std::unique_ptr<QWidget> makeVideoWidget()
{
    auto widget = std::make_unique<QWidget>();
    // WA_NativeWindow gives the widget its own native window, so winId() is a real handle the
    // player can draw into.
    widget->setAttribute(Qt::WA_NativeWindow);
    widget->resize(320, 240);
    widget->show();
    return widget;
}

ApiVideoPlay::WindowHandle windowOf(QWidget& widget)
{
    return ApiVideoPlay::WindowHandle(widget.winId());
}

void StreamPlayerFixture::initTestCase()
{
    standin_ = std::make_unique<school::SchoolStandin>();
    QVERIFY(standin_->Start());
    QVERIFY2(standin_->StartMedia(), "the lesson media need nginx-light, libnginx-mod-rtmp and ffmpeg");
    player_ = ApiVideoPlay::Instance();
    // Instance() must hand back the same pointer on every call, since every test function shares
    // player_.
    QCOMPARE(ApiVideoPlay::Instance(), player_);

    QNetworkAccessManager network;
    QNetworkReply* reply = network.get(QNetworkRequest(QUrl(recordedUrl())));
    // Waits up to 20 s for the download. The reply is deleted by hand before network goes out of
    // scope.
    QVERIFY(QTest::qWaitFor([reply] { return reply->isFinished(); }, 20000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    recordedBytes_ = reply->readAll();
    delete reply;
    // Checks that a file of media size came back: more than 10000 bytes.
    QVERIFY(recordedBytes_.size() > 10000);
}

void StreamPlayerFixture::init()
{
    owner_ = std::make_unique<StatusRecorder>();
    player_->SetOwner(owner_.get());
    video_ = makeVideoWidget();
    QVERIFY(QTest::qWaitForWindowExposed(video_.get()));
}

void StreamPlayerFixture::cleanup()
{
    {
        const testsupport::HangGuard guard("stopping the player after the test");
        // The window is released before Stop, and only when one exists.
        if (video_)
            player_->ReleaseWindow(windowOf(*video_));
        player_->Stop();
    }
    QTest::qWait(50);  // let the stop's statuses arrive while the owner exists
    video_.reset();
    owner_.reset();
}

void StreamPlayerFixture::cleanupTestCase()
{
    standin_.reset();
}

void StreamPlayerFixture::playsAndSeeksToTheMiddle(const QString& location)
{
    player_->Play(windowOf(*video_), location);
    QTRY_VERIFY_WITH_TIMEOUT(owner_->count(Play::Playing) == 1, kRecordedStartMs);
    QTRY_COMPARE_WITH_TIMEOUT(player_->GetLength(), kRecordedLengthMs, kSettleMs);
    float position = 0.5f;
    player_->Seek(position);
    // Half of the 20000 ms length is 10000 ms. Anything from 9000 ms up to just under 16000 ms is
    // accepted, so the landing may come a little early or run on as playback goes.
    QTRY_VERIFY_WITH_TIMEOUT(player_->GetTime() >= 9000, kSettleMs);
    QVERIFY(player_->GetTime() < 16000);
    QCOMPARE(owner_->count(Play::Error), 0);
}

void StreamPlayerFixture::stopPlayer(const char* what)
{
    const testsupport::HangGuard guard(what);
    player_->Stop();
}

QString StreamPlayerFixture::recordedUrl() const
{
    return standin_->BaseUrl() + standin_->Web().GetDemoData().FindLesson("1031")->recordedVideoPath;
}
