// A start while another instance holds the application's lock: the flow shows
// "程序已在运行" and returns 0. The other instance is stood in for by a lock taken
// before the application object exists; that a real second process leaves the
// running instance's files alone is tested with the Classvue program.
#include "SingleApplication.h"
#include "StartUp.h"

#include "ModalDriver.h"

#include <QLabel>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

using testsupport::ModalDriver;

class TestSecondInstance : public QObject {
    Q_OBJECT
public:
    explicit TestSecondInstance(SingleApplication& app) : app_(app) {}

private slots:
    void noticeAndReturn();

private:
    SingleApplication& app_;
};

void TestSecondInstance::noticeAndReturn()
{
    QVERIFY(app_.isRunning());

    QString notice;
    ModalDriver driver(
        [&](QWidget* dialog) {
            if (auto* label = dialog->findChild<QLabel*>(QStringLiteral("hintMsg")))
                notice = label->text();
            ModalDriver::Click(dialog, "confirmBtn");
        },
        nullptr);
    QCOMPARE(RunApplication(app_), 0);
    QVERIFY(!driver.TimedOut());
    QCOMPARE(driver.Seen(), QStringList{QStringLiteral("AskDlg")});
    QCOMPARE(notice, QStringLiteral("程序已在运行"));
}

int main(int argc, char** argv)
{
    QTemporaryDir dataHome;
    if (!dataHome.isValid())
        return 1;
    qputenv("XDG_DATA_HOME", dataHome.path().toUtf8());
    const QString lockPath = SingleApplication::LockFilePath(QString::fromLatin1(kApplicationId));
    QDir().mkpath(QFileInfo(lockPath).absolutePath());
    QLockFile running(lockPath);
    if (!running.tryLock(0))
        return 1;

    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    SingleApplication app(QString::fromLatin1(kApplicationId), argc, argv);
    TestSecondInstance test(app);
    return QTest::qExec(&test, argc, argv);
}
#include "tst_secondinstance.moc"
