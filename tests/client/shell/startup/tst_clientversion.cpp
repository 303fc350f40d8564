// The client's version check: the comparison of the service's answer with our own
// version, and what the start-up flow does with each result (update dialog, the
// updater program, the download page, going on to the sign-in dialog), against the
// school stand-in's version endpoint, with the desktop replaced by a recorder.
#include "ClientVersion.h"
#include "DesktopOpen.h"
#include "StartUp.h"

#include "ModalDriver.h"
#include "SchoolFixture.h"
#include "web/WebPaths.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <vector>

using testsupport::ModalDriver;

namespace {

// Builds the service's answer by plain concatenation, e.g. ("v1.0.5", 0, 0) gives
// {"clientVersion":"v1.0.5","isCompulsion":0,"isChangeVersion":0}; the version is inserted
// unescaped.
QByteArray VersionBody(const QByteArray& version, int compulsion, int change)
{
    return "{\"clientVersion\":\"" + version + "\",\"isCompulsion\":" + QByteArray::number(compulsion) +
           ",\"isChangeVersion\":" + QByteArray::number(change) + "}";
}

}  // namespace

class TestClientVersion : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void ourVersion();
    void compare_data();
    void compare();
    void checkAgainstService();
    void flowActions_data();
    void flowActions();

private:
    void SetServiceVersion(const QString& version, int compulsion, int change);

    QTemporaryDir workDir_;
    testsupport::SchoolFixture world_;
    // A reference into world_, which is declared above it and so constructed first.
    school::SchoolStandin& school_ = world_.School();
    std::vector<DesktopOpenRequest> opened_;
};

void TestClientVersion::initTestCase()
{
    QVERIFY(workDir_.isValid());
    QVERIFY(world_.Start());

    // The updater program lies in the working directory.
    QFile launch(workDir_.filePath(QStringLiteral("Launch")));
    QVERIFY(launch.open(QIODevice::WriteOnly));
    launch.write("#!/bin/sh\nexit 0\n");
    launch.close();
    launch.setPermissions(launch.permissions() | QFileDevice::ExeOwner);
    // The current directory is switched so the flow finds Launch there, as flowActions checks
    // against the request's program path.
    QVERIFY(QDir::setCurrent(workDir_.path()));

    // The hook stays installed for the whole run and records every desktop-open request instead of
    // carrying it out; cleanup empties the record between cases.
    SetDesktopOpenHook([this](const DesktopOpenRequest& request) { opened_.push_back(request); });
}

void TestClientVersion::cleanup()
{
    opened_.clear();
    // Clearing the request history lets RequestCount in checkAgainstService count only that case's
    // own request.
    school_.Http().ClearRequests();
}

void TestClientVersion::SetServiceVersion(const QString& version, int compulsion, int change)
{
    // Read, change, write back, so only the version part of the demo data changes.
    school::DemoData data = school_.Web().GetDemoData();
    data.version.clientVersion = version;
    data.version.isCompulsion = compulsion;
    data.version.isChangeVersion = change;
    school_.Web().SetDemoData(data);
}

void TestClientVersion::ourVersion()
{
    QCOMPARE(GetClientVersion(), QStringLiteral("v1.0.4"));
}

void TestClientVersion::compare_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("newVersion");

    // Result codes: 0 same version, 1 plain update, 2 compulsory, 3 download page; equal versions
    // give 0 even with both flags, and any textual difference (case, trailing space, a shorter
    // prefix) counts as a newer version.
    QTest::newRow("same version") << VersionBody("v1.0.4", 0, 0) << 0 << "v1.0.4";
    QTest::newRow("same version wins over both flags") << VersionBody("v1.0.4", 1, 1) << 0 << "v1.0.4";
    QTest::newRow("newer, no flag") << VersionBody("v1.0.5", 0, 0) << 1 << "v1.0.5";
    QTest::newRow("letter case differs") << VersionBody("V1.0.4", 0, 0) << 1 << "V1.0.4";
    QTest::newRow("trailing space") << VersionBody("v1.0.4 ", 0, 0) << 1 << "v1.0.4 ";
    QTest::newRow("prefix only") << VersionBody("v1.0", 0, 0) << 1 << "v1.0";
    QTest::newRow("compulsory") << VersionBody("v1.1.0", 1, 0) << 2 << "v1.1.0";
    QTest::newRow("download page") << VersionBody("v2.0.0", 0, 1) << 3 << "v2.0.0";
    // isChangeVersion is tested before isCompulsion, so both set gives 3; flag values other than
    // exactly 1 leave the plain update, 1.
    QTest::newRow("download page tested first") << VersionBody("v2.0.0", 1, 1) << 3 << "v2.0.0";
    QTest::newRow("flag other than 1") << VersionBody("v2.0.0", 2, 2) << 1 << "v2.0.0";
    // Answers without a version or that don't parse still give 1, with newVersion set to empty.
    QTest::newRow("answer without version") << QByteArray("{\"flag\":1}") << 1 << "";
    QTest::newRow("malformed answer") << QByteArray("{\"clientVersion\":\"v1.0") << 1 << "";
}

void TestClientVersion::compare()
{
    QFETCH(QByteArray, body);
    QFETCH(int, expected);
    QFETCH(QString, newVersion);
    // The non-empty start value shows whether the compared function really overwrote the out
    // parameter, including with an empty string.
    QString got = QStringLiteral("unchanged");
    QCOMPARE(CompareClientVersion(body, got), expected);
    QCOMPARE(got, newVersion);
}

void TestClientVersion::checkAgainstService()
{
    SetServiceVersion(QStringLiteral("v3.0.0"), 1, 0);
    QString newVersion;
    // A compulsory answer returns 2 after one request to the version endpoint, and the check
    // itself opens nothing; launching is left to the flow.
    QCOMPARE(CheckClientVersion(newVersion), 2);
    QCOMPARE(newVersion, QStringLiteral("v3.0.0"));
    QCOMPARE(school_.Http().RequestCount(QString::fromLatin1(school::paths::kClientVersion)), 1);
    QVERIFY(opened_.empty());
}

void TestClientVersion::flowActions_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("compulsion");
    QTest::addColumn<int>("change");
    QTest::addColumn<QByteArray>("answer");    // in the update dialog: a button's name or "escape"
    QTest::addColumn<QString>("updateText");   // the update button's text when the dialog shows
    QTest::addColumn<QStringList>("dialogs");  // the modal dialogs seen, in order
    QTest::addColumn<QString>("opened");       // "", "launch" or "download"

    const QStringList updater{QStringLiteral("UpdaterDlg")};
    const QStringList updaterThenLogin{QStringLiteral("UpdaterDlg"), QStringLiteral("Login")};
    const QStringList loginOnly{QStringLiteral("Login")};
    const QString now = QStringLiteral("立即更新");
    const QString site = QStringLiteral("去官网下载");

    // Rows are named by result code; dialogs lists the modal dialogs the driver saw, in order, and
    // opened says whether the updater ("launch") or the download page ("download") was requested.
    QTest::newRow("0: straight to sign-in") << "v1.0.4" << 0 << 0 << QByteArray() << QString() << loginOnly << "";
    QTest::newRow("1: later goes on") << "v1.0.5" << 0 << 0 << QByteArray("pushButton") << now << updaterThenLogin
                                      << "";
    QTest::newRow("1: update now starts the updater")
        << "v1.0.5" << 0 << 0 << QByteArray("pushButton_2") << now << updater << "launch";
    // The dialog treats Escape as "暂不更新".
    QTest::newRow("1: escape goes on") << "v1.0.5" << 0 << 0 << QByteArray("escape") << now << updaterThenLogin << "";
    // A compulsory update shows no dialog and launches the updater directly.
    QTest::newRow("2: updater at once") << "v1.1.0" << 1 << 0 << QByteArray() << QString() << QStringList() << "launch";
    QTest::newRow("3: download page") << "v2.0.0" << 0 << 1 << QByteArray("pushButton_2") << site << updater
                                      << "download";
    QTest::newRow("3: both flags") << "v2.0.0" << 1 << 1 << QByteArray("pushButton_2") << site << updater << "download";
    // In the download-page form "later" ends the flow without the sign-in dialog, unlike "later"
    // for result 1.
    QTest::newRow("3: later still ends") << "v2.0.0" << 0 << 1 << QByteArray("pushButton") << site << updater << "";
}

void TestClientVersion::flowActions()
{
    QFETCH(QString, version);
    QFETCH(int, compulsion);
    QFETCH(int, change);
    QFETCH(QByteArray, answer);
    QFETCH(QString, updateText);
    QFETCH(QStringList, dialogs);
    QFETCH(QString, opened);

    SetServiceVersion(version, compulsion, change);
    QString shownUpdateText;
    QString shownVersion;
    ModalDriver driver(
        [&](QWidget* dialog) {
            if (dialog->inherits("UpdaterDlg")) {
                shownUpdateText = dialog->findChild<QPushButton*>(QStringLiteral("pushButton_2"))->text();
                shownVersion = dialog->findChild<QLabel*>(QStringLiteral("label_2"))->text();
                // Escape is sent from a 100 ms timer so the dialog is running its modal loop by
                // then; the QPointer skips the key if the dialog is already gone.
                if (answer == "escape") {
                    QPointer<QWidget> target = dialog;
                    QTimer::singleShot(100, dialog, [target] {
                        if (target)
                            QTest::keyClick(target, Qt::Key_Escape);
                    });
                } else {
                    ModalDriver::Click(dialog, answer.constData());
                }
            } else if (dialog->inherits("Login")) {
                // The flow went on to the sign-in: leave it there.
                ModalDriver::Click(dialog, "closeBtn");
            } else {
                // Any other dialog is finished with 99 so the flow cannot wait on it, and it still
                // appears in Seen, failing the comparison.
                qobject_cast<QDialog*>(dialog)->done(99);
            }
        },
        nullptr);

    QCOMPARE(RunApplicationFlow(), 0);
    QVERIFY(!driver.TimedOut());
    QCOMPARE(driver.Seen(), dialogs);
    // No row may reach the main window: the sign-in dialog is closed, and the update paths end
    // before it.
    QVERIFY(!driver.MainWindowSeen());
    if (!updateText.isEmpty()) {
        QCOMPARE(shownUpdateText, updateText);
        QVERIFY2(shownVersion.contains(version), qPrintable(shownVersion));
    }

    if (opened.isEmpty()) {
        QVERIFY(opened_.empty());
    } else {
        QCOMPARE(int(opened_.size()), 1);
        const DesktopOpenRequest& request = opened_.front();
        if (opened == QLatin1String("launch")) {
            // The program is the absolute path of Launch in the working folder; folders are
            // compared canonically because the temporary path may pass through a symbolic link.
            QCOMPARE(request.program, QDir(workDir_.path()).absoluteFilePath(QStringLiteral("Launch")));
            QCOMPARE(QDir(request.workingDirectory).canonicalPath(), QDir(workDir_.path()).canonicalPath());
        } else {
            QCOMPARE(request.url, QUrl(school_.BaseUrl() + QStringLiteral("/liveTool?id=1")));
        }
    }
}

int main(int argc, char** argv)
{
    // The attribute is set before the application object is constructed, as Qt requires for it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    TestClientVersion test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_clientversion.moc"
