// The picture download of course cards and the head picture against a loopback
// server: only an address the client checks as a web address is fetched, so one
// with a control character (which parsing would pass on percent-encoded) reaches
// no server and gives the empty picture.
#include "CoverLoader.h"
#include "LoopbackHttpServer.h"

#include <QBuffer>
#include <QImage>
#include <QSignalSpy>
#include <QtTest>

namespace {

std::string PngBytes()
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace

class TestCoverLoader : public QObject {
    Q_OBJECT
private slots:
    void onlyWebAddressesAreFetched_data();
    void onlyWebAddressesAreFetched();
};

void TestCoverLoader::onlyWebAddressesAreFetched_data()
{
    // "%1" stands for the loopback server's base URL.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("fetched");
    QTest::newRow("http picture") << QStringLiteral("%1/cover.png") << true;
    QTest::newRow("space in the path") << QStringLiteral("%1/course cover.png") << true;
    QTest::newRow("line break in the path") << QStringLiteral("%1/cover.png\nX-Forged: 1") << false;
    QTest::newRow("escape sequence") << QStringLiteral("%1/cover.png\x1b[2J") << false;
    QTest::newRow("tab") << QStringLiteral("%1/co\tver.png") << false;
    QTest::newRow("DEL") << QStringLiteral("%1/cover.png\x7f") << false;
    QTest::newRow("local file") << QStringLiteral("file:///etc/hostname") << false;
    QTest::newRow("empty") << QString() << false;
}

void TestCoverLoader::onlyWebAddressesAreFetched()
{
    QFETCH(QString, address);
    QFETCH(bool, fetched);
    const std::string png = PngBytes();
    LoopbackHttpServer server([&png](const std::string&, const LoopbackHttpServer::Send& send) {
        send("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: " + std::to_string(png.size()) +
             "\r\nConnection: close\r\n\r\n" + png);
    });
    QVERIFY(server.Listening());
    const QString url =
        address.contains(QLatin1String("%1")) ? address.arg(QString::fromStdString(server.BaseUrl())) : address;

    CoverLoader loader;
    QSignalSpy loaded(&loader, &CoverLoader::Loaded);
    loader.Load(url);
    QVERIFY(loaded.wait(20000));
    const QPixmap picture = loaded.takeFirst().at(0).value<QPixmap>();
    QCOMPARE(picture.isNull(), !fetched);
    if (fetched)
        QCOMPARE(picture.size(), QSize(8, 6));
    QCOMPARE(server.Requests(), fetched ? 1 : 0);
}

QTEST_MAIN(TestCoverLoader)
#include "tst_coverloader.moc"
