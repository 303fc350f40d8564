// The brush-colour popup hands each of its nine colours to its target's
// ColorUpdate slot and stays open; the chat bubble shows names and texts as plain
// text, cuts long sender names and grows with its message.
#include <QtTest>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTime>

#include "ColorPaletteWid.h"
#include "KroImMessage.h"
#include "WindowTestSupport.h"

namespace {

// Stands for the classroom window: the slot the palette calls by name.
class ColorTarget : public QObject {
    Q_OBJECT
public:
    // ColorTarget records every ColorUpdate call as a QColor, so each palette test compares the
    // whole list of calls after one click. Palette tests build ColorPaletteWid with the target as
    // its argument and find its buttons by object name. Bubble tests call SetRecvMessage or
    // SetSendMessage on KroImMessage and read back the usernameLab, timeLab and msgEdit children:
    // text, text format and style sheet. The last case puts bubbles into a QListWidget and
    // compares their sizes after layout.
    QVector<QColor> received;
public slots:
    // Each call appends, so a missing or a repeated call shows as a list that is not exactly one
    // colour long.
    void ColorUpdate(int red, int green, int blue) { received << QColor(red, green, blue); }
};

}  // namespace

class TestPaletteBubble : public QObject {
    Q_OBJECT
private slots:
    void paletteChoiceReachesTheTarget_data();
    void paletteChoiceReachesTheTarget();
    void paletteLayoutAndScreenshot();
    void senderNameCutAfterFiveCharacters_data();
    void senderNameCutAfterFiveCharacters();
    void ownMessageInTheAccentColour();
    void longMessageGrowsTheBubble();
};

// One row for each of the nine buttons, with the RGB values the target must receive.
void TestPaletteBubble::paletteChoiceReachesTheTarget_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QColor>("color");
    QTest::newRow("black") << QStringLiteral("blackBtn") << QColor(0, 0, 0);
    QTest::newRow("white") << QStringLiteral("whiteBtn") << QColor(255, 255, 255);
    QTest::newRow("red") << QStringLiteral("redBtn") << QColor(233, 10, 10);
    QTest::newRow("blue") << QStringLiteral("blueBtn") << QColor(15, 142, 243);
    QTest::newRow("green") << QStringLiteral("greenBtn") << QColor(41, 187, 71);
    QTest::newRow("yellow") << QStringLiteral("yellowBtn") << QColor(255, 219, 24);
    QTest::newRow("orange") << QStringLiteral("orangeBtn") << QColor(253, 122, 24);
    QTest::newRow("purple") << QStringLiteral("purpleBtn") << QColor(242, 56, 237);
    QTest::newRow("gray") << QStringLiteral("grayBtn") << QColor(201, 201, 201);
}

void TestPaletteBubble::paletteChoiceReachesTheTarget()
{
    QFETCH(QString, button);
    QFETCH(QColor, color);
    ColorTarget target;
    // QPointer because the palette deletes itself when closed, as the last QTRY checks.
    QPointer<ColorPaletteWid> palette = new ColorPaletteWid(&target);
    palette->move(50, 50);
    palette->show();
    QVERIFY(QTest::qWaitForWindowExposed(palette.data()));
    auto* pushButton = palette->findChild<QPushButton*>(button);
    QVERIFY(pushButton);
    QTest::mouseClick(pushButton, Qt::LeftButton);
    // Exactly one call, with exactly that colour.
    QCOMPARE(target.received, QVector<QColor>{color});
    // The button shows its colour: the middle of the button, read from the screen.
    const QImage face = pushButton->grab().toImage();
    // The centre pixel must equal the colour sent, so the button's face and its signal agree.
    QCOMPARE(QColor(face.pixel(face.width() / 2, face.height() / 2)), color);
    QVERIFY(palette && palette->isVisible());  // a choice does not close it
    palette->close();
    QTRY_VERIFY(palette.isNull());  // deleted when closed
}

// The palette must be a popup of 300 x 35, with nine empty-text buttons ordered left to right,
// each at least 24 x 20.
void TestPaletteBubble::paletteLayoutAndScreenshot()
{
    ColorTarget target;
    auto* palette = new ColorPaletteWid(&target);
    QVERIFY(palette->windowFlags() & Qt::Popup);
    palette->move(50, 50);
    palette->show();
    QVERIFY(QTest::qWaitForWindowExposed(palette));
    QCOMPARE(palette->size(), QSize(300, 35));
    const QStringList order = {"blackBtn",  "whiteBtn",  "redBtn",    "blueBtn", "greenBtn",
                               "yellowBtn", "orangeBtn", "purpleBtn", "grayBtn"};
    // Starting below 0 lets a first button at x 0 pass the order check.
    int lastX = -1;
    for (const QString& name : order) {
        auto* button = palette->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        QVERIFY(button->x() > lastX);
        QVERIFY(button->width() >= 24 && button->height() >= 20);
        QVERIFY(button->text().isEmpty());
        lastX = button->x();
    }
    QVERIFY(windowtest::SaveScreenshot(palette->grab().toImage(), QStringLiteral("ColorPaletteWid")));
    // The heap palette is closed here, and the earlier case shows closing deletes it.
    palette->close();
}

void TestPaletteBubble::senderNameCutAfterFiveCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("four") << QStringLiteral("欧阳小明") << QStringLiteral("欧阳小明：");
    QTest::newRow("exactly five") << QStringLiteral("欧阳小明明") << QStringLiteral("欧阳小明明：");
    // Six characters keep the first five, then "..." and the full-width colon.
    QTest::newRow("six") << QStringLiteral("欧阳小明明白") << QStringLiteral("欧阳小明明...：");
    // "<i>x</i>" is eight characters. The first five, "<i>x<", are kept and "..." and the colon
    // added, as text and not as markup.
    QTest::newRow("markup stays text") << QStringLiteral("<i>x</i>") << QStringLiteral("<i>x<...：");
}

void TestPaletteBubble::senderNameCutAfterFiveCharacters()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    KroImMessage bubble;
    // Tags, an ampersand and a link must all come back as literal characters.
    const QString text = QStringLiteral("<b>老师</b> & <a href=\"x\">链接</a>");
    bubble.SetRecvMessage(name, text);
    auto* nameLab = bubble.findChild<QLabel*>(QStringLiteral("usernameLab"));
    QCOMPARE(nameLab->text(), shown);
    // PlainText keeps a name such as "<i>x</i>" from being rendered as markup.
    QCOMPARE(nameLab->textFormat(), Qt::PlainText);
    const QString time = bubble.findChild<QLabel*>(QStringLiteral("timeLab"))->text();
    // The time label must parse as hours and minutes.
    QVERIFY(QTime::fromString(time, QStringLiteral("hh:mm")).isValid());
    auto* edit = bubble.findChild<QTextEdit*>(QStringLiteral("msgEdit"));
    QCOMPARE(edit->toPlainText(), text);  // the markup is the text itself
    QVERIFY(edit->isReadOnly());
    // Received messages use this dark grey in the edit's style sheet, in contrast with the accent
    // colour of one's own messages.
    QVERIFY(edit->styleSheet().contains(QStringLiteral("rgba(51, 51, 51, 1)")));
}

void TestPaletteBubble::ownMessageInTheAccentColour()
{
    KroImMessage bubble;
    bubble.SetSendMessage(QStringLiteral("老师好"));
    auto* nameLab = bubble.findChild<QLabel*>(QStringLiteral("usernameLab"));
    // One's own bubble shows "我：" whatever the text, in the accent colour on both the name and the
    // message.
    QCOMPARE(nameLab->text(), QStringLiteral("我："));
    QVERIFY(nameLab->styleSheet().contains(QStringLiteral("rgba(10, 162, 155, 1)")));
    auto* edit = bubble.findChild<QTextEdit*>(QStringLiteral("msgEdit"));
    QVERIFY(edit->styleSheet().contains(QStringLiteral("rgba(10, 162, 155, 1)")));
    QCOMPARE(edit->toPlainText(), QStringLiteral("老师好"));
    bubble.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bubble));
    QVERIFY(windowtest::SaveScreenshot(bubble.grab().toImage(), QStringLiteral("KroImMessage-send")));
}

void TestPaletteBubble::longMessageGrowsTheBubble()
{
    // Laid out as the classroom chat does: shown and hidden once, then put into a
    // list item of its size hint.
    QListWidget chat;
    chat.resize(240, 320);
    auto add = [&chat](const QString& name, const QString& text) {
        // Parented to the chat so the bubble gets a window before show and hide, and sizeHint is
        // read only after that.
        auto* bubble = new KroImMessage(&chat);
        bubble->SetRecvMessage(name, text);
        bubble->show();
        bubble->hide();
        auto* item = new QListWidgetItem(&chat);
        // The item's height comes from the bubble's size hint, so a bubble that did not grow would
        // be clipped to one line.
        item->setSizeHint(bubble->sizeHint());
        chat.setItemWidget(item, bubble);
        return bubble;
    };
    KroImMessage* shortBubble = add(QStringLiteral("王小明"), QStringLiteral("好"));
    KroImMessage* bubble =
        add(QStringLiteral("王小明"), QStringLiteral("这道题的第二步为什么要先把括号里的数算出来，再乘以外面的数？"
                                                     "我算了三遍都和答案不一样，老师可以再讲一遍吗？谢谢老师！"));
    chat.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chat));
    // A short wait lets the list finish laying out its item widgets.
    QTest::qWait(50);

    auto* edit = bubble->findChild<QTextEdit*>(QStringLiteral("msgEdit"));
    auto* shortEdit = shortBubble->findChild<QTextEdit*>(QStringLiteral("msgEdit"));
    // In the 240-px list the bubble stays at most 210 px wide, so a long text must wrap.
    QVERIFY(bubble->width() <= 210);
    // More than 20 px taller than the one-character edit means it wrapped onto further lines.
    QVERIFY(edit->height() > shortEdit->height() + 20);  // several lines
    QVERIFY(bubble->height() > shortBubble->height() + 20);
    // The bubble reaches at least the edit's bottom, so no line is cut off.
    QVERIFY(bubble->height() >= edit->y() + edit->height());
    // All of it shows: nothing to scroll, no scroll bar.
    QCOMPARE(edit->verticalScrollBar()->maximum(), 0);
    QVERIFY(!edit->verticalScrollBar()->isVisible());
    // The laid-out document must fit the viewport's height as well.
    QVERIFY(edit->document()->size().height() <= edit->viewport()->height());
    QVERIFY(windowtest::SaveScreenshot(chat.grab().toImage(), QStringLiteral("KroImMessage-chat")));
}

QTEST_MAIN(TestPaletteBubble)
#include "tst_palettebubble.moc"
