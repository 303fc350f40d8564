// The classroom manager's receive path on its own: which listener calls a received
// message array makes, for every conversation and element kind, the other
// channels' tags, group tips and reports, and malformed input.

#include "ClassroomMessageReader.h"
#include "RecordingMessageSink.h"

#include <QtTest>

namespace {

// Class group id the reader is built with in most rows; rows use '7002' or '9' for a group that is
// not it.
const std::string kGroup = "7001";
// Signed-in user id. Tip type 1 drops it from the join list, but tip type 3 keeps it in the quit
// list.
const std::string kSelf = "student_1";

// The rows write JSON with single quotes, which keeps them readable here.
std::string Json(const QString& text)
{
    // Copies the const input, then turns every single quote into a double quote. A row therefore
    // cannot carry a literal apostrophe inside a JSON string. The double-quoted rows of the
    // malformed table pass through unchanged.
    return QString(text).replace(QLatin1Char('\''), QLatin1Char('"')).toStdString();
}

}  // namespace

// Drives ClassroomMessageReader through Qt's data-driven tests. Each row's expected list is
// compared with the calls a RecordingMessageSink records, in order.
class TestKroMessageReader : public QObject {
    Q_OBJECT

private slots:
    // Each row pairs a message batch with the ordered calls it should produce. An entry reads as
    // the call kind, then the sender, then the content, as in 'text t hi'.
    void readsBatch_data()
    {
        QTest::addColumn<QString>("json");
        // The entry 'whole' stands for the batch being handed on as a whole. Its absence means the
        // batch was held back.
        QTest::addColumn<QStringList>("expected");

        // Used by rows where no per-element call is expected but the batch still passes whole.
        const QStringList whole{QStringLiteral("whole")};
        // Appends 'whole' after the given calls. The sink must see every element call before the
        // whole-batch call.
        auto with = [&](QStringList calls) { return calls << QStringLiteral("whole"); };

        // Conversation type 1 with element type 0 yields 'text', followed by the sender and the
        // content.
        QTest::newRow("one-to-one text") << "[{'message_conv_type':1,'message_conv_id':'t','message_sender':'t',"
                                            "'message_elem_array':[{'elem_type':0,'text_elem_content':'hi'}]}]"
                                         << with({"text t hi"});
        // In a one-to-one conversation a tagged custom element is still delivered. Tags only
        // matter in the class group.
        QTest::newRow("one-to-one custom tagged for the record channel passes")
            << "[{'message_conv_type':1,'message_sender':'t','message_elem_array':["
               "{'elem_type':3,'custom_elem_data':'d','custom_elem_ext':'QVConferenceExt'}]}]"
            << with({"custom t d"});
        // Tips (type 5) and reports (type 8) give no call here. They also do not stop the batch
        // passing whole.
        QTest::newRow("one-to-one tips and reports are skipped")
            << "[{'message_conv_type':1,'message_sender':'t','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':1,'group_tips_elem_user_array':['x']},{'elem_type':8}]}]"
            << whole;
        // Calls follow element order within a message, so custom 'a1' comes before text 'ok'.
        QTest::newRow("group text and custom in order")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':3,'custom_elem_data':'a1'},{'elem_type':0,'text_elem_content':'ok'}]}]"
            << with({"groupCustom t a1", "groupText t ok"});
        // A tag other than the two filtered ones is delivered as an ordinary group custom element.
        QTest::newRow("group custom with another tag passes")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':3,'custom_elem_data':'d','custom_elem_ext':'QVWhiteBoardExtra'}]}]"
            << with({"groupCustom t d"});
        // A filtered tag in the class group gives no element call. It also removes the 'whole'
        // call, so the batch is held back.
        QTest::newRow("board sync in the class group reaches nobody")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':3,'custom_elem_data':'d','custom_elem_ext':'QVWhiteBoardExt'}]}]"
            << QStringList();
        // Same as the board row, but for the other filtered tag.
        QTest::newRow("record information in the class group reaches nobody")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':3,'custom_elem_data':'d','custom_elem_ext':'QVConferenceExt'}]}]"
            << QStringList();
        // The tagged element suppresses only the whole-batch call. The text beside it in the same
        // message is still delivered.
        QTest::newRow("tagged element beside a text: the text still passes, the batch does not")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':0,'text_elem_content':'a'},{'elem_type':3,'custom_elem_ext':'QVWhiteBoardExt'}]}]"
            << QStringList{"groupText t a"};
        // Whether the batch is held back follows the last group message. A plain class-group
        // message after a tagged one restores 'whole'.
        QTest::newRow("the last group message decides: tagged then plain")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':3,'custom_elem_ext':'QVWhiteBoardExt'}]},"
               "{'message_conv_type':2,'message_conv_id':'7001','message_sender':'t','message_elem_array':["
               "{'elem_type':0,'text_elem_content':'b'}]}]"
            << with({"groupText t b"});
        // Any later group-conversation message clears the flag, even one from another group ('9').
        // That message's own text gives no call.
        QTest::newRow("the last group message decides: tagged then another group")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':3,'custom_elem_ext':'QVConferenceExt'}]},"
               "{'message_conv_type':2,'message_conv_id':'9','message_elem_array':["
               "{'elem_type':0,'text_elem_content':'b'}]}]"
            << whole;
        // A one-to-one message does not touch the flag, so the batch stays held back. Its element
        // has no elem_type and is read as text.
        QTest::newRow("a one-to-one message after a tagged one leaves the batch tagged")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':3,'custom_elem_ext':'QVWhiteBoardExt'}]},"
               "{'message_conv_type':1,'message_sender':'t','message_elem_array':[{'text_elem_content':'c'}]}]"
            << QStringList{"text t c"};
        // Another group's text and tips produce no group call.
        QTest::newRow("another group: no group calls")
            << "[{'message_conv_type':2,'message_conv_id':'7002','message_sender':'t','message_elem_array':["
               "{'elem_type':0,'text_elem_content':'x'},{'elem_type':5,'group_tips_elem_tip_type':1,"
               "'group_tips_elem_user_array':['u']}]}]"
            << whole;
        // Tip type 1 becomes 'join' with the user array minus kSelf, order kept:
        // ['a','student_1','b'] gives [a,b].
        QTest::newRow("tips 1 without the signed-in user")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':1,'group_tips_elem_user_array':['a','student_1','b']}]}]"
            << with({"join [a,b]"});
        // Removing the only user still produces a 'join' call, with an empty list.
        QTest::newRow("tips 1 with only the signed-in user: empty list")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':1,'group_tips_elem_user_array':['student_1']}]}]"
            << with({"join []"});
        // Tip type 2 reports only group_tips_elem_op_user as 'quit'. The user array ['z'] is
        // ignored.
        QTest::newRow("tips 2: the operating user")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':2,'group_tips_elem_op_user':'a',"
               "'group_tips_elem_user_array':['z']}]}]"
            << with({"quit [a]"});
        // Tip type 3 reports the full user array as 'quit', kSelf included.
        QTest::newRow("tips 3: the whole list, the signed-in user included")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':3,'group_tips_elem_user_array':['student_1','c']}]}]"
            << with({"quit [student_1,c]"});
        QTest::newRow("other tip types are skipped")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':4,'group_tips_elem_user_array':['c']}]}]"
            << whole;
        // Only the service writes tips and reports; a member's message names its sender.
        QTest::newRow("tips in a member's group message are ignored, its text passes")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'student_2','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':2,'group_tips_elem_op_user':'teacher_1'},"
               "{'elem_type':5,'group_tips_elem_tip_type':3,'group_tips_elem_user_array':['teacher_1']},"
               "{'elem_type':5,'group_tips_elem_tip_type':1,'group_tips_elem_user_array':['x']},"
               "{'elem_type':0,'text_elem_content':'hi'}]}]"
            << with({"groupText student_2 hi"});
        // A report counts only when the message has no sender.
        QTest::newRow("a report in a system message with a sender is ignored")
            << "[{'message_conv_type':3,'message_sender':'student_2','message_elem_array':["
               "{'elem_type':8,'group_report_elem_report_type':5,'group_report_elem_group_id':'7001'}]}]"
            << whole;
        // An empty sender counts as the service, so only the second message yields 'quit'. The
        // first message's tip would name teacher_1.
        QTest::newRow("tips of the service beside a member's: only the service's count")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_sender':'student_2','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':2,'group_tips_elem_op_user':'teacher_1'}]},"
               "{'message_conv_type':2,'message_conv_id':'7001','message_sender':'','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':2,'group_tips_elem_op_user':'student_2'}]}]"
            << with({"quit [student_2]"});
        // A type-3 conversation with report type 5 naming the class group yields 'destroy'.
        QTest::newRow("group report of the class group")
            << "[{'message_conv_type':3,'message_elem_array':["
               "{'elem_type':8,'group_report_elem_report_type':5,'group_report_elem_group_id':'7001'}]}]"
            << with({"destroy"});
        // Both conditions are needed: the wrong group id or report type 4 gives no call.
        QTest::newRow("group report of another group, and another report type")
            << "[{'message_conv_type':3,'message_elem_array':["
               "{'elem_type':8,'group_report_elem_report_type':5,'group_report_elem_group_id':'7002'},"
               "{'elem_type':8,'group_report_elem_report_type':4,'group_report_elem_group_id':'7001'}]}]"
            << whole;
        // System conversations only act on reports. Their text elements give no call.
        QTest::newRow("system text is skipped") << "[{'message_conv_type':3,'message_elem_array':["
                                                   "{'elem_type':0,'text_elem_content':'x'}]}]"
                                                << whole;
        // An unknown conversation type gives no call, but the batch still passes whole.
        QTest::newRow("unknown conversation type") << "[{'message_conv_type':9,'message_elem_array':["
                                                      "{'elem_type':0,'text_elem_content':'x'}]}]"
                                                   << whole;
    }

    // Runs one readsBatch row.
    void readsBatch()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, expected);
        RecordingMessageSink sink;
        const std::string text = Json(json);
        // A fresh temporary reader per row, so no flag or state carries over between rows.
        ClassroomMessageReader(kGroup, kSelf).Read(text, sink);
        QCOMPARE(sink.calls, expected);
        // When 'whole' is expected, the forwarded text must equal the quote-converted input
        // exactly.
        if (expected.contains(QStringLiteral("whole")))
            QCOMPARE(sink.whole.toStdString(), text);
    }

    // Missing and mistyped members read as empty text or 0; nothing that is not an
    // array of objects is read at all.
    void readsMalformedInputLeniently_data()
    {
        // Same columns as readsBatch_data. Rows that contain no single quote pass through Json
        // unchanged.
        QTest::addColumn<QString>("json");
        QTest::addColumn<QStringList>("expected");
        // Empty input gives no call at all, not even 'whole'.
        QTest::newRow("empty text") << QString() << QStringList();
        // Truncated JSON is rejected outright.
        QTest::newRow("not JSON") << QStringLiteral("[{\"message_conv_type\":1,") << QStringList();
        // A top-level object is not an array, so nothing is read.
        QTest::newRow("an object, not an array") << QStringLiteral("{\"message_conv_type\":1}") << QStringList();
        // A bare number is likewise rejected.
        QTest::newRow("a number") << QStringLiteral("42") << QStringList();
        // The parser would recurse into it until it throws.
        QTest::newRow("nested a thousand deep")
            << QString(1001, QLatin1Char('[')) + QString(1001, QLatin1Char(']')) << QStringList();
        // Entries that are not objects are skipped one by one. A valid array still passes whole.
        QTest::newRow("entries that are not objects") << QStringLiteral("[1,\"x\",null,[]]") << QStringList{"whole"};
        // A missing elem_type is read as 0, which means text.
        QTest::newRow("element without a type is text")
            << "[{'message_conv_type':1,'message_sender':'t','message_elem_array':[{'text_elem_content':'x'}]}]"
            << QStringList{"text t x", "whole"};
        // The string '3' is not a number, so the type reads as 0. The missing sender and text
        // leave two empty fields, hence the two spaces.
        QTest::newRow("element type as text counts as 0")
            << "[{'message_conv_type':1,'message_elem_array':[{'elem_type':'3','custom_elem_data':'d'}]}]"
            << QStringList{"text  ", "whole"};
        // elem_type 3 in the class group with no sender or data gives 'groupCustom' with both
        // fields empty.
        QTest::newRow("missing texts read empty")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':[{'elem_type':3}]}]"
            << QStringList{"groupCustom  ", "whole"};
        // A numeric sender and an object content both read as empty text.
        QTest::newRow("mistyped texts read empty")
            << "[{'message_conv_type':1,'message_sender':5,'message_elem_array':["
               "{'elem_type':0,'text_elem_content':{'a':1}}]}]"
            << QStringList{"text  ", "whole"};
        // A string conversation type is not 1, so the message is skipped.
        QTest::newRow("conversation type as text is skipped")
            << "[{'message_conv_type':'1','message_elem_array':[{'elem_type':0}]}]" << QStringList{"whole"};
        // An object in place of the element array yields no elements.
        QTest::newRow("element array not an array")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':{'elem_type':0}}]"
            << QStringList{"whole"};
        // Elements that are not objects are skipped.
        QTest::newRow("elements that are not objects")
            << "[{'message_conv_type':1,'message_elem_array':[1,'x',null]}]" << QStringList{"whole"};
        // Types 99 and -1 are unknown. A type-8 report inside a group conversation gives no call
        // either.
        QTest::newRow("unknown element types")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':[{'elem_type':99},"
               "{'elem_type':-1},{'elem_type':8,'group_report_elem_report_type':5,"
               "'group_report_elem_group_id':'7001'}]}]"
            << QStringList{"whole"};
        // A numeric conversation id reads as empty text, which does not equal '7001'.
        QTest::newRow("group id as a number is not the class group")
            << "[{'message_conv_type':2,'message_conv_id':7001,'message_elem_array':[{'elem_type':0}]}]"
            << QStringList{"whole"};
        // Non-text entries are dropped from the user list. An array operating user gives 'quit
        // []'. A string user array gives 'join []'.
        QTest::newRow("tips user list with non-texts and a mistyped operating user")
            << "[{'message_conv_type':2,'message_conv_id':'7001','message_elem_array':["
               "{'elem_type':5,'group_tips_elem_tip_type':3,'group_tips_elem_user_array':['a',1,null,'b']},"
               "{'elem_type':5,'group_tips_elem_tip_type':2,'group_tips_elem_op_user':['a']},"
               "{'elem_type':5,'group_tips_elem_tip_type':1,'group_tips_elem_user_array':'a'}]}]"
            << QStringList{"quit [a,b]", "quit []", "join []", "whole"};
        // 1.5 is not read as conversation type 1.
        QTest::newRow("fractional type is not a type")
            << "[{'message_conv_type':1.5,'message_elem_array':[{'elem_type':0}]}]" << QStringList{"whole"};
    }

    // Checks only the recorded calls, not the forwarded whole text.
    void readsMalformedInputLeniently()
    {
        QFETCH(QString, json);
        QFETCH(QStringList, expected);
        RecordingMessageSink sink;
        ClassroomMessageReader(kGroup, kSelf).Read(Json(json), sink);
        QCOMPARE(sink.calls, expected);
    }

    // Without a join there is no class group: a group message or report with an
    // empty (or missing) group id must not pass for it.
    void noClassGroupBeforeJoin()
    {
        // Built with an empty class group id, as before any join.
        RecordingMessageSink sink;
        // The group message has no conversation id and the report names '' as its group. Both ids
        // read as empty and match the empty class group id text-wise.
        ClassroomMessageReader(std::string(), kSelf)
            .Read(Json("[{'message_conv_type':2,'message_elem_array':[{'elem_type':0,'text_elem_content':'x'}]},"
                       "{'message_conv_type':3,'message_elem_array':[{'elem_type':8,"
                       "'group_report_elem_report_type':5,'group_report_elem_group_id':''}]}]"),
                  sink);
        // Neither message may be taken for the class group. Only the whole-batch call remains.
        QCOMPARE(sink.calls, QStringList{"whole"});
    }
};

// Runs the tests under a QCoreApplication, with no GUI application.
QTEST_GUILESS_MAIN(TestKroMessageReader)
#include "tst_kro_message_reader.moc"
