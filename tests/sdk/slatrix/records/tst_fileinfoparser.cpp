// Filling the library's file-info record from the page's dictionary.

#include "SlatrixFileInfoParser.h"

#include <QtTest>

namespace {

// Parses the text as RFC JSON and returns its dictionary, or nullptr when the text does not parse.
CefRefPtr<CefDictionaryValue> Json(const char* text)
{
    CefRefPtr<CefValue> value = CefParseJSON(CefString(text), engine::JSON_PARSER_RFC);
    return value ? value->GetDictionary() : nullptr;
}

}  // namespace

// Each test fills a SlatrixFileInfoRecord through ParseFileInfo. It then reads the result either
// from the record's fields or through the pointer view that ToFileInfo returns.
class TestFileInfoParser : public QObject {
    Q_OBJECT

private slots:
    void fullRecord()
    {
        SlatrixFileInfoRecord record;
        // The second board's colour is in hex form, which is not read, so that board keeps the
        // zero colour.
        slatrix::ParseFileInfo(Json("{\"fid\":\"f1\",\"title\":\"课件\",\"downloadURL\":\"http://h/x.pdf\","
                                    "\"currentPageIndex\":2,\"pageCount\":3,\"boardInfoList\":["
                                    "{\"boardId\":\"b1\",\"backgroundUrl\":\"http://h/1.png\","
                                    "\"backgroundColor\":\"rgba(61, 147, 255, 1)\"},"
                                    "{\"boardId\":\"b2\",\"backgroundUrl\":\"\",\"backgroundColor\":\"#fff\"}]}"),
                               &record);
        // The view's boardInfoList points at the record's own list, so the record must outlive
        // info.
        const SlatrixFileInfo info = record.ToFileInfo();
        QCOMPARE(QByteArray(info.fid), QByteArray("f1"));
        QCOMPARE(QString::fromUtf8(info.title), QString::fromUtf8("课件"));
        QCOMPARE(QByteArray(info.downloadURL), QByteArray("http://h/x.pdf"));
        QCOMPARE(info.currentPageIndex, 2);
        QCOMPARE(info.pageCount, 3);
        QCOMPARE(info.boardInfoList->GetCount(), 2u);
        const SlatrixBoardInfo first = info.boardInfoList->Get(0);
        QCOMPARE(QByteArray(first.boardId), QByteArray("b1"));
        QCOMPARE(QByteArray(first.backgroundUrl), QByteArray("http://h/1.png"));
        QCOMPARE(int(first.backgroundColor.r), 61);
        QCOMPARE(int(first.backgroundColor.g), 147);
        QCOMPARE(int(first.backgroundColor.b), 255);
        QCOMPARE(int(first.backgroundColor.a), 255);
        const SlatrixBoardInfo second = info.boardInfoList->Get(1);
        QCOMPARE(int(second.backgroundColor.r) + second.backgroundColor.a, 0);
    }

    void wrongTypesReadEmpty()
    {
        SlatrixFileInfoRecord record;
        // Every key holds the wrong JSON type. 1.5 is a double and "3" is a string, so neither
        // counts as an integer, and an object in place of the array gives no boards.
        slatrix::ParseFileInfo(
            Json("{\"fid\":7,\"title\":null,\"downloadURL\":[\"x\"],"
                 "\"currentPageIndex\":1.5,\"pageCount\":\"3\",\"boardInfoList\":{\"boardId\":\"b\"}}"),
            &record);
        QCOMPARE(QByteArray::fromStdString(record.fid), QByteArray());
        QCOMPARE(QByteArray::fromStdString(record.title), QByteArray());
        QCOMPARE(QByteArray::fromStdString(record.downloadURL), QByteArray());
        QCOMPARE(record.currentPageIndex, 0);
        QCOMPARE(record.pageCount, 0);
        QCOMPARE(record.boardInfoList.GetCount(), 0u);
    }

    // A second parse replaces the old boards instead of adding to them, and it keeps one slot for
    // every element of the array.
    void boardListIsRefilledNotAppended()
    {
        SlatrixFileInfoRecord record;
        slatrix::ParseFileInfo(Json("{\"boardInfoList\":[{\"boardId\":\"old1\"},{\"boardId\":\"old2\"}]}"), &record);
        slatrix::ParseFileInfo(Json("{\"fid\":\"f2\",\"boardInfoList\":[{\"boardId\":\"new\"}, 5, {\"boardId\":3}]}"),
                               &record);
        QCOMPARE(QByteArray::fromStdString(record.fid), QByteArray("f2"));
        // Elements that are not objects, or hold the wrong types, give empty boards.
        QCOMPARE(record.boardInfoList.GetCount(), 3u);
        QCOMPARE(QByteArray(record.boardInfoList.Get(0).boardId), QByteArray("new"));
        // QByteArray built from a null pointer is also empty, so this line accepts either a null
        // or an empty boardId.
        QCOMPARE(QByteArray(record.boardInfoList.Get(1).boardId), QByteArray());
        QCOMPARE(QByteArray(record.boardInfoList.Get(2).boardId), QByteArray());
    }

    // Keys absent from the dictionary reset their fields to empty instead of keeping earlier
    // values, and a null dictionary clears the record too.
    void missingKeysAndNullDictionary()
    {
        SlatrixFileInfoRecord record;
        record.fid = "stale";
        // This stale board must be dropped by the parse of the empty object below.
        record.boardInfoList.Append({"stale", "", {1, 1, 1, 1}});
        slatrix::ParseFileInfo(Json("{}"), &record);
        QCOMPARE(QByteArray::fromStdString(record.fid), QByteArray());
        QCOMPARE(record.boardInfoList.GetCount(), 0u);

        record.fid = "stale";
        // A null dictionary is accepted and treated like one with no keys.
        slatrix::ParseFileInfo(nullptr, &record);
        QCOMPARE(QByteArray::fromStdString(record.fid), QByteArray());
    }
};

QTEST_APPLESS_MAIN(TestFileInfoParser)
#include "tst_fileinfoparser.moc"
