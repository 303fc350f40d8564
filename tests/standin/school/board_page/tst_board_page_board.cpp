// The board page's board: drawing with the pointer and the tools, undo and
// redo, boards and files with their events, backgrounds, ratio and scale, sync
// data out of one page and into another, and a screenshot of a drawn board.

#include "BoardPageHarness.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QImage>
#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWebEngineView>
#include <QtTest>

namespace {

// Wraps the text in brackets so a bare value such as a string or number parses as well as an array
// or object; malformed text gives an empty array, and at(0) then yields an undefined value.
QJsonValue json(const char* text)
{
    return QJsonDocument::fromJson(QByteArray("[") + text + "]").array().at(0);
}

// Serialises the value inside a one-element array, then strips the outer brackets, so any value,
// scalars included, becomes compact JSON text; for example the string pen becomes "pen" with its
// quotes. Used to compare whole board states as text and to show points in failure messages.
QString compact(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// Runs a nested event loop for ms milliseconds instead of sleeping, so the web page, its timers
// and queued input keep being processed while the test waits.
void pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// The "callback" calls recorded from index `from` on, as argument arrays
// without the leading "callback".
QJsonArray eventsSince(BoardPageHarness* p, int from, bool withSync = false)
{
    // Each recorded call is an object whose "args" array starts with the call's name; only calls
    // named "callback" are kept.
    QJsonArray out;
    const QJsonArray calls = p->recorded();
    for (int i = from; i < calls.size(); ++i) {
        QJsonArray a = calls.at(i).toObject().value("args").toArray();
        if (a.at(0).toString() != QLatin1String("callback"))
            continue;
        // Sync-data callbacks are skipped unless withSync is set, so event checks compare only the
        // status events and stay independent of the sync payloads.
        if (!withSync && a.at(1).toString() == QLatin1String("SLX_SYNCDATA"))
            continue;
        // Dropping the leading "callback" makes each entry start with the event name, for example
        // ["SLX_GOTOBOARD", board, file].
        a.removeFirst();
        out.append(a);
    }
    return out;
}

// Collects, in recorded order, the second argument of every SLX_SYNCDATA callback from index from
// onward; each is the JSON text of one operation, which tests parse or replay.
QStringList syncTextsSince(BoardPageHarness* p, int from)
{
    QStringList out;
    for (const QJsonValue& e : eventsSince(p, from, true)) {
        const QJsonArray a = e.toArray();
        if (a.at(0).toString() == QLatin1String("SLX_SYNCDATA"))
            out << a.at(1).toString();
    }
    return out;
}

QString pngDataUrl(const QColor& colour, int w = 64, int h = 36)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

QString pdfDataUrl(int pages)
{
    QByteArray pdf = "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
                     "2 0 obj << /Type /Pages /Count " +
                     QByteArray::number(pages) + " >> endobj\n";
    for (int i = 0; i < pages; ++i)
        pdf += QByteArray::number(3 + i) + " 0 obj << /Type /Page /Parent 2 0 R >> endobj\n";
    pdf += "%%EOF\n";
    return QStringLiteral("data:application/pdf;base64,") + QString::fromLatin1(pdf.toBase64());
}

}  // namespace

// Each test starts from freshPage, drives the page by script or by real mouse and key events, and
// checks recorded callbacks and the page's test state; cleanup runs after every test and checks
// each page it created for script errors before deleting it.
class TstBoardPageBoard : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    // The _data slot supplies named rows; Qt Test runs pointerDrawsWithEachTool once per row.
    void pointerDrawsWithEachTool_data();
    void pointerDrawsWithEachTool();
    void textToolTakesTypedText();
    void eraserRemovesTouchedItems();
    void undoRedoFollowHistory();
    void boardsAddSwitchDelete();
    void filesAddSwitchDelete();
    void backgroundsReportTheirStatus();
    void syncDataCarriesChangesToAnotherBoard();
    void ratioAndScaleShapeTheBoard();
    void drawnBoardScreenshot();
    void backgroundScreenshot();

private:
    // freshPage must be called first in a test, since inputTarget, boardPoint and drag all read
    // page_.
    BoardPageHarness* freshPage(bool withView = false);
    QWidget* inputTarget() const;
    QPoint boardPoint(double x, double y);
    void drag(const QList<QPointF>& points);

    // The page made by freshPage, owned by this object: it is deleted by the next freshPage or by
    // cleanup.
    BoardPageHarness* page_ = nullptr;
    // Extra pages a test creates itself; cleanup checks and deletes them along with page_.
    QList<BoardPageHarness*> others_;
};

void TstBoardPageBoard::initTestCase()
{
    // Registers the board_page resource set once, before any test loads a page.
    Q_INIT_RESOURCE(board_page);
}

BoardPageHarness* TstBoardPageBoard::freshPage(bool withView)
{
    // Any page left from a previous call is deleted first, so at most one page_ exists at a time.
    delete page_;
    page_ = new BoardPageHarness(true, this);
    // A failed load only warns; the test goes on and fails at its own checks. Tests that grab the
    // view or send real input pass withView as true.
    if (!page_->load(withView))
        qWarning("board page did not load");
    page_->initBoard();
    return page_;
}

void TstBoardPageBoard::cleanup()
{
    // Every page created during the test is checked, page_ and any in others_.
    QList<BoardPageHarness*> pages = others_;
    if (page_)
        pages << page_;
    for (BoardPageHarness* p : pages) {
        const QStringList uncaught = p->uncaughtErrors();
        QVERIFY2(uncaught.isEmpty(), qPrintable(uncaught.join(QLatin1Char('\n'))));
        // Besides uncaught errors, the page's own error counter must be zero.
        QCOMPARE(p->evaluate(QStringLiteral("board.test.errors()")).toInt(), 0);
    }
    // Deleting all pages and clearing the pointers keeps the next freshPage from deleting page_ a
    // second time.
    qDeleteAll(pages);
    others_.clear();
    page_ = nullptr;
}

QWidget* TstBoardPageBoard::inputTarget() const
{
    // Needs a page loaded with a view; input goes to the view's focus proxy when it has one,
    // otherwise to the view itself.
    QWebEngineView* view = page_->view();
    return view->focusProxy() ? view->focusProxy() : view;
}

// Widget coordinates of a point given in board units (0..1).
QPoint TstBoardPageBoard::boardPoint(double x, double y)
{
    // The view rectangle is read from the page on every call, so it follows ratio and scale
    // changes. For example, with view x 160 and width 960, board x 0.5 maps to 160 + 480 = 640.
    const QJsonObject v = page_->evaluate("board.test.state().view").toObject();
    return QPoint(qRound(v.value("x").toDouble() + x * v.value("width").toDouble()),
                  qRound(v.value("y").toDouble() + y * v.value("height").toDouble()));
}

// A left-button drag through the points (board units), as a user's mouse.
void TstBoardPageBoard::drag(const QList<QPointF>& points)
{
    // All board points are converted to widget points before any event is sent.
    QWidget* target = inputTarget();
    QList<QPoint> at;
    for (const QPointF& p : points)
        at << boardPoint(p.x(), p.y());
    // Moves are sent as events: QTest::mouseMove warps the X pointer, whose
    // motion arrives later, in the middle of the drag.
    QMouseEvent hover(QEvent::MouseMove, at.first(), target->mapToGlobal(at.first()), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    // A buttonless move to the start point comes first, so the page sees the pointer over the
    // board before the press; sendEvent delivers it at once.
    QApplication::sendEvent(target, &hover);
    QTest::mousePress(target, Qt::LeftButton, Qt::NoModifier, at.first());
    // Each move carries LeftButton in its buttons, which marks it as part of a drag.
    for (int i = 1; i < at.size(); ++i) {
        QMouseEvent move(QEvent::MouseMove, at.at(i), target->mapToGlobal(at.at(i)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(target, &move);
        // The short pause lets the page handle each move before the next one is sent.
        pause(15);
    }
    QTest::mouseRelease(target, Qt::LeftButton, Qt::NoModifier, at.last());
}

void TstBoardPageBoard::pointerDrawsWithEachTool_data()
{
    // Columns: the tool number passed to setToolType, whether drawing is enabled, and the JSON
    // list of item types expected on the first board afterwards.
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("drawEnable");
    QTest::addColumn<QString>("items");

    QTest::newRow("pen") << 1 << true << R"J(["pen"])J";
    QTest::newRow("line") << 4 << true << R"J(["line"])J";
    QTest::newRow("ellipse") << 5 << true << R"J(["ellipse"])J";
    QTest::newRow("rectangle") << 6 << true << R"J(["rect"])J";
    // Rows with an empty list expect the drag to leave no item, no event and no sync text.
    QTest::newRow("no tool") << 0 << true << "[]";
    QTest::newRow("laser pointer leaves nothing") << 3 << true << "[]";
    QTest::newRow("unknown tool") << 42 << true << "[]";
    QTest::newRow("drawing not allowed") << 1 << false << "[]";
}

void TstBoardPageBoard::pointerDrawsWithEachTool()
{
    QFETCH(int, tool);
    QFETCH(bool, drawEnable);
    QFETCH(QString, items);

    // Needs a view, since drag sends real mouse events.
    BoardPageHarness* p = freshPage(true);
    p->run(QStringLiteral(
               "board.setToolType(%1); board.setDrawEnable(%2); board.setBrushColor('rgba(0, 0, 255, 1.000000)');")
               .arg(tool)
               .arg(drawEnable ? "true" : "false"));
    // Marks where recording stands, so only the calls caused by the drag are checked.
    const int from = p->recordedCount();
    drag({{0.2, 0.2}, {0.3, 0.35}, {0.45, 0.5}, {0.6, 0.6}});

    const QJsonValue expected = json(items.toUtf8().constData());
    // Waits until the items match; for the empty rows this holds at once, so the pause and second
    // check below make sure nothing arrives late.
    QTRY_COMPARE_WITH_TIMEOUT(p->evaluate("board.test.state().files[0].boards[0].items"), expected,
                              testsupport::kWaitLimitMs);
    pause(100);
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items"), expected);
    const QStringList sync = syncTextsSince(p, from);
    // When nothing is drawn, not even a status event may be raised.
    if (expected.toArray().isEmpty()) {
        QVERIFY(sync.isEmpty());
        QVERIFY(eventsSince(p, from).isEmpty());
        return;
    }
    // One drawn item gives exactly one status event, that undo became possible.
    QCOMPARE(eventsSince(p, from), json(R"J([["SLX_OPERATE_CANUNDO_STATUS_CHANGED",true]])J").toArray());
    // Exactly one sync operation per item: op "item" on board "#DEFAULT", with the item's type in
    // t, its colour in c (written as 1 where 1.000000 was set), and w equal to 100, though no
    // width is set in this test.
    QCOMPARE(sync.size(), 1);
    const QJsonObject op = QJsonDocument::fromJson(sync.first().toUtf8()).object();
    QCOMPARE(op.value("op").toString(), QStringLiteral("item"));
    QCOMPARE(op.value("b").toString(), QStringLiteral("#DEFAULT"));
    QCOMPARE(op.value("item").toObject().value("t"), expected.toArray().at(0));
    QCOMPARE(op.value("item").toObject().value("c").toString(), QStringLiteral("rgba(0, 0, 255, 1)"));
    QCOMPARE(op.value("item").toObject().value("w").toInt(), 100);
    // The shape follows the drag: its first point is where the press was; a
    // pen keeps every point in order.
    const QJsonArray pts = op.value("item").toObject().value("pts").toArray();
    // For the pen, the eight numbers are the four drag points as x, y pairs, in order, each within
    // 0.005.
    if (tool == 1) {
        const double want[] = {0.2, 0.2, 0.3, 0.35, 0.45, 0.5, 0.6, 0.6};
        QCOMPARE(pts.size(), 8);
        for (int i = 0; i < 8; ++i)
            QVERIFY2(qAbs(pts.at(i).toDouble() - want[i]) < 0.005, qPrintable(compact(pts)));
    }
    // For every tool, the first pair is near the press point (0.2, 0.2) and the second-to-last
    // number, the last x, is near 0.6.
    QVERIFY(qAbs(pts.at(0).toDouble() - 0.2) < 0.01 && qAbs(pts.at(1).toDouble() - 0.2) < 0.01);
    QVERIFY(qAbs(pts.at(pts.size() - 2).toDouble() - 0.6) < 0.01);
}

void TstBoardPageBoard::textToolTakesTypedText()
{
    // Sets tool 7 and a green text colour.
    BoardPageHarness* p = freshPage(true);
    p->run("board.setToolType(7); board.setTextColor('rgba(0, 128, 0, 1.000000)');");
    const QPoint at = boardPoint(0.3, 0.4);
    QTest::mouseClick(inputTarget(), Qt::LeftButton, Qt::NoModifier, at);
    // Typing has to wait until focus is on the element with id board-text-input, or the keys would
    // go elsewhere; the limit here is 3000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(p->evaluate("document.activeElement.id").toString() == QLatin1String("board-text-input"),
                             3000);
    // The keys are typed into the view and Return commits the text.
    QTest::keyClicks(inputTarget(), QStringLiteral("ab 12"));
    QTest::keyClick(inputTarget(), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(p->evaluate("board.test.state().files[0].boards[0].items"), json(R"J(["text"])J"),
                              testsupport::kWaitLimitMs);
    // Counts from 0, so the whole test must produce one sync text, that of the text item.
    const QStringList sync = syncTextsSince(p, 0);
    QCOMPARE(sync.size(), 1);
    const QJsonObject item = QJsonDocument::fromJson(sync.first().toUtf8()).object().value("item").toObject();
    QCOMPARE(item.value("text").toString(), QStringLiteral("ab 12"));
    QCOMPARE(item.value("c").toString(), QStringLiteral("rgba(0, 128, 0, 1)"));
    // The size is 320, though no text size is set in this test.
    QCOMPARE(item.value("size").toInt(), 320);
    // The item's x is near the click point, 0.3.
    QVERIFY(qAbs(item.value("x").toDouble() - 0.3) < 0.01);
}

void TstBoardPageBoard::eraserRemovesTouchedItems()
{
    // No view is needed: test.draw draws by script, and its result is true when the board changed.
    BoardPageHarness* p = freshPage();
    QVERIFY(p->evaluate("board.test.draw([[0.1, 0.2], [0.4, 0.2]], {tool: 1})").toBool());
    QVERIFY(p->evaluate("board.test.draw([[0.1, 0.8], [0.4, 0.8]], {tool: 6})").toBool());
    QVERIFY(p->evaluate("board.test.draw([[0.7, 0.1], [0.7, 0.2]], {tool: 7, text: 'T'})").toBool());
    // A stroke across the first line only.
    QVERIFY(p->evaluate("board.test.draw([[0.25, 0.1], [0.25, 0.3]], {tool: 2})").toBool());
    // The eraser stroke (tool 2) crossed only the pen line, so the rectangle and the text remain.
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items"), json(R"J(["rect","text"])J"));
    // Touching nothing changes nothing and adds no history step.
    QVERIFY(!p->evaluate("board.test.draw([[0.5, 0.5], [0.55, 0.5]], {tool: 2})").toBool());
    // Because the missed stroke added no step, one undo reverts the erase, and the pen item
    // returns in its former place at the front.
    p->run("board.undo();");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items"), json(R"J(["pen","rect","text"])J"));
}

void TstBoardPageBoard::undoRedoFollowHistory()
{
    BoardPageHarness* p = freshPage();
    int from = p->recordedCount();
    p->run("board.setToolType(1);");
    p->run("board.test.draw([[0.1, 0.1], [0.2, 0.2]]);");
    p->run("board.test.draw([[0.3, 0.1], [0.4, 0.2]]);");
    // Two draws give only one event: undo status is reported only when it changes.
    QCOMPARE(eventsSince(p, from), json(R"J([["SLX_OPERATE_CANUNDO_STATUS_CHANGED",true]])J").toArray());

    from = p->recordedCount();
    p->run("board.undo();", "board://undo");
    // The first undo makes redo possible; undo stays possible because one item remains, so only
    // one event is raised.
    QCOMPARE(eventsSince(p, from), json(R"J([["SLX_OPERATE_CANREDO_STATUS_CHANGED",true]])J").toArray());
    p->run("board.undo();", "board://undo");
    // from is unchanged, so this list holds the events of both undos.
    QCOMPARE(eventsSince(p, from),
             json(R"J([["SLX_OPERATE_CANREDO_STATUS_CHANGED",true],["SLX_OPERATE_CANUNDO_STATUS_CHANGED",false]])J")
                 .toArray());
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 0);
    // Nothing left to undo: nothing happens.
    from = p->recordedCount();
    p->run("board.undo();", "board://undo");
    // An unchanged count means nothing at all was recorded, not even sync data.
    QCOMPARE(p->recordedCount(), from);

    // Redo restores one item and raises only the undo event, because the second undone step can
    // still be redone.
    p->run("board.redo();", "board://redo");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 1);
    QCOMPARE(eventsSince(p, from), json(R"J([["SLX_OPERATE_CANUNDO_STATUS_CHANGED",true]])J").toArray());

    // A new change drops what could have been redone.
    from = p->recordedCount();
    // A new draw clears the redo steps, so the page reports that redo is no longer possible.
    p->run("board.test.draw([[0.5, 0.5], [0.6, 0.6]]);");
    QCOMPARE(eventsSince(p, from), json(R"J([["SLX_OPERATE_CANREDO_STATUS_CHANGED",false]])J").toArray());
    // With nothing left to redo, redo changes nothing and the board keeps two items.
    p->run("board.redo();");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 2);

    // clear is one step; background colour is one step.
    p->run("board.clear(false); board.setBackgroundColor('rgba(0, 0, 0, 1.000000)');");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 0);
    p->run("board.undo();");
    QCOMPARE(p->evaluate("board.getBackgroundColor()").toString(), QStringLiteral("rgba(255, 255, 255, 1)"));
    p->run("board.undo();");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 2);

    // Undo and redo are per board: a fresh board has none, and switching
    // back reports the first board's state again.
    from = p->recordedCount();
    const QString second = p->evaluate("board.addBoard('')").toString();
    // A new board raises add and goto, then reports both undo and redo as impossible, since its
    // own history is empty.
    QCOMPARE(
        eventsSince(p, from),
        json(
            QStringLiteral(
                R"J([["SLX_ADDBOARD",["%1"],"#DEFAULT"],["SLX_GOTOBOARD","%1","#DEFAULT"],["SLX_OPERATE_CANUNDO_STATUS_CHANGED",false],["SLX_OPERATE_CANREDO_STATUS_CHANGED",false]])J")
                .arg(second)
                .toUtf8()
                .constData())
            .toArray());
    from = p->recordedCount();
    p->run("board.gotoBoard('#DEFAULT', false);");
    // Going back reports the first board's history again: it still has items to undo and the two
    // undone steps to redo.
    QCOMPARE(
        eventsSince(p, from),
        json(
            R"J([["SLX_GOTOBOARD","#DEFAULT","#DEFAULT"],["SLX_OPERATE_CANUNDO_STATUS_CHANGED",true],["SLX_OPERATE_CANREDO_STATUS_CHANGED",true]])J")
            .toArray());
}

void TstBoardPageBoard::boardsAddSwitchDelete()
{
    BoardPageHarness* p = freshPage();
    // The getter's answer carries the result in args at index 2, here the new board's id.
    const QJsonObject answer = p->getter("addBoard('')", "AddBoard", false);
    const QString b1 = answer.value("args").toArray().at(2).toString();
    const QString b2 = p->getter("addBoard('')", "AddBoard", false).value("args").toArray().at(2).toString();
    QVERIFY(!b1.isEmpty() && !b2.isEmpty() && b1 != b2);
    // Each new board goes after the current one and becomes current, so b2 follows b1.
    QCOMPARE(p->evaluate("board.getBoardList()"), QJsonValue(QJsonArray{"#DEFAULT", b1, b2}));
    QCOMPARE(p->evaluate("board.getCurrentBoard()").toString(), b2);

    // A board is added after the current one.
    p->run(QStringLiteral("board.gotoBoard('%1', true);").arg(b1));
    // With b1 current, b3 is inserted between b1 and b2.
    const QString b3 = p->evaluate("board.addBoard('')").toString();
    QCOMPARE(p->evaluate("board.getBoardList()"), QJsonValue(QJsonArray{"#DEFAULT", b1, b3, b2}));

    int from = p->recordedCount();
    // From b3, the first prevBoard goes to b1, the second to #DEFAULT, and the third, at the first
    // board, does nothing, so two events are raised.
    p->run("board.prevBoard(false); board.prevBoard(true); board.prevBoard(false);");
    QCOMPARE(eventsSince(p, from),
             json(QStringLiteral(R"J([["SLX_GOTOBOARD","%1","#DEFAULT"],["SLX_GOTOBOARD","#DEFAULT","#DEFAULT"]])J")
                      .arg(b1)
                      .toUtf8()
                      .constData())
                 .toArray());
    from = p->recordedCount();
    // nextStep and prevStep move one board too: from #DEFAULT to b1 and back.
    p->run("board.nextStep(); board.prevStep();");
    QCOMPARE(eventsSince(p, from),
             json(QStringLiteral(R"J([["SLX_GOTOBOARD","%1","#DEFAULT"],["SLX_GOTOBOARD","#DEFAULT","#DEFAULT"]])J")
                      .arg(b1)
                      .toUtf8()
                      .constData())
                 .toArray());
    // From #DEFAULT four steps reach b1, b3 and b2; the fourth has no board after b2 and stays
    // there.
    p->run("board.nextBoard(false); board.nextBoard(false); board.nextBoard(false); board.nextBoard(false);");
    QCOMPARE(p->evaluate("board.getCurrentBoard()").toString(), b2);
    // Going to the current board raises nothing.
    from = p->recordedCount();
    p->run(QStringLiteral("board.gotoBoard('%1', false);").arg(b2));
    QCOMPARE(p->recordedCount(), from);

    // Deleting the current board shows its neighbour; "" means the current one.
    from = p->recordedCount();
    // b2 is current and last, so its previous neighbour b3 is shown after it is deleted; deleted
    // ids come as an array.
    p->run(QStringLiteral("board.deleteBoard('%1');").arg(b2));
    QCOMPARE(eventsSince(p, from),
             json(QStringLiteral(R"J([["SLX_DELETEBOARD",["%1"],"#DEFAULT"],["SLX_GOTOBOARD","%2","#DEFAULT"]])J")
                      .arg(b2, b3)
                      .toUtf8()
                      .constData())
                 .toArray());
    // An empty id deletes the current board, b3, leaving b1 current.
    p->run("board.deleteBoard('');");
    QCOMPARE(p->evaluate("board.getBoardList()"), QJsonValue(QJsonArray{"#DEFAULT", b1}));
    QCOMPARE(p->evaluate("board.getCurrentBoard()").toString(), b1);
    // Deleting another board keeps the current one.
    from = p->recordedCount();
    // Deleting a board that is not current raises only the delete event.
    p->run("board.deleteBoard('#DEFAULT');");
    QCOMPARE(eventsSince(p, from),
             json(QStringLiteral(R"J([["SLX_DELETEBOARD",["#DEFAULT"],"#DEFAULT"]])J").toUtf8().constData()).toArray());
    QCOMPARE(p->evaluate("board.getCurrentBoard()").toString(), b1);
    // The last board of a file stays.
    p->run(QStringLiteral("board.deleteBoard('%1');").arg(b1));
    QCOMPARE(p->evaluate("board.getBoardList()"), QJsonValue(QJsonArray{b1}));

    // An added board with a URL gets it as background.
    from = p->recordedCount();
    // The image loads asynchronously, so the test waits for all four events: add, goto, then image
    // status 1 and 2 with the board id and the URL.
    const QString url = pngDataUrl(Qt::green);
    const QString b4 = p->evaluate(QStringLiteral("board.addBoard('%1')").arg(url)).toString();
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(p, from).size(), 4, testsupport::kWaitLimitMs);
    const QJsonArray ev = eventsSince(p, from);
    QCOMPARE(ev.at(0), json(QStringLiteral(R"J(["SLX_ADDBOARD",["%1"],"#DEFAULT"])J").arg(b4).toUtf8().constData()));
    QCOMPARE(ev.at(1), json(QStringLiteral(R"J(["SLX_GOTOBOARD","%1","#DEFAULT"])J").arg(b4).toUtf8().constData()));
    QCOMPARE(ev.at(2),
             json(QStringLiteral(R"J(["SLX_IMAGE_STATUS_CHANGED",1,"%1","%2"])J").arg(b4, url).toUtf8().constData()));
    QCOMPARE(ev.at(3),
             json(QStringLiteral(R"J(["SLX_IMAGE_STATUS_CHANGED",2,"%1","%2"])J").arg(b4, url).toUtf8().constData()));

    // reset: one empty default board again.
    p->run("board.reset();");
    QCOMPARE(p->evaluate("board.getBoardList()"), json(R"J(["#DEFAULT"])J"));
    QCOMPARE(p->evaluate("board.getCurrentBoard()").toString(), QStringLiteral("#DEFAULT"));
}

void TstBoardPageBoard::filesAddSwitchDelete()
{
    BoardPageHarness* p = freshPage();
    int from = p->recordedCount();

    // A local picture, as the library sends a file it could read.
    const QString png = pngDataUrl(QColor(200, 30, 30));
    // A file given as an object carries data, name and userData; the image status events report
    // userData, not the data URL.
    p->run(QStringLiteral("this.board.addFile({data:'%1',name:'a.png',userData:'/home/s/a.png'});").arg(png),
           "board://addFile");
    const QString picture = p->evaluate("board.getCurrentFile()").toString();
    QVERIFY(picture != QLatin1String("#DEFAULT"));
    const QString pictureBoard = p->evaluate("board.getCurrentBoard()").toString();
    // The image decodes asynchronously; the test waits for all five events.
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(p, from).size(), 5, testsupport::kWaitLimitMs);
    QCOMPARE(
        eventsSince(p, from),
        json(
            QStringLiteral(
                R"J([["SLX_ADDFILE","%1"],["SLX_SWITCHFILE","%1"],["SLX_GOTOBOARD","%2","%1"],["SLX_IMAGE_STATUS_CHANGED",1,"%2","/home/s/a.png"],["SLX_IMAGE_STATUS_CHANGED",2,"%2","/home/s/a.png"]])J")
                .arg(picture, pictureBoard)
                .toUtf8()
                .constData())
            .toArray());
    // The getter's args hold the file info object at index 2.
    QJsonObject info = p->getter(QStringLiteral("getFileInfo('%1')").arg(picture), "GetFileInfo", false)
                           .value("args")
                           .toArray()
                           .at(2)
                           .toObject();
    QCOMPARE(info.value("fid").toString(), picture);
    QCOMPARE(info.value("title").toString(), QStringLiteral("a.png"));
    QCOMPARE(info.value("pageCount").toInt(), 1);
    QCOMPARE(info.value("currentPageIndex").toInt(), 0);
    // The board's background URL is the data URL itself, not userData.
    QCOMPARE(info.value("boardInfoList").toArray().at(0).toObject().value("backgroundUrl").toString(), png);

    // A PDF has one board per page.
    p->run(QStringLiteral("this.board.addFile({data:'%1',name:'b.pdf',userData:'/home/s/b.pdf'});").arg(pdfDataUrl(3)));
    const QString pdf = p->evaluate("board.getCurrentFile()").toString();
    info = p->evaluate(QStringLiteral("board.getFileInfo('%1')").arg(pdf)).toObject();
    QCOMPARE(info.value("pageCount").toInt(), 3);
    QCOMPARE(p->evaluate(QStringLiteral("board.getFileBoardList('%1').length").arg(pdf)).toInt(), 3);
    p->run("board.nextBoard(false);");
    QCOMPARE(p->evaluate(QStringLiteral("board.getFileInfo('%1').currentPageIndex").arg(pdf)).toInt(), 1);
    // Boards of all files, file by file.
    QCOMPARE(p->evaluate("board.getBoardList().length").toInt(), 1 + 1 + 3);

    // A web address is not fetched; its page is a labelled frame.
    p->run("this.board.addFile('http://127.0.0.1:9/docs/c%20d.pptx');");
    const QString web = p->evaluate("board.getCurrentFile()").toString();
    info = p->evaluate(QStringLiteral("board.getFileInfo('%1')").arg(web)).toObject();
    QCOMPARE(info.value("title").toString(), QStringLiteral("c d.pptx"));
    QCOMPARE(info.value("downloadURL").toString(), QStringLiteral("http://127.0.0.1:9/docs/c%20d.pptx"));

    from = p->recordedCount();
    // An H5 file reports SLX_ADDH5PPTFILE with its new id first.
    p->run("this.board.addH5PPTFile('http://127.0.0.1:9/h5/index.html');");
    const QString h5 = p->evaluate("board.getCurrentFile()").toString();
    QCOMPARE(eventsSince(p, from).at(0),
             json(QStringLiteral(R"J(["SLX_ADDH5PPTFILE","%1"])J").arg(h5).toUtf8().constData()));

    const QJsonArray list =
        p->getter("getFileInfoList()", "GetFileInfoList", true).value("args").toArray().at(2).toArray();
    // Five files in the order added: default, picture, PDF, web address and H5, so the PDF is at
    // index 2.
    QCOMPARE(list.size(), 5);
    QCOMPARE(list.at(0).toObject().value("fid").toString(), QStringLiteral("#DEFAULT"));
    QCOMPARE(list.at(2).toObject().value("fid").toString(), pdf);

    // Switching keeps each file's page.
    from = p->recordedCount();
    // Switching back to the PDF shows page 2, the page it was on when left.
    p->run(QStringLiteral("board.switchFile('%1');").arg(pdf));
    const QString pdfPage2 = p->evaluate(QStringLiteral("board.getFileBoardList('%1')[1]").arg(pdf)).toString();
    QCOMPARE(eventsSince(p, from), json(QStringLiteral(R"J([["SLX_SWITCHFILE","%1"],["SLX_GOTOBOARD","%2","%1"]])J")
                                            .arg(pdf, pdfPage2)
                                            .toUtf8()
                                            .constData())
                                       .toArray());
    // Going to a board of another file switches the file.
    from = p->recordedCount();
    // A board of another file is reached by switching to that file first, so the switch event
    // comes before the goto.
    p->run("board.gotoBoard('#DEFAULT', false);");
    QCOMPARE(eventsSince(p, from),
             json(R"J([["SLX_SWITCHFILE","#DEFAULT"],["SLX_GOTOBOARD","#DEFAULT","#DEFAULT"]])J").toArray());

    // clearFileDraws empties every board of that file only.
    p->run("board.test.draw([[0.1, 0.1], [0.3, 0.3]], {tool: 1});");
    p->run(QStringLiteral("board.switchFile('%1'); board.test.draw([[0.1, 0.1], [0.3, 0.3]], {tool: 1});"
                          "board.prevBoard(false); board.test.draw([[0.1, 0.1], [0.3, 0.3]], {tool: 4});")
               .arg(pdf));
    p->run(QStringLiteral("board.clearFileDraws('%1');").arg(pdf));
    // files[2] is the PDF: all three of its boards are empty, while the default board keeps its
    // item.
    QCOMPARE(p->evaluate("board.test.state().files[2].boards.map(function (b) { return b.items.length; })"),
             json("[0,0,0]"));
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 1);

    // Deleting the current file shows the default file.
    from = p->recordedCount();
    // Deleting the current file switches to "#DEFAULT" and its board; the deleted file then has no
    // boards and four files remain.
    p->run(QStringLiteral("board.deleteFile('%1');").arg(pdf));
    QCOMPARE(
        eventsSince(p, from),
        json(QStringLiteral(
                 R"J([["SLX_DELETEFILE","%1"],["SLX_SWITCHFILE","#DEFAULT"],["SLX_GOTOBOARD","#DEFAULT","#DEFAULT"]])J")
                 .arg(pdf)
                 .toUtf8()
                 .constData())
            .toArray());
    QCOMPARE(p->evaluate(QStringLiteral("board.getFileBoardList('%1')").arg(pdf)), json("[]"));
    QCOMPARE(p->evaluate("board.getFileInfoList().length").toInt(), 4);
    // Deleting another file leaves the current one.
    from = p->recordedCount();
    // Deleting a file that is not current raises only the delete event.
    p->run(QStringLiteral("board.deleteFile('%1');").arg(picture));
    QCOMPARE(eventsSince(p, from),
             json(QStringLiteral(R"J([["SLX_DELETEFILE","%1"]])J").arg(picture).toUtf8().constData()).toArray());
}

void TstBoardPageBoard::backgroundsReportTheirStatus()
{
    BoardPageHarness* p = freshPage();
    int from = p->recordedCount();
    const QString png = pngDataUrl(Qt::blue);
    p->run(QStringLiteral("this.board.setBackgroundImage({data:'%1',name:'bg.png',userData:'/home/s/bg.png'}, 2);")
               .arg(png),
           "board://setBackgroundImage");
    // Four events: undo became possible (the background is an undoable step), the set event, then
    // image status 1 and 2 carrying userData.
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(p, from).size(), 4, testsupport::kWaitLimitMs);
    QCOMPARE(
        eventsSince(p, from),
        json(
            R"J([["SLX_OPERATE_CANUNDO_STATUS_CHANGED",true],["SLX_SETBACKGROUNDIMAGE","#DEFAULT","/home/s/bg.png"],["SLX_IMAGE_STATUS_CHANGED",1,"#DEFAULT","/home/s/bg.png"],["SLX_IMAGE_STATUS_CHANGED",2,"#DEFAULT","/home/s/bg.png"]])J")
            .toArray());
    // The mode passed as the second argument, 2, is stored with the background.
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].background.mode").toInt(), 2);

    // A picture that does not decode fails.
    from = p->recordedCount();
    p->run("this.board.setBackgroundImage('data:image/png;base64,AAAA', 0);");
    // For data that does not decode, the third event has status 3 in place of 2.
    QTRY_COMPARE_WITH_TIMEOUT(eventsSince(p, from).size(), 3, testsupport::kWaitLimitMs);
    QCOMPARE(eventsSince(p, from).at(2),
             json(R"J(["SLX_IMAGE_STATUS_CHANGED",3,"#DEFAULT","data:image/png;base64,AAAA"])J"));

    // A web address is never fetched: a labelled frame, reported as loaded.
    from = p->recordedCount();
    p->run("this.board.setBackgroundImage('http://127.0.0.1:9/bg.jpg', 0);");
    // These events arrive without waiting. The JSON text writes the slash as \/, which parses to
    // the same string.
    QCOMPARE(
        eventsSince(p, from),
        json(
            R"J([["SLX_SETBACKGROUNDIMAGE","#DEFAULT","http:\/\/127.0.0.1:9/bg.jpg"],["SLX_IMAGE_STATUS_CHANGED",1,"#DEFAULT","http:\/\/127.0.0.1:9/bg.jpg"],["SLX_IMAGE_STATUS_CHANGED",2,"#DEFAULT","http:\/\/127.0.0.1:9/bg.jpg"]])J")
            .toArray());
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].background.kind").toString(), QStringLiteral("frame"));

    from = p->recordedCount();
    // An H5 background raises only its own status events: no set-background event, and no undo
    // event since undo is already possible.
    p->run("this.board.setBackgroundH5('http://127.0.0.1:9/h5');");
    QCOMPARE(
        eventsSince(p, from),
        json(
            R"J([["SLX_H5BACKGROUND_STATUS_CHANGED",1,"#DEFAULT","http:\/\/127.0.0.1:9/h5"],["SLX_H5BACKGROUND_STATUS_CHANGED",2,"#DEFAULT","http:\/\/127.0.0.1:9/h5"]])J")
            .toArray());

    // clear(true) takes the background away too, in one undoable step.
    p->run("board.setBackgroundColor('rgba(9, 9, 9, 1.000000)'); board.clear(false);");
    // clear(false) removes drawings but keeps the H5 background.
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].background.kind").toString(), QStringLiteral("h5"));
    // clear(true) also removes the background and resets the colour to white, and one undo brings
    // both back.
    p->run("board.clear(true);");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].background"), QJsonValue(QJsonValue::Null));
    QCOMPARE(p->evaluate("board.getBackgroundColor()").toString(), QStringLiteral("rgba(255, 255, 255, 1)"));
    p->run("board.undo();");
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].background.kind").toString(), QStringLiteral("h5"));
    QCOMPARE(p->evaluate("board.getBackgroundColor()").toString(), QStringLiteral("rgba(9, 9, 9, 1)"));
}

void TstBoardPageBoard::syncDataCarriesChangesToAnotherBoard()
{
    // The teacher is page_ and the student is kept in others_, so cleanup checks both pages; the
    // student gets its own userId on top of the default init.
    BoardPageHarness* teacher = freshPage();
    auto* student = new BoardPageHarness(true, this);
    others_ << student;
    QVERIFY(student->load());
    QJsonObject init = BoardPageHarness::defaultInit();
    init.insert("userId", "student_8");
    student->initBoard(init);

    const int from = teacher->recordedCount();
    const QString png = pngDataUrl(Qt::yellow);
    // The text item holds an apostrophe, a double quote, a backslash and a newline, so its sync
    // text has to escape them.
    teacher->run("board.setToolType(1); board.setBrushColor('rgba(0, 0, 0, 1.000000)');"
                 "board.test.draw([[0.1, 0.1], [0.2, 0.25], [0.3, 0.2]]);"
                 "board.test.draw([[0.5, 0.5], [0.6, 0.6]], {tool: 6});"
                 "board.test.draw([[0.15, 0.05], [0.15, 0.3]], {tool: 2});"
                 "board.test.draw([[0.4, 0.4]], {tool: 7, text: 'x \\' \" \\\\ y\\n'});"
                 "board.setBackgroundColor('rgba(240, 240, 200, 1.000000)');"
                 "board.undo(); board.redo();"
                 "board.setGlobalBackgroundColor('rgba(250, 250, 250, 1.000000)');");
    teacher->run(QStringLiteral("board.addBoard(''); board.test.draw([[0.2, 0.2], [0.8, 0.8]], {tool: 4});"
                                "board.setBackgroundImage('%1', 1); board.setBackgroundH5('http://127.0.0.1:9/h');"
                                "board.addFile({data:'%2',name:'p.pdf',userData:'/p.pdf'});"
                                "board.addH5PPTFile('http://127.0.0.1:9/ppt');"
                                "board.test.draw([[0.3, 0.3], [0.4, 0.4]], {tool: 5});"
                                "board.switchFile('#DEFAULT'); board.gotoBoard('#DEFAULT', false);"
                                "board.clear(false); board.undo();")
                     .arg(png, pdfDataUrl(2)));
    const QStringList sync = syncTextsSince(teacher, from);
    // The sequence above produces at least 18 sync operations.
    QVERIFY(sync.size() >= 18);
    for (const QString& text : sync) {
        // Every sync text is a single line, even the one for the text item with a newline in it.
        QVERIFY(!text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')));
        // What the library does to every sync text: escaped into a literal.
        student->run(QStringLiteral("this.board.addSyncData(%1);").arg(BoardPageHarness::textLiteral(text)),
                     "board://addSyncData");
    }

    // The student's board is the teacher's, and it echoes nothing back.
    const QString stateScript =
        QStringLiteral("(function () { var s = board.test.state(); return {b: s.currentBoard, f: s.currentFile,"
                       " g: s.globalBackgroundColor, files: s.files}; })()");
    // Both pages must agree on the current board, the current file, the global background colour
    // and every file's content.
    QCOMPARE(compact(student->evaluate(stateScript)), compact(teacher->evaluate(stateScript)));
    // Applying received operations records no sync data, so nothing is sent back.
    QCOMPARE(syncTextsSince(student, 0).size(), 0);
    QCOMPARE(student->evaluate("board.getFileInfoList()"), teacher->evaluate("board.getFileInfoList()"));

    // The same data again adds no second copy of the drawings.
    const QStringList rect = sync.filter(QStringLiteral("\"t\":\"rect\""));
    QCOMPARE(rect.size(), 1);
    student->run(QStringLiteral("this.board.addSyncData(%1);").arg(BoardPageHarness::textLiteral(rect.first())));
    QCOMPARE(compact(student->evaluate(stateScript)), compact(teacher->evaluate(stateScript)));

    // Data arriving as one array of operations is applied in order.
    auto* late = new BoardPageHarness(true, this);
    others_ << late;
    QVERIFY(late->load());
    late->initBoard(init);
    // All the texts are joined into one JSON array and sent in a single call to a third, fresh
    // page.
    late->run(QStringLiteral("this.board.addSyncData(%1);")
                  .arg(BoardPageHarness::textLiteral(QStringLiteral("[") + sync.join(',') + "]")));
    QCOMPARE(compact(late->evaluate(stateScript)), compact(teacher->evaluate(stateScript)));

    // With sync off no sync data leaves the page.
    const int before = teacher->recordedCount();
    // With sync disabled a new stroke produces no sync text, and isDataSyncEnable reports false.
    teacher->run("board.setDataSyncEnable(false); board.test.draw([[0.1, 0.9], [0.2, 0.9]], {tool: 1});");
    QCOMPARE(syncTextsSince(teacher, before).size(), 0);
    QCOMPARE(teacher->evaluate("board.isDataSyncEnable()").toBool(), false);
}

void TstBoardPageBoard::ratioAndScaleShapeTheBoard()
{
    BoardPageHarness* p = freshPage(true);
    QJsonObject v = p->evaluate("board.test.state().view").toObject();
    // The default view is 16:9 (width times 9 over height rounds to 16) and fits within 960 by
    // 540.
    QCOMPARE(qRound(v.value("width").toDouble() * 9 / v.value("height").toDouble()), 16);
    QVERIFY(v.value("width").toDouble() <= 960.5 && v.value("height").toDouble() <= 540.5);

    p->run("board.setBoardRatio('4:3');");
    v = p->evaluate("board.test.state().view").toObject();
    // At 4:3 the height stays 540, and the width is 540 times 4 over 3, which is 720.
    QCOMPARE(v.value("height").toDouble(), 540.0);
    QCOMPARE(v.value("width").toDouble(), 720.0);

    p->run("board.setBoardScale(200);");
    v = p->evaluate("board.test.state().view").toObject();
    // A scale of 200 doubles the width to 1440.
    QCOMPARE(v.value("width").toDouble(), 1440.0);
    // At twice the size the pointer still lands on the board point under it.
    p->run("board.setToolType(1);");
    // boardPoint reads the scaled view, so the drag starts at board point (0.45, 0.45).
    drag({{0.45, 0.45}, {0.5, 0.5}, {0.55, 0.55}});
    QTRY_COMPARE_WITH_TIMEOUT(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 1,
                              testsupport::kWaitLimitMs);
    // The last sync text is the pen item; its first x must be within 0.005 of 0.45.
    const QStringList sync = syncTextsSince(p, 0);
    const QJsonArray pts =
        QJsonDocument::fromJson(sync.last().toUtf8()).object().value("item").toObject().value("pts").toArray();
    QVERIFY2(qAbs(pts.at(0).toDouble() - 0.45) < 0.005, qPrintable(compact(pts)));
}

void TstBoardPageBoard::drawnBoardScreenshot()
{
    BoardPageHarness* p = freshPage(true);
    p->run("board.setGlobalBackgroundColor('rgba(255, 255, 240, 1.000000)');"
           "board.setToolType(1); board.setBrushThin(150); board.setBrushColor('rgba(0, 0, 255, 1.000000)');");
    // A pen stroke drawn by real mouse input, in blue with width 150.
    drag({{0.1, 0.6}, {0.2, 0.45}, {0.3, 0.55}, {0.4, 0.4}, {0.5, 0.5}});
    QTRY_COMPARE_WITH_TIMEOUT(p->evaluate("board.test.state().files[0].boards[0].items.length").toInt(), 1,
                              testsupport::kWaitLimitMs);
    // The remaining shapes are drawn by script, each in its own colour, then a text in dark grey.
    p->run("board.setBrushColor('rgba(220, 0, 0, 1.000000)'); board.setBrushThin(80);"
           "board.test.draw([[0.6, 0.15], [0.9, 0.45]], {tool: 6});"
           "board.setBrushColor('rgba(0, 150, 0, 1.000000)');"
           "board.test.draw([[0.55, 0.55], [0.9, 0.9]], {tool: 5});"
           "board.setBrushColor('rgba(120, 0, 160, 1.000000)');"
           "board.test.draw([[0.05, 0.9], [0.45, 0.75]], {tool: 4});"
           "board.setTextSize(600); board.setTextStyle(1); board.setTextColor('rgba(40, 40, 40, 1.000000)');"
           "board.test.draw([[0.05, 0.08]], {tool: 7, text: '白板 Slatrix'});");
    // Items are kept in the order they were drawn.
    QCOMPARE(p->evaluate("board.test.state().files[0].boards[0].items"),
             json(R"J(["pen","rect","ellipse","line","text"])J"));
    // The view shows the frame once the page has painted and the compositor
    // has caught up; grab until the text's colour is there.
    QImage shot;
    // Samples every second pixel in both directions and counts those whose three channels are each
    // within 40 of want; it reads shot by reference, so each new grab is counted afresh.
    auto countNear = [&](QColor want) {
        int n = 0;
        for (int y = 0; y < shot.height(); y += 2) {
            for (int x = 0; x < shot.width(); x += 2) {
                const QColor c = shot.pixelColor(x, y);
                n += qAbs(c.red() - want.red()) < 40 && qAbs(c.green() - want.green()) < 40 &&
                     qAbs(c.blue() - want.blue()) < 40;
            }
        }
        return n;
    };
    // The comma expression grabs the view first, then counts; it is retried until more than 50
    // sampled pixels match the text colour.
    QTRY_VERIFY_WITH_TIMEOUT((shot = p->view()->grab().toImage(), countNear(QColor(40, 40, 40)) > 50),
                             testsupport::kWaitLimitMs);
    // BOARD_PAGE_SHOT_DIR comes from the build; the saved path is printed.
    const QString path = QDir(QStringLiteral(BOARD_PAGE_SHOT_DIR)).filePath("board_page_drawn.png");
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));

    // The pen stroke, the rectangle and the ellipse are on the picture in their colours.
    QVERIFY(countNear(QColor(0, 0, 255)) > 50);
    QVERIFY(countNear(QColor(220, 0, 0)) > 50);
    QVERIFY(countNear(QColor(0, 150, 0)) > 50);
    // More than 10000 sampled pixels, a quarter of all pixels, must match the board background
    // colour.
    QVERIFY(countNear(QColor(255, 255, 240)) > 10000);
    // The board background fills the board, letterboxed in the outside colour.
    const QPoint inside = boardPoint(0.95, 0.05);
    QCOMPARE(shot.pixelColor(inside), QColor(255, 255, 240));
}

// A picture background under drawings, then a PDF page frame on a 4:3 board
// letterboxed in the 16:9 view.
void TstBoardPageBoard::backgroundScreenshot()
{
    BoardPageHarness* p = freshPage(true);
    // A 160 by 90 picture in light blue, with the top-left quarter orange and the bottom-right
    // quarter green.
    QImage picture(160, 90, QImage::Format_ARGB32);
    picture.fill(QColor(230, 240, 255));
    {
        QPainter painter(&picture);
        painter.fillRect(0, 0, 80, 45, QColor(255, 200, 120));
        painter.fillRect(80, 45, 80, 45, QColor(150, 220, 150));
    }
    // The picture is encoded as a PNG data URL in memory, the same way pngDataUrl does it.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    const QString url = QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
    // The picture is stretched (mode 2), with a line of width 120 drawn diagonally across it from
    // the bottom left to the top right.
    p->run(QStringLiteral("board.setBackgroundImage({data:'%1',name:'p.png',userData:'/p.png'}, 2);"
                          "board.setBrushThin(120); board.test.draw([[0.1, 0.9], [0.9, 0.1]], {tool: 4});")
               .arg(url));
    // Waits for background status 2 before grabbing.
    QTRY_COMPARE_WITH_TIMEOUT(p->evaluate("board.test.state().files[0].boards[0].background.status").toInt(), 2,
                              testsupport::kWaitLimitMs);
    QImage shot;
    // (0.1, 0.1) lies in the top-left quarter, away from the diagonal line; grabbing repeats until
    // the orange shows there.
    const QPoint corner = boardPoint(0.1, 0.1);
    QTRY_COMPARE_WITH_TIMEOUT((shot = p->view()->grab().toImage()).pixelColor(corner), QColor(255, 200, 120),
                              testsupport::kWaitLimitMs);
    QVERIFY(shot.save(QDir(QStringLiteral(BOARD_PAGE_SHOT_DIR)).filePath("board_page_picture.png")));
    // Stretched (mode 2) over the whole board: the quarters sit in the corners.
    QCOMPARE(shot.pixelColor(boardPoint(0.9, 0.9)), QColor(150, 220, 150));
    // The board centre lies on the diagonal line, so the check expects the stroke's colour there,
    // not the picture.
    QCOMPARE(shot.pixelColor(boardPoint(0.5, 0.5)), QColor(255, 0, 0));

    // At 4:3 the board no longer fills the 16:9 view, so pixel (5, 270) at the view's left edge is
    // outside the board; the grab is repeated until it shows the outside colour.
    p->run(QStringLiteral("board.setBoardRatio('4:3'); board.addFile({data:'%1',name:'lesson.pdf',userData:'/l.pdf'});")
               .arg(pdfDataUrl(2)));
    QTRY_COMPARE_WITH_TIMEOUT((shot = p->view()->grab().toImage()).pixelColor(5, 270), QColor(0xd5, 0xd8, 0xdd),
                              testsupport::kWaitLimitMs);
    const QString path = QDir(QStringLiteral(BOARD_PAGE_SHOT_DIR)).filePath("board_page_pdf.png");
    QVERIFY(shot.save(path));
    qInfo("screenshot: %s", qPrintable(path));
    QCOMPARE(shot.pixelColor(5, 270), QColor(0xd5, 0xd8, 0xdd));
    // A point just inside the left edge of the board shows the PDF page frame in white.
    QCOMPARE(shot.pixelColor(boardPoint(0.02, 0.5)), QColor(255, 255, 255));
}

// Creates the application and runs the private slots in their declared order, with initTestCase
// first and cleanup after each test.
QTEST_MAIN(TstBoardPageBoard)
#include "tst_board_page_board.moc"
