#include "SchoolStandin.h"
#include "common/RawHttp.h"

#include <QtTest>

// Pages served from resources: the board page files from the resource folder
// ":/school/pages/board/" under the board page path (this test carries its own
// files in that folder) and the web site's download page.
class TestStaticPages : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void servesResourceFiles_data();
    void servesResourceFiles();

private:
    school::SchoolStandin standin_;
};

void TestStaticPages::initTestCase()
{
    QVERIFY(standin_.Start());
}

void TestStaticPages::servesResourceFiles_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QString>("resource");

    const QByteArray base = "/expert_zp/vexa/board/2.2.1/test-fixture/";
    // The query string after the file name is dropped when the path is mapped to a resource.
    QTest::newRow("html") << base + "page.html?t=1700000000" << 200 << QByteArray("text/html; charset=utf-8")
                          << ":/school/pages/board/test-fixture/page.html";
    QTest::newRow("script in a sub-folder")
        << base + "js/app.js" << 200 << QByteArray("application/javascript; charset=utf-8")
        << ":/school/pages/board/test-fixture/js/app.js";
    // The %20 in the target stands for the space in the resource file name.
    QTest::newRow("percent-encoded name") << base + "with%20space.css" << 200 << QByteArray("text/css; charset=utf-8")
                                          << ":/school/pages/board/test-fixture/with space.css";
    QTest::newRow("missing file") << base + "nothing.js" << 404 << QByteArray() << QString();
    // An existing folder still answers 404: only files are served.
    QTest::newRow("folder") << base + "js" << 404 << QByteArray() << QString();
    // Both this path and the encoded one below resolve to places outside the board folder, and
    // both must answer 404.
    QTest::newRow("climbing out") << base + "../../../../../../school/pages/signin/plLogin.html" << 404 << QByteArray()
                                  << QString();
    QTest::newRow("encoded climbing out") << base + "js/%2e%2e/%2e%2e/page.html" << 404 << QByteArray() << QString();
    QTest::newRow("site download page") << QByteArray("/liveTool?id=1") << 200 << QByteArray("text/html; charset=utf-8")
                                        << ":/school/pages/site/liveTool.html";
    QTest::newRow("other version") << QByteArray("/expert_zp/vexa/board/2.2.0/test-fixture/page.html") << 404
                                   << QByteArray() << QString();
}

void TestStaticPages::servesResourceFiles()
{
    QFETCH(QByteArray, target);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QString, resource);

    const auto r = rawhttp::get(standin_.WebPort(), target);
    QCOMPARE(r.status, status);
    // For rows that are not 200, only the status is checked.
    if (status == 200) {
        QFile file(resource);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(r.body, file.readAll());
        QCOMPARE(r.header("Content-Type"), contentType);
    }
}

QTEST_GUILESS_MAIN(TestStaticPages)
#include "tst_staticpages.moc"
