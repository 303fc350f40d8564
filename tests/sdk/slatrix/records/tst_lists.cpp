// The list objects the library hands to the host, used through their public
// interfaces as the host does.

#include "SlatrixFileInfoListImpl.h"
#include "SlatrixListImpl.h"

#include <QtTest>

// Reaches the lists only through the host-facing SlatrixList and SlatrixFileInfoList pointers, and
// ends their life with Release instead of delete.
class TestLists : public QObject {
    Q_OBJECT

private slots:
    void textListOutOfRangeGivesEmptyText()
    {
        SlatrixList* list = new SlatrixListImpl({"b1", "b2"});
        QCOMPARE(list->GetCount(), 2u);
        QCOMPARE(QByteArray(list->Get(1)), QByteArray("b2"));
        // An index past the end yields a non-null empty text, so the host can read the result
        // without a null check.
        const char* outside = list->Get(5);
        QVERIFY(outside != nullptr);
        QCOMPARE(QByteArray(outside), QByteArray());
        list->Release();
    }

    void fileInfoListHandsOutStableRecords()
    {
        // Append is called on impl, while the host-facing pointer list is used only for reading.
        auto* impl = new SlatrixFileInfoListImpl;
        SlatrixFileInfoRecord first;
        first.fid = "f1";
        first.title = "第一课";
        first.pageCount = 2;
        first.boardInfoList.Append({"b1", "http://127.0.0.1/bg.png", {1, 2, 3, 4}});
        impl->Append(first);
        SlatrixFileInfoList* list = impl;
        // info is taken before the list grows and is read only after the 100 appends.
        const SlatrixFileInfo info = list->Get(0);
        // Growing the list must not move records already handed out.
        for (int i = 0; i < 100; ++i)
            impl->Append(SlatrixFileInfoRecord());
        QCOMPARE(list->GetCount(), 101u);
        QCOMPARE(QByteArray(info.fid), QByteArray("f1"));
        QCOMPARE(QString::fromUtf8(info.title), QString::fromUtf8("第一课"));
        QCOMPARE(info.pageCount, 2);
        QVERIFY(info.boardInfoList);
        QCOMPARE(info.boardInfoList->GetCount(), 1u);
        const SlatrixBoardInfo board = info.boardInfoList->Get(0);
        QCOMPARE(QByteArray(board.boardId), QByteArray("b1"));
        QCOMPARE(int(board.backgroundColor.a), 4);
        // A board index past the end gives null texts and a zero colour, unlike the text list
        // above, which gives an empty text.
        const SlatrixBoardInfo none = info.boardInfoList->Get(1);
        QVERIFY(!none.boardId && !none.backgroundUrl);
        QCOMPARE(int(none.backgroundColor.r) + none.backgroundColor.a, 0);

        // 101 equals the count, so it is the first index past the end. The result is all null
        // pointers and zeros.
        const SlatrixFileInfo outside = list->Get(101);
        QVERIFY(!outside.fid && !outside.title && !outside.downloadURL && !outside.boardInfoList);
        QCOMPARE(outside.currentPageIndex + outside.pageCount, 0);
        list->Release();
    }

    void copiedRecordOwnsItsTexts()
    {
        SlatrixFileInfoRecord stored;
        stored.fid = "f1";
        stored.boardInfoList.Append({"b1", "u", {0, 0, 0, 0}});
        // The copy must hold its own texts and board list, so the changes made to stored below
        // must not reach it.
        SlatrixFileInfoRecord copy = stored;
        stored.fid = "changed";
        stored.boardInfoList.Clear();
        const SlatrixFileInfo info = copy.ToFileInfo();
        QCOMPARE(QByteArray(info.fid), QByteArray("f1"));
        QCOMPARE(info.boardInfoList->GetCount(), 1u);
        // ToFileInfo points boardInfoList at the copy's own member list, not at a separate object.
        QVERIFY(info.boardInfoList == &copy.boardInfoList);
    }

    void defaultInitParam()
    {
        const SlatrixInitParam param;
        QCOMPARE(QByteArray(param.ratio), QByteArray("16:9"));
        QCOMPARE(QByteArray(param.textFamily), QByteArray("sans-serif,serif,monospace"));
        QVERIFY(!param.progressEnable && param.drawEnable && param.imSyncEnable && param.dataSyncEnable);
        QCOMPARE(param.brushThin, 100u);
        QCOMPARE(param.textSize, 320u);
        QCOMPARE(param.preloadDepth, 5);
        // QCOMPARE on doubles allows a small relative difference, so 0.1 need not match bit for
        // bit.
        QCOMPARE(param.smoothLevel, 0.1);
        QCOMPARE(int(param.brushColor.r), 255);
        QCOMPARE(int(param.brushColor.a), 255);
        QCOMPARE(int(param.textColor.r) + param.textColor.g + param.textColor.b, 0);
        QVERIFY(!param.extraJson);
        // The colour packs right after the bool before it; host and library share
        // this layout.
        QCOMPARE(offsetof(SlatrixInitParam, globalBackgroundColor), offsetof(SlatrixInitParam, drawEnable) + 1);
        // An alignment of 1 is what lets the colour start directly after a bool with no padding.
        QCOMPARE(alignof(SlatrixColor), size_t(1));
    }
};

QTEST_APPLESS_MAIN(TestLists)
#include "tst_lists.moc"
