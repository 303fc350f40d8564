// The player window's notices: each hint replaces the one before, the
// teacher-absent notice is one of its own, both go for a new lesson, and a room
// error shows its outside text as plain text.
#include "AskDlg.h"
#include "PlayerHints.h"

#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace {

QStringList Shown(const QWidget& window)
{
    QStringList texts;
    for (AskDlg* dialog : window.findChildren<AskDlg*>())
        texts << dialog->findChild<QLabel*>(QStringLiteral("hintMsg"))->text();
    texts.sort();
    return texts;
}

}  // namespace

class TestPlayerHints : public QObject {
    Q_OBJECT
private slots:
    void hintsReplaceEachOtherBesideTheAbsence();
    void roomErrorIsPlainText();
};

void TestPlayerHints::hintsReplaceEachOtherBesideTheAbsence()
{
    QWidget window;
    window.show();
    PlayerHints notices(&window);

    notices.ShowHint(QStringLiteral("播放失败"));
    notices.ShowHint(QStringLiteral("没有摄像头，无法开启多人视频"));
    notices.ShowTeacherAbsent();
    notices.ShowTeacherAbsent();
    QTRY_COMPARE(window.findChildren<AskDlg*>().size(), 2);
    QVERIFY(Shown(window).contains(QStringLiteral("没有摄像头，无法开启多人视频")));
    QVERIFY(Shown(window).contains(QStringLiteral("老师不在教室")));
    QVERIFY(!Shown(window).contains(QStringLiteral("播放失败")));

    // The teacher is back: only the absence goes.
    notices.CloseTeacherAbsent();
    QCOMPARE(window.findChildren<AskDlg*>().size(), 1);
    QVERIFY(!Shown(window).contains(QStringLiteral("老师不在教室")));

    // A notice closed by the student is forgotten, not deleted twice.
    window.findChild<AskDlg*>()->close();
    QTRY_COMPARE(window.findChildren<AskDlg*>().size(), 0);
    notices.ShowTeacherAbsent();
    notices.ShowHint(QStringLiteral("播放失败"));
    notices.CloseAll();
    QCOMPARE(window.findChildren<AskDlg*>().size(), 0);
}

void TestPlayerHints::roomErrorIsPlainText()
{
    QWidget window;
    window.show();
    PlayerHints notices(&window);
    QString format;
    QString text;
    QTimer::singleShot(0, &window, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        QVERIFY(box);
        format = box->textFormat() == Qt::PlainText ? QStringLiteral("plain") : QStringLiteral("other");
        text = box->text();
        box->accept();
    });
    notices.ShowRoomError(QStringLiteral("<b>进房失败</b>"));
    QCOMPARE(format, QStringLiteral("plain"));
    QCOMPARE(text, QStringLiteral("<b>进房失败</b>"));
}

QTEST_MAIN(TestPlayerHints)
#include "tst_playerhints.moc"
