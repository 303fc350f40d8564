// The homework panel against the school stand-in: an upload reaches the service as
// the fixed JPEG part with the file's bytes while the mask shows its progress; an
// upload error or a refused picture closes the mask without UploadFinish; a file
// that cannot be read sends nothing; the panel is filled from the service's list
// and a picture's delete takes it off the panel, even when the request fails.
#include <QtTest>

#include <QFile>
#include <QFileDialog>
#include <QCursor>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkReply>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "ClassroomHomework.h"
#include "HomeWorkListWid.h"
#include "HomeWorkWid.h"
#include "HttpGet.h"
#include "MaskBackWid.h"
#include "SchoolStandin.h"
#include "TipDlg.h"
#include "WebServiceRequests.h"
#include "WindowTestSupport.h"
#include "web/WebPaths.h"

using windowtest::ModalAnswer;

namespace {

// initTestCase starts standin_ once and exports its base URL as CLASSVUE_WEB_BASE_URL before any
// panel exists. init clears the scripted failures, the request log and the homework store, so each
// case and data row starts empty. Upload cases build a HomeWorkListWid for kLesson and kUid and
// answer the file dialog through ClickUpload. They then follow the upload through the panel's mask
// and its QNetworkReply child, and check what standin_ logged and stored. Files are written into
// dir_, one temporary directory kept for the whole run. List cases fill the store first and read
// it back through GetMyHomework and HttpGetBatch, or through ClassroomHomework.
const QString kLesson = QStringLiteral("1041");
const QString kUid = QStringLiteral("20001");

// A PNG of noise (so it does not compress): large enough for several progress steps.
QByteArray NoisePng(int side)
{
    // Format_RGB32 keeps one 32-bit QRgb per pixel, which is why a scan line can be written as a
    // QRgb array.
    QImage image(side, side, QImage::Format_RGB32);
    auto* random = QRandomGenerator::global();
    for (int y = 0; y < side; ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = random->generate() | 0xff000000u;
    }
    QByteArray bytes;
    // The QBuffer writes straight into bytes, so the encoded PNG is in the returned array once
    // save returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A one-colour picture compresses to a small file. It is used where only a picture's size or
// colour is checked.
QByteArray FlatPng(int w, int h, const QColor& color)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Returns an empty path when the file cannot be opened or the write is short, so each caller's
// QVERIFY(!path.isEmpty()) catches both.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A null mask or a missing progressLab both give an empty string. That lets the progress lambda
// call it on a QPointer whose mask is already gone.
QString MaskText(MaskBackWid* mask)
{
    auto* label = mask ? mask->findChild<QLabel*>(QStringLiteral("progressLab")) : nullptr;
    return label ? label->text() : QString();
}

// Notes the mask's progress text at the moment it is closed.
class CloseWatcher : public QObject {
public:
    // Set once the Close event arrives; it holds the label text the mask showed last.
    QString textAtClose;
    bool closed = false;

protected:
    // An event filter sees the Close event before the mask's own handler does, so the label still
    // holds the last progress text. Returning false lets the close go ahead.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Close) {
            closed = true;
            // qobject_cast yields null for any other object, and MaskText then records an empty
            // string.
            textAtClose = MaskText(qobject_cast<MaskBackWid*>(watched));
        }
        return false;
    }
};

// What the file dialog looked like when the test chose a file in it.
struct Choice {
    QString title;
    QStringList filters;
    // The absolute path of the directory the dialog opened in, compared with QDir::currentPath()
    // by the upload case.
    QString folder;
};

}  // namespace

// Qt Test runs initTestCase once, then init before every function and data row, then
// cleanupTestCase at the end, so the store and the scripts never carry over between rows.
class TestHomework : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanupTestCase();
    void uploadSendsTheFixedJpegPartWithTheFileBytes();
    void uploadErrorClosesTheMaskWithoutUploadFinish_data();
    void uploadErrorClosesTheMaskWithoutUploadFinish();
    void unreadableFileUploadsNothing_data();
    void unreadableFileUploadsNothing();
    void cancelledChoiceDoesNothing();
    void maskFollowsTheListAndRepliesAreFreed();
    void listFilledFromTheServiceAndDeleteRemoves_data();
    void listFilledFromTheServiceAndDeleteRemoves();
    void panelTogglesAndFillsFromTheService_data();
    void panelTogglesAndFillsFromTheService();

private:
    // Clicks "点击上传" and answers the file dialog with `path` (empty: cancel).
    Choice ClickUpload(HomeWorkListWid& list, const QString& path);

    // One service object shared by every case. Only init resets its state, and only
    // cleanupTestCase stops it.
    school::SchoolStandin standin_;
    QTemporaryDir dir_;
};

// The directory and the service must both be ready before the first row runs. The environment
// variable is set here, before any panel below is constructed.
void TestHomework::initTestCase()
{
    QVERIFY(dir_.isValid());
    QVERIFY(standin_.Start(0));
    qputenv("CLASSVUE_WEB_BASE_URL", standin_.BaseUrl().toUtf8());
}

// Without this, a FailWithStatus from one data row would still fail the next row's requests, and
// stored pictures would add up across cases.
void TestHomework::init()
{
    standin_.Http().ClearScripts();
    standin_.Http().ClearRequests();
    standin_.Web().Homework().Clear();
}

void TestHomework::cleanupTestCase()
{
    standin_.Stop();
}

Choice TestHomework::ClickUpload(HomeWorkListWid& list, const QString& path)
{
    // The answer is installed before the click that opens the dialog. Its lambda fills choice
    // through a reference, so the fields hold the dialog's title, filters and folder by the time
    // choice is returned.
    Choice choice;
    ModalAnswer<QFileDialog> chooser([&choice, path](QFileDialog* dialog) {
        choice.title = dialog->windowTitle();
        choice.filters = dialog->nameFilters();
        choice.folder = dialog->directory().absolutePath();
        // An empty path rejects the dialog, which is how cancelledChoiceDoesNothing cancels.
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a student types the path into the name box and presses the open button.
        auto* nameEdit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // A failure inside the lambda marks the test failed and returns from the lambda, so the
        // dialog is not accepted.
        QVERIFY(nameEdit);
        nameEdit->setText(path);
        // accept is invoked by name as a slot, so the file dialog's own handling of the typed name
        // runs, as it would from its open button.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    auto* button = list.findChild<QPushButton*>(QStringLiteral("uploadHomeworkBtn"));
    // If the button is missing, nothing opens and choice stays empty, so the caller's title
    // compare fails.
    if (button)
        QTest::mouseClick(button, Qt::LeftButton);
    return choice;
}

void TestHomework::uploadSendsTheFixedJpegPartWithTheFileBytes()
{
    const QByteArray png = NoisePng(700);  // about 1.5 MB
    // The picture must stay under the store's limit for it to be kept. The second error row uses
    // kMaxPictureBytes + 1 to be refused.
    QVERIFY(png.size() < school::HomeworkStore::kMaxPictureBytes);
    const QString path = WriteFile(dir_, QStringLiteral("drawing.png"), png);
    QVERIFY(!path.isEmpty());

    HomeWorkListWid list(kLesson, kUid);
    // A fixed place gives the mask geometry compare a known global rectangle.
    list.move(40, 40);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    // The spy exists before the click, so an UploadFinish sent at any point afterwards is counted.
    QSignalSpy finished(&list, &HomeWorkListWid::UploadFinish);

    const Choice choice = ClickUpload(list, path);
    QCOMPARE(choice.title, QStringLiteral("选取一张图片"));
    QCOMPARE(choice.filters, QStringList{QStringLiteral("Images (*.png *.jpg)")});
    QCOMPARE(choice.folder, QDir::currentPath());

    // QPointer lets the later QTRY see the mask deleted after it closes.
    QPointer<MaskBackWid> mask = list.UploadMask();
    QVERIFY(mask);
    QVERIFY(mask->isVisible());
    // The mask's type value is compared as the panel sets it for an upload.
    QCOMPARE(mask->MaskType(), 2);
    // The panel's top-left is mapped to global coordinates, so the mask must cover the panel
    // exactly on screen.
    QCOMPARE(mask->geometry(), QRect(list.mapToGlobal(QPoint(0, 0)), list.size()));
    CloseWatcher watcher;
    mask->installEventFilter(&watcher);
    // The reply is a child of the list. Progress is collected only from here on, so the case
    // requires at least one step, not every step.
    QPointer<QNetworkReply> reply = list.findChild<QNetworkReply*>();
    QVERIFY(reply);
    QStringList progress;
    connect(reply.data(), &QNetworkReply::uploadProgress, this,
            [&progress, mask](qint64, qint64) { progress << MaskText(mask); });

    QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testsupport::kWaitLimitMs);
    QVERIFY(watcher.closed);
    // Even on success the last text shown before the close is 99%, never 100%.
    QCOMPARE(watcher.textAtClose, QStringLiteral("正在上传作业 当前已上传: 99%"));
    QVERIFY2(!progress.isEmpty(), "no upload progress reached the mask");
    for (const QString& text : progress)
        QVERIFY2(text.startsWith(QStringLiteral("正在上传作业 当前已上传: ")), qPrintable(text));
    QTRY_VERIFY(mask.isNull());
    // Both the mask and the reply go later than the signal, hence QTRY rather than a direct check.
    QTRY_VERIFY(reply.isNull());  // freed once finished

    const auto requests = standin_.Http().Requests(school::paths::kUploadHomework);
    QCOMPARE(requests.size(), 1);
    const school::HttpRequest& request = requests.first();
    QCOMPARE(request.method, QStringLiteral("POST"));
    QCOMPARE(request.QueryValue(QStringLiteral("schedule_id")), kLesson);
    QCOMPARE(request.QueryValue(QStringLiteral("uid")), kUid);
    QVERIFY(request.Header("Content-Type").startsWith("multipart/form-data"));
    // Exactly one multipart part, whose name, file name and JPEG type are the same whatever the
    // chosen file's format. Here the file is a PNG.
    QCOMPARE(request.formParts.size(), 1);
    const auto& part = request.formParts.first();
    QCOMPARE(part.name, QByteArray("file"));
    QCOMPARE(part.fileName, QByteArray("image.jpg"));
    QCOMPARE(part.contentType, QByteArray("image/jpeg"));
    // The request log keeps the start of the picture; the store has it whole.
    QVERIFY(!part.content.isEmpty() && png.startsWith(part.content));
    // bodyBytes also counts the multipart boundaries and headers, so it exceeds the picture's own
    // size.
    QVERIFY(request.bodyBytes > png.size());

    const auto stored = standin_.Web().Homework().List(kLesson, kUid);
    QCOMPARE(stored.size(), 1);
    // The store keeps the received bytes whole, so they must equal the PNG byte for byte.
    QVERIFY(stored.first().bytes == png);
}

void TestHomework::uploadErrorClosesTheMaskWithoutUploadFinish_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<int>("bytes");
    QTest::newRow("service error") << 500 << 20000;
    // Status 0 scripts no failure. The refusal comes from the store's size limit alone, one byte
    // past kMaxPictureBytes.
    QTest::newRow("picture over the service's limit") << 0 << school::HomeworkStore::kMaxPictureBytes + 1;
}

void TestHomework::uploadErrorClosesTheMaskWithoutUploadFinish()
{
    QFETCH(int, status);
    QFETCH(int, bytes);
    // Only the first row scripts a failure, so rows do not depend on each other.
    if (status != 0)
        standin_.Http().FailWithStatus(school::paths::kUploadHomework, status);
    // One repeated byte value is enough: the request count below shows the content is sent whether
    // or not it is a real picture.
    const QString path = WriteFile(dir_, QStringLiteral("refused.png"), QByteArray(bytes, '\x7f'));
    QVERIFY(!path.isEmpty());

    HomeWorkListWid list(kLesson, kUid);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy finished(&list, &HomeWorkListWid::UploadFinish);
    ClickUpload(list, path);
    QPointer<MaskBackWid> mask = list.UploadMask();
    QVERIFY(mask);
    QPointer<QNetworkReply> reply = list.findChild<QNetworkReply*>();
    QVERIFY(reply);

    QTRY_VERIFY_WITH_TIMEOUT(mask.isNull(), testsupport::kWaitLimitMs);  // closed (and gone) when the reply ended
    QTRY_VERIFY(reply.isNull());
    // The failed upload is sent once and not sent again.
    QCOMPARE(standin_.Http().RequestCount(school::paths::kUploadHomework), 1);
    QCOMPARE(finished.count(), 0);
    // Neither the 500 nor the oversized picture leaves anything in the store.
    QVERIFY(standin_.Web().Homework().List(kLesson, kUid).isEmpty());
}

void TestHomework::unreadableFileUploadsNothing_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("empty file") << QStringLiteral("empty.png");
    QTest::newRow("file whose reading fails") << QStringLiteral("unreadable.png");
}

void TestHomework::unreadableFileUploadsNothing()
{
    QFETCH(QString, name);
    QString path;
    if (name == QStringLiteral("empty.png")) {
        // A zero-length file opens fine but yields no bytes.
        path = WriteFile(dir_, name, QByteArray());
    } else {
        // Opens, but every read fails (EIO): this process's memory at address 0.
        path = dir_.filePath(name);
        // QFile::link does not replace an existing file, so any earlier link of that name is
        // removed first.
        QFile::remove(path);
        QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), path));
    }
    QVERIFY(!path.isEmpty());

    HomeWorkListWid list(kLesson, kUid);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QSignalSpy finished(&list, &HomeWorkListWid::UploadFinish);
    QString noticeTitle;
    QString noticeText;
    // The notice is answered by its confirm button once its title and text are read.
    ModalAnswer<TipDlg> notice([&noticeTitle, &noticeText](TipDlg* dialog) {
        noticeTitle = dialog->findChild<QLabel*>(QStringLiteral("tipTitleLab"))->text();
        noticeText = dialog->findChild<QLabel*>(QStringLiteral("tipTextLab"))->text();
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("confirmBtn")), Qt::LeftButton);
    });
    ClickUpload(list, path);

    // The unreadable file must bring up the notice, with no mask and no reply left behind.
    QVERIFY(notice.Seen());
    QCOMPARE(noticeTitle, QStringLiteral("图片无法读取"));
    QVERIFY(!noticeText.isEmpty());
    QVERIFY(!list.UploadMask());
    QVERIFY(!list.findChild<QNetworkReply*>());
    // Waits a little so that a request sent late would still show in the count.
    QTest::qWait(200);
    QCOMPARE(standin_.Http().RequestCount(school::paths::kUploadHomework), 0);
    QCOMPARE(finished.count(), 0);
}

// A cancelled dialog must create neither the mask nor a reply.
void TestHomework::cancelledChoiceDoesNothing()
{
    HomeWorkListWid list(kLesson, kUid);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    ClickUpload(list, QString());
    QVERIFY(!list.UploadMask());
    QVERIFY(!list.findChild<QNetworkReply*>());
}

void TestHomework::maskFollowsTheListAndRepliesAreFreed()
{
    // Holding the answer keeps the upload open, so the mask and the reply stay alive through the
    // hide, move and delete below.
    standin_.Http().HoldAnswer(school::paths::kUploadHomework);
    const QString path = WriteFile(dir_, QStringLiteral("held.png"), FlatPng(40, 40, Qt::red));
    // Allocated on the heap so it can be deleted while the upload is still open.
    auto* list = new HomeWorkListWid(kLesson, kUid);
    list->move(60, 30);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QSignalSpy hidden(list, &HomeWorkListWid::EmitHideSignal);
    ClickUpload(*list, path);
    QPointer<MaskBackWid> mask = list->UploadMask();
    QVERIFY(mask);
    QPointer<QNetworkReply> reply = list->findChild<QNetworkReply*>();
    QVERIFY(reply);
    QTRY_COMPARE(standin_.Http().RequestCount(school::paths::kUploadHomework), 1);

    list->hide();
    // Hiding the panel emits EmitHideSignal exactly once and hides its mask with it.
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!mask->isVisible());
    list->move(200, 50);
    list->show();
    QVERIFY(QTest::qWaitForWindowExposed(list));
    QVERIFY(mask->isVisible());
    // After the move from (60, 30) to (200, 50) the mask must follow to the panel's new global
    // rectangle. QTRY allows the mask to follow after the show.
    QTRY_COMPARE(mask->geometry(), QRect(list->mapToGlobal(QPoint(0, 0)), list->size()));

    // The panel goes while the upload is still waiting: its reply goes with it.
    delete list;
    // Checked with no event loop run: the reply and the mask are gone as soon as the delete
    // returns.
    QVERIFY(reply.isNull());
    QVERIFY(mask.isNull());
}

void TestHomework::listFilledFromTheServiceAndDeleteRemoves_data()
{
    QTest::addColumn<int>("deleteStatus");
    // 0 scripts nothing, so the store really deletes. 500 fails the delete request.
    QTest::newRow("delete accepted") << 0;
    QTest::newRow("delete request fails") << 500;
}

void TestHomework::listFilledFromTheServiceAndDeleteRemoves()
{
    QFETCH(int, deleteStatus);
    auto& store = standin_.Web().Homework();
    store.Add(kLesson, kUid, "image/png", FlatPng(270, 135, QColor(10, 162, 155)));
    store.Add(kLesson, kUid, "image/png", FlatPng(100, 200, QColor(243, 151, 0)));
    // A third picture under another lesson must not appear, which is why exactly two records are
    // expected.
    store.Add(QStringLiteral("1042"), kUid, "image/png", FlatPng(50, 50, Qt::blue));  // another lesson
    if (deleteStatus != 0)
        standin_.Http().FailWithStatus(school::paths::kDeleteHomework, deleteStatus);

    // Filled as the classroom window does: the list, then every picture.
    HomeWorkListWid list(kLesson, kUid);
    const HttpResult answer = GetMyHomework(kUid, kLesson, nullptr);
    QVERIFY(answer.ok);
    // The records are read from the reply's data array, taking file_id, file_url and uid of each
    // item.
    const QJsonArray data = QJsonDocument::fromJson(answer.body.toByteArray()).object().value("data").toArray();
    std::vector<HomeWorkInfo> records;
    for (const QJsonValue& value : data) {
        const QJsonObject item = value.toObject();
        records.push_back(HomeWorkInfo{item.value("file_id").toString().toStdString(),
                                       item.value("file_url").toString().toStdString(), std::string(),
                                       item.value("uid").toString().toStdString(), QByteArray()});
    }
    QCOMPARE(int(records.size()), 2);
    // HttpGetBatch returns the pictures keyed by URL. A URL missing from the map gives an empty
    // QByteArray.
    const QMap<QString, QVariant> pictures = HttpGetBatch(records, nullptr);
    for (HomeWorkInfo& record : records) {
        record.picture = pictures.value(QString::fromStdString(record.file_url)).toByteArray();
        auto* picture = new HomeWorkWid(record, kUid);
        // This wires the picture's delete to the list, so a click on its button reaches
        // SlotsRecvDelete.
        connect(picture, &HomeWorkWid::EmitDeleteSignal, &list, &HomeWorkListWid::SlotsRecvDelete);
        list.AddHomeWorkWid(picture);
    }
    QCursor::setPos(0, 0);  // the pointer starts away from the panel
    list.move(30, 30);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(list.HomeWorkWids().size(), 2);

    // Each picture fits 135 x 135 with its aspect ratio; the two share a row.
    HomeWorkWid* first = list.HomeWorkWids().at(0);
    HomeWorkWid* second = list.HomeWorkWids().at(1);
    const QPixmap wide = first->findChild<QLabel*>(QStringLiteral("homeworkImgLab"))->pixmap(Qt::ReturnByValue);
    const QPixmap tall = second->findChild<QLabel*>(QStringLiteral("homeworkImgLab"))->pixmap(Qt::ReturnByValue);
    // 270 x 135 scaled into 135 x 135 keeps its ratio: 135 wide and 135 * 135 / 270 = 67.5, shown
    // as 67. The 100 x 200 picture gives 67 x 135.
    QCOMPARE(wide.size(), QSize(135, 67));
    QCOMPARE(tall.size(), QSize(67, 135));
    QCOMPARE(second->y(), first->y());
    // The second picture sits on the same row, 10 px to the right of the first 135-px picture.
    QCOMPARE(second->x(), first->x() + 135 + 10);
    // Gives the panel time to paint before the screenshot.
    QTest::qWait(100);
    QVERIFY(windowtest::SaveScreenshot(list.grab().toImage(), QStringLiteral("HomeWorkListWid")));

    // A sender that is not one of the pictures changes nothing.
    QSignalSpy deleted(&list, &HomeWorkListWid::DeleteHomeWork);
    // Called with no sender, so it matches no picture. Nothing is removed and DeleteHomeWork is
    // not sent.
    QMetaObject::invokeMethod(&list, "SlotsRecvDelete");
    QCOMPARE(list.HomeWorkWids().size(), 2);
    QCOMPARE(deleted.count(), 0);

    // The delete button shows at the picture's top-right corner while hovered.
    auto* button = first->findChild<QPushButton*>(QStringLiteral("deleteBtn"));
    QVERIFY(!button->isVisible());
    QTest::mouseMove(first, QPoint(60, 60));
    QTRY_VERIFY(button->isVisible());
    // A 20 x 20 button at x 135 - 20 = 115 and y 0 of the 135-px picture.
    QCOMPARE(button->geometry(), QRect(135 - 20, 0, 20, 20));
    QVERIFY(windowtest::SaveScreenshot(first->grab().toImage(), QStringLiteral("HomeWorkWid-hover")));
    QTest::mouseMove(second, QPoint(60, 60));
    QTRY_VERIFY(!button->isVisible());  // hidden again once the pointer leaves
    // The pointer goes back over the first picture so its button is visible for the click.
    QTest::mouseMove(first, QPoint(60, 60));
    QTRY_VERIFY(button->isVisible());
    // Read before the click, since the first picture is deleted after it.
    const QString fileId = QString::fromStdString(first->Info().file_id);
    QPointer<HomeWorkWid> gone = first;
    QTest::mouseClick(button, Qt::LeftButton);

    QCOMPARE(deleted.count(), 1);
    QCOMPARE(list.HomeWorkWids().size(), 1);
    QCOMPARE(list.HomeWorkWids().first(), second);
    // The picture leaves HomeWorkWids at once but is deleted later, hence QTRY.
    QTRY_VERIFY(gone.isNull());
    const auto requests = standin_.Http().Requests(school::paths::kDeleteHomework);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().QueryValue(QStringLiteral("file_id")), fileId);
    QCOMPARE(requests.first().QueryValue(QStringLiteral("uid")), kUid);
    // Accepted, the store drops to one picture. Failed, it keeps both, while the panel has removed
    // the picture in either case.
    QCOMPARE(store.List(kLesson, kUid).size(), deleteStatus == 0 ? 1 : 2);

    // ClearHomeWorkWids empties the list at once and hides the remaining picture. The child
    // widgets go later, as the QTRY shows.
    list.ClearHomeWorkWids();
    QVERIFY(list.HomeWorkWids().isEmpty());
    QVERIFY(!second->isVisible());
    QTRY_VERIFY(list.findChildren<HomeWorkWid*>().isEmpty());
}

void TestHomework::panelTogglesAndFillsFromTheService_data()
{
    QTest::addColumn<int>("listStatus");  // 0: the service answers the list
    QTest::addColumn<int>("pictures");
    QTest::newRow("listed") << 0 << 2;
    // A refused list leaves the panel shown but empty.
    QTest::newRow("list refused") << 500 << 0;
}

// The classroom window's panel: the homework button fetches the list and shows it
// at the board area's right edge below the title bar; pressed again it hides it.
void TestHomework::panelTogglesAndFillsFromTheService()
{
    QFETCH(int, listStatus);
    QFETCH(int, pictures);
    auto& store = standin_.Web().Homework();
    store.Add(kLesson, kUid, "image/png", FlatPng(80, 80, Qt::red));
    store.Add(kLesson, kUid, "image/png", FlatPng(90, 60, Qt::green));
    if (listStatus != 0)
        standin_.Http().FailWithStatus(school::paths::kMyHomework, listStatus);

    QWidget window;
    // The window is 900 x 600. The board area starts 30 px down and is 700 x 570.
    window.resize(900, 600);
    auto* area = new QWidget(&window);
    area->setGeometry(0, 30, 700, 570);
    auto* button = new QPushButton(&window);
    // The panel gets the window, the button and the board area. Its list is parented to the window
    // and starts hidden.
    ClassroomHomework panel(kLesson, kUid, &window, button, area);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    HomeWorkListWid* list = panel.List();
    QVERIFY(list);
    QCOMPARE(list->parentWidget(), &window);
    QVERIFY(!list->isVisible());

    panel.Toggle();
    QVERIFY(list->isVisible());
    QCOMPARE(list->HomeWorkWids().size(), pictures);
    // The list height is the window height minus the 30 px above the area: 600 - 30 = 570.
    QCOMPARE(list->height(), window.height() - 30);
    // QRect::topRight is left + width - 1, so the list's last column is the area's last column: x
    // 699, y 30.
    QCOMPARE(list->geometry().topRight(), QPoint(area->width() - 1, 30));

    panel.Toggle();
    QVERIFY(!list->isVisible());
    // Shown again, the list is fetched again rather than added to.
    panel.Toggle();
    // Still two pictures, not four, after the second show.
    QCOMPARE(list->HomeWorkWids().size(), pictures);
    // Hide hides the list whatever its state, unlike Toggle.
    panel.Hide();
    QVERIFY(!list->isVisible());
}

QTEST_MAIN(TestHomework)
#include "tst_homework.moc"
