// The slots that every window and dialog of the client connects by name
// (on_<name>_<signal>): Qt connects each to the first descendant of that name it
// finds, so a helper widget holding a button of the same name takes the form's
// place without a word. For each form: one object of the name in the form's own
// reach, connected to the slot, and no other object of the name connected to it.
// A descendant that connects its own slots by name (a tile, a bar) is a form of
// its own: the names inside it are its own.

#include "AboutDlg.h"
#include "AskDlg.h"
#include "Classvue.h"
#include "ColorPaletteWid.h"
#include "ExternalWindow.h"
#include "FullScreenWid.h"
#include "HomeWorkListWid.h"
#include "IssueCourseWid.h"
#include "KroWindow.h"
#include "MaskBackWid.h"  // HomeWorkListWid.h holds one
#include "Login.h"
#include "PredictionCourseWid.h"
#include "QrHintDlg.h"
#include "Records.h"
#include "ScheduleCourseWid.h"
#include "SwitchInstitution.h"
#include "TinyclassAudioHint.h"
#include "TipDlg.h"
#include "VideoControl.h"
#include "VideoPlayer.h"
#include "VideoRender.h"
#include "VideoSubTop.h"

#include <QMetaMethod>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

struct Form {
    const char* name;
    std::function<QWidget*()> make;
    // Slots the form has no object for: others call them by name.
    QStringList calledByName;
};

ScheduleInfo Lesson()
{
    ScheduleInfo lesson;
    lesson.schedule_id = "1041";
    lesson.title = "第一讲";
    lesson.course_type = CourseTypeSmallClass;
    return lesson;
}

ClassEntryInfo Entry()
{
    ClassEntryInfo entry;
    entry.qvinInfo.userID = "student_f1";
    entry.qvinInfo.userName = "小明";
    entry.qvinInfo.roomID = "7001";
    entry.qvinInfo.teacheUserID = "teacher_f1";
    return entry;
}

const std::vector<Form>& Forms()
{
    static QObject target;  // the palette's and the bars' owner
    static const std::vector<Form> forms = {
        {"classroom window",
         [] {
             return new KroWindow(QStringLiteral("uid-1"), QStringLiteral("数学"), Entry(), QStringLiteral("1041"),
                                  QStringLiteral("18:00"), QStringLiteral("19:00"));
         },
         {}},
        {"reminder", [] { return new TipDlg; }, {}},
        {"homework list", [] { return new HomeWorkListWid(QStringLiteral("1041"), QStringLiteral("uid-1")); }, {}},
        {"colour palette", [] { return new ColorPaletteWid(&target); }, {}},
        {"video tile", [] { return new VideoRender; }, {}},
        {"pop-out window", [] { return new ExternalWindow; }, {QStringLiteral("on_maxBtn_clicked()")}},
        {"player window", [] { return new VideoPlayer(Lesson(), "student_f1", "小明", CourseTypeLiveInteract); }, {}},
        {"player controls", [] { return new VideoControl(&target); }, {}},
        {"player top bar", [] { return new VideoSubTop(&target); }, {}},
        {"full-screen choice", [] { return new FullScreenWid; }, {}},
        {"raise-hand audio hint", [] { return new TinyclassAudioHint; }, {}},
        {"main window",
         [] {
             UserInfo user;
             user.uid = "u1";
             user.uname = "林小雨";
             return new Classvue(2, user);
         },
         {}},
        {"sign-in", [] { return new Login; }, {}},
        {"institution choice",
         [] {
             InstitutionInfo institution;
             institution.jg_id = "j1";
             institution.jg_name = "星辰教育";
             return new SwitchInstitution({institution});
         },
         {}},
        {"about", [] { return new AboutDlg; }, {}},
        {"QR hint", [] { return new QrHintDlg(QByteArray()); }, {}},
        {"question", [] { return new AskDlg; }, {}},
        {"course issue", [] { return new IssueCourseWid({Lesson()}, 1, QStringLiteral("第一期"), true, false); }, {}},
        {"live card", [] { return new PredictionCourseWid(Lesson(), QString()); }, {}},
        {"lesson row", [] { return new ScheduleCourseWid(Lesson()); }, {}},
    };
    return forms;
}

bool HasOwnSlotsByName(const QObject* object)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name().startsWith("on_"))
            return true;
    }
    return false;
}

// The descendants of root in its own form's reach, and those inside descendant
// forms of their own.
void Descendants(const QObject* root, QList<QObject*>& own, QList<QObject*>& nested, bool inNested)
{
    for (QObject* child : root->children()) {
        (inNested ? nested : own).append(child);
        Descendants(child, own, nested, inNested || HasOwnSlotsByName(child));
    }
}

// Whether a signal of sender named signalName reaches receiver's slot (asked by
// taking the connection away and putting it back).
bool Connected(QObject* sender, const QByteArray& signalName, QObject* receiver, const QMetaMethod& slot)
{
    const QByteArray slotSignature = "1" + slot.methodSignature();
    const QMetaObject* meta = sender->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod signal = meta->method(i);
        if (signal.methodType() != QMetaMethod::Signal || signal.name() != signalName)
            continue;
        const QByteArray signalSignature = "2" + signal.methodSignature();
        if (QObject::disconnect(sender, signalSignature.constData(), receiver, slotSignature.constData())) {
            QObject::connect(sender, signalSignature.constData(), receiver, slotSignature.constData());
            return true;
        }
    }
    return false;
}

QString Describe(const QList<QObject*>& objects)
{
    QStringList described;
    for (const QObject* object : objects) {
        QStringList path;
        for (const QObject* at = object; at != nullptr; at = at->parent())
            path.prepend(QStringLiteral("%1(%2)").arg(at->metaObject()->className(), at->objectName()));
        described << path.join(QLatin1Char('/'));
    }
    return described.join(QStringLiteral("; "));
}

}  // namespace

class TestFormSlots : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void eachSlotHasItsOwnObject_data();
    void eachSlotHasItsOwnObject();

private:
    QTemporaryDir data_;
};

void TestFormSlots::initTestCase()
{
    QVERIFY(data_.isValid());
    qputenv("XDG_DATA_HOME", data_.path().toUtf8());
    // Nothing answers here: no form may need an answer to be built.
    qputenv("CLASSVUE_WEB_BASE_URL", "http://127.0.0.1:9");
    qputenv("CLASSVUE_SITE_BASE_URL", "http://127.0.0.1:9");
}

void TestFormSlots::eachSlotHasItsOwnObject_data()
{
    QTest::addColumn<int>("form");
    for (size_t i = 0; i < Forms().size(); ++i)
        QTest::newRow(Forms()[i].name) << static_cast<int>(i);
}

void TestFormSlots::eachSlotHasItsOwnObject()
{
    QFETCH(int, form);
    const Form& tested = Forms()[static_cast<size_t>(form)];
    std::unique_ptr<QWidget> widget(tested.make());
    QList<QObject*> own;
    QList<QObject*> nested;
    Descendants(widget.get(), own, nested, false);

    const QMetaObject* meta = widget->metaObject();
    int byName = 0;
    for (int i = 0; i < meta->methodCount(); ++i) {
        const QMetaMethod slot = meta->method(i);
        if (!slot.name().startsWith("on_") || (slot.attributes() & QMetaMethod::Cloned))
            continue;
        ++byName;
        const QByteArray slotName = slot.name();
        const int split = slotName.lastIndexOf('_');
        QVERIFY2(split > 3, slot.methodSignature().constData());
        const QString name = QString::fromLatin1(slotName.mid(3, split - 3));
        const QByteArray signalName = slotName.mid(split + 1);
        auto named = [&name](const QList<QObject*>& objects) {
            QList<QObject*> found;
            for (QObject* object : objects) {
                if (object->objectName() == name)
                    found << object;
            }
            return found;
        };
        const QList<QObject*> ownNamed = named(own);
        const QString signature = QString::fromLatin1(slot.methodSignature());
        const QByteArray where = (signature + QStringLiteral(": ") + Describe(ownNamed)).toUtf8();
        if (tested.calledByName.contains(signature)) {
            QVERIFY2(ownNamed.isEmpty(), where.constData());
            continue;
        }
        QVERIFY2(ownNamed.size() == 1, where.constData());
        QVERIFY2(Connected(ownNamed.front(), signalName, widget.get(), slot), where.constData());
        for (QObject* other : named(nested)) {
            const QByteArray stray = (signature + QStringLiteral(" also from ") + Describe({other})).toUtf8();
            QVERIFY2(!Connected(other, signalName, widget.get(), slot), stray.constData());
        }
    }
    QVERIFY2(byName > 0, "no slot connected by name: the form does not belong in this table");
}

QTEST_MAIN(TestFormSlots)
#include "tst_formslots.moc"
