#include <QtTest>
class TstBoardPageBoard : public QObject { Q_OBJECT };
QTEST_MAIN(TstBoardPageBoard)
#include "tst_board_page_board.moc"
