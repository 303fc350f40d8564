// Reading a local file into the page's data object, and every way it can fail.

#include "ReadLocalFile.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Returns true only if the file opened and every byte was written. An empty array writes 0 of 0
// bytes, which creates an empty file and counts as success.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace

// All fixtures live in dir_ and are created once in initTestCase. Path gives a file's absolute
// path as UTF-8 bytes, the form ReadLocalFile receives as std::string.
class TestReadLocalFile : public QObject {
    Q_OBJECT

private:
    QTemporaryDir dir_;

    QByteArray Path(const QString& name) const { return dir_.filePath(name).toUtf8(); }

private slots:
    // The fixtures cover a regular file, an empty file, a file with no dot, a non-ASCII name with
    // an upper-case extension, a dotted folder, a FIFO and a symbolic link.
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        QVERIFY(WriteFile(dir_.filePath("notes.txt"), "hello board"));
        QVERIFY(WriteFile(dir_.filePath("empty.png"), QByteArray()));
        QVERIFY(WriteFile(dir_.filePath("a.pdf"), "%PDF-1.4"));
        QVERIFY(WriteFile(dir_.filePath("noext"), "x"));
        QVERIFY(WriteFile(dir_.filePath("课件.PNG"), "png"));
        QVERIFY(QDir(dir_.path()).mkpath("my.dir"));
        QVERIFY(WriteFile(dir_.filePath("my.dir/notes"), "y"));
        QVERIFY(QDir(dir_.path()).mkpath("folder.d"));
        // The FIFO exists and has a dotted name, so it gets past the checks that come before
        // opening.
        QVERIFY(::mkfifo(Path("pipe.txt").constData(), 0600) == 0);
        QVERIFY(QFile::link(dir_.filePath("notes.txt"), dir_.filePath("link.txt")));
    }

    // mimeType comes from the extension, fileName is the text after the last slash, and content is
    // the file's bytes in Base64.
    void readsRegularFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("mimeType");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("text") << "notes.txt" << QByteArray("text/plain") << "notes.txt" << QByteArray("hello board");
        QTest::newRow("pdf") << "a.pdf" << QByteArray("application/pdf") << "a.pdf" << QByteArray("%PDF-1.4");
        QTest::newRow("empty") << "empty.png" << QByteArray("image/png") << "empty.png" << QByteArray();
        // The extension is matched regardless of case, so .PNG still gives image/png, while the
        // name keeps its original case and characters.
        QTest::newRow("chinese name, upper-case extension") << QString::fromUtf8("课件.PNG") << QByteArray("image/png")
                                                            << QString::fromUtf8("课件.PNG") << QByteArray("png");
        QTest::newRow("symbolic link to a file")
            << "link.txt" << QByteArray("text/plain") << "link.txt" << QByteArray("hello board");
        // The extension is taken from the whole path, so a dotted folder lends its
        // tail; no MIME type is known for it.
        QTest::newRow("dot in a folder only") << "my.dir/notes" << QByteArray() << "notes" << QByteArray("y");
    }

    void readsRegularFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, mimeType);
        QFETCH(QString, fileName);
        QFETCH(QByteArray, content);
        slatrix::LocalFileData data;
        std::string failure;
        QVERIFY(slatrix::ReadLocalFile(Path(name).toStdString(), &data, &failure));
        QCOMPARE(QByteArray::fromStdString(data.mimeType), mimeType);
        QCOMPARE(QString::fromStdString(data.fileName), fileName);
        // An empty file gives empty Base64 text.
        QCOMPARE(QByteArray::fromStdString(data.content), content.toBase64());
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("failure");
        // A missing file, a folder with or without a trailing slash, an empty path and a web
        // address all give the same not-found text.
        QTest::newRow("missing") << Path("missing.txt") << QByteArray("File not fount");
        QTest::newRow("folder") << Path("folder.d") << QByteArray("File not fount");
        QTest::newRow("folder with slash") << Path("folder.d/") << QByteArray("File not fount");
        QTest::newRow("empty path") << QByteArray() << QByteArray("File not fount");
        QTest::newRow("web address") << QByteArray("http://127.0.0.1:18080/a.png") << QByteArray("File not fount");
        QTest::newRow("no dot anywhere") << Path("noext") << QByteArray("Get file extension failed");
        // The FIFO passes the existence, extension and name checks and is refused only at opening,
        // so it is never read.
        QTest::newRow("fifo is never read") << Path("pipe.txt") << QByteArray("File open failed");
    }

    void failures()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, failure);
        slatrix::LocalFileData data;
        std::string text;
        QVERIFY(!slatrix::ReadLocalFile(path.toStdString(), &data, &text));
        QCOMPARE(QByteArray::fromStdString(text), failure);
        // content stays empty on every failure, whichever step fails.
        QVERIFY(data.content.empty());
    }

    // setCurrent changes the working directory for the rest of the run. Later tests are unaffected
    // because Path always gives absolute paths.
    void relativePathWithoutSlash()
    {
        // A file in the working directory named without a folder has no name part.
        QVERIFY(QDir::setCurrent(dir_.path()));
        std::string failure;
        // A null data pointer is passed, and the call fails at the name check, so it never needs
        // to write through that pointer.
        QVERIFY(!slatrix::ReadLocalFile("notes.txt", nullptr, &failure));
        QCOMPARE(QByteArray::fromStdString(failure), QByteArray("Get file name failed"));
    }

    void characterDevice()
    {
        // A device with a dotted path is refused at opening, never read.
        const QString link = dir_.filePath("zero.bin");
        // Unlike link.txt, which points at a regular file and is read, this link points at a
        // device, so following a link is not by itself what causes the refusal.
        QVERIFY(QFile::link("/dev/zero", link));
        std::string failure;
        QVERIFY(!slatrix::ReadLocalFile(link.toStdString(), nullptr, &failure));
        QCOMPARE(QByteArray::fromStdString(failure), QByteArray("File open failed"));
    }

    void bigFile()
    {
        // 8 × 1024 × 1024 + 3 = 8388611 bytes leaves 2 bytes after the last full group of 3, so
        // the Base64 text ends with one '=' pad.
        QByteArray bytes(8 * 1024 * 1024 + 3, Qt::Uninitialized);
        // A fixed seed makes the content the same on every run.
        QRandomGenerator generator(42);
        for (char& c : bytes)
            c = char(generator.bounded(256));
        QVERIFY(WriteFile(dir_.filePath("big.jpg"), bytes));
        slatrix::LocalFileData data;
        std::string failure;
        QVERIFY(slatrix::ReadLocalFile(Path("big.jpg").toStdString(), &data, &failure));
        QCOMPARE(QByteArray::fromStdString(data.mimeType), QByteArray("image/jpeg"));
        // The Base64 text is decoded and compared with the bytes that were written, checked as a
        // single true or false.
        QCOMPARE(QByteArray::fromBase64(QByteArray::fromStdString(data.content)) == bytes, true);
    }

    void unreadableFile()
    {
        const QString path = dir_.filePath("secret.txt");
        QVERIFY(WriteFile(path, "s"));
        // Mode 0 removes every permission bit from the file.
        QVERIFY(::chmod(path.toUtf8().constData(), 0) == 0);
        // The folder stays searchable, so the failure happens at opening the file and not at
        // looking up its path.
        QVERIFY(::chmod(dir_.path().toUtf8().constData(), 0755) == 0);
        // Root passes file permission checks, so only a non-root user can see the open fail in
        // this process.
        if (::geteuid() != 0) {
            std::string failure;
            QVERIFY(!slatrix::ReadLocalFile(path.toStdString(), nullptr, &failure));
            QCOMPARE(QByteArray::fromStdString(failure), QByteArray("File open failed"));
            return;
        }
        // Root reads every file: check as an unprivileged user in a child process.
        const pid_t child = ::fork();
        // fork returns −1 on failure, 0 in the child and the child's pid in the parent.
        QVERIFY(child >= 0);
        if (child == 0) {
            // The group is changed before the user, because once the user id is dropped the
            // process may no longer change its group.
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(3);
            std::string failure;
            // The child reports with _exit, which skips the exit handlers and the test framework's
            // teardown that it inherited from the parent.
            const bool read = slatrix::ReadLocalFile(path.toStdString(), nullptr, &failure);
            ::_exit(!read && failure == "File open failed" ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        // Exit code 0 means the child saw the expected open failure, 1 means a wrong result, and 3
        // means it could not drop to the unprivileged ids.
        QCOMPARE(WEXITSTATUS(status), 0);
    }
};

QTEST_APPLESS_MAIN(TestReadLocalFile)
#include "tst_readlocalfile.moc"
