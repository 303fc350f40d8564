/*
 * Drives scripted teachers and classmates through the classroom service for the lessons that are
 * live. The constructor collects, once, the live small classes and the live big-class lessons.
 * Start puts everyone in their rooms and starts a worker thread, whose Run loop ticks every lesson
 * each timing_.tickMs. Stop wakes that thread, joins it and takes everyone out again. Small-class
 * ticks announce the class list and cycle whiteboard, control and screen-share messages.
 * Live-lesson ticks post rotating chat lines and accept raised hands after a delay.
 */
#include "DemoTeacher.h"

#include "DemoClassGroups.h"
#include "classroom/ClassroomService.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>

#include <algorithm>
#include <chrono>

namespace school {

Q_LOGGING_CATEGORY(lcDemoTeacher, "school.demoteacher", QtInfoMsg)

namespace {

constexpr int kGroupConversation = 2;
constexpr int kChatText = 0;
// The same message type marks the raise-hand messages read from the inbox and the teacher's accept
// replies.
constexpr int kChatCustom = 100;

// Texts are picked in rotation, not at random, so every run replays the same sequence.
const char* const kGroupTexts[] = {
    "同学们好，我们开始上课了。",
    "大家看一下白板上的内容。",
    "有问题可以在这里提出来。",
    "这一段写得很好，继续保持。",
};

const char* const kChatTexts[] = {
    "老师好！", "听得很清楚。", "这道题我明白了。", "老师可以再讲一遍吗？", "大家注意看板书。", "好的，谢谢老师！",
};

std::string Compact(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

// Builds a control message: type names the action, to_user_id is a user id or "all", and check
// switches it on or off.
std::string Control(const std::string& type, const std::string& to, bool check)
{
    return Compact(
        {{"type", QString::fromStdString(type)}, {"to_user_id", QString::fromStdString(to)}, {"check", check}});
}

// A room id that is not numeric gives 0, which EnterRooms and LeaveRooms treat as having no media
// room.
std::uint32_t RoomNumber(const QString& text)
{
    bool ok = false;
    const uint value = text.trimmed().toUInt(&ok, 10);
    return ok ? value : 0;
}

// A short zig-zag somewhere on the board, different for every n.
std::vector<double> Stroke(int n)
{
    // n steps across 8 columns and 6 rows, so positions repeat every 48 ticks. For example, n=9
    // gives x=0.18 and y=0.27. The largest values, x+0.15 and y+0.06, reach 0.81, so a stroke
    // stays on the board.
    const double x = 0.1 + 0.08 * (n % 8);
    const double y = 0.15 + 0.12 * ((n / 8) % 6);
    return {x, y, x + 0.05, y + 0.06, x + 0.1, y, x + 0.15, y + 0.06};
}

}  // namespace

DemoTeacher::DemoTeacher(classroom::ClassroomService& service, const DemoData& data)
    : DemoTeacher(service, data, Timing())
{
}

DemoTeacher::DemoTeacher(classroom::ClassroomService& service, const DemoData& data, const Timing& timing)
    : service_(service),
      data_(data),
      timing_(timing)
{
    // Only lessons live at construction are driven. Each set keeps the first lesson of a group or
    // chat room, so a class listed under several students is driven once.
    std::set<std::string> groups;
    std::set<std::int64_t> chatRooms;
    for (const auto& student : data_.students)
        for (const auto& institution : student.institutions)
            for (const auto& term : institution.terms)
                for (const auto& lesson : term.lessons) {
                    if (lesson.liveStatus != DemoData::LiveNow)
                        continue;
                    if (lesson.courseType == DemoData::SmallClass) {
                        const QString group = DemoClassGroups::GroupIdOf(lesson);
                        if (group.isEmpty() || lesson.teacherUserId.isEmpty() ||
                            !groups.insert(group.toStdString()).second)
                            continue;
                        SmallClass small;
                        small.teacher = lesson.teacherUserId.toStdString();
                        small.group = group.toStdString();
                        // Stays 0 when the room id is not numeric, which keeps the teacher out of
                        // any media room.
                        small.room = RoomNumber(lesson.roomId);
                        smallClasses_.push_back(small);
                    } else if (lesson.courseType == DemoData::Live || lesson.courseType == DemoData::LiveRaiseHand) {
                        bool ok = false;
                        const qint64 chatRoom = lesson.chatRoomId.trimmed().toLongLong(&ok, 10);
                        if (!ok || lesson.teacherAccount.isEmpty() || !chatRooms.insert(chatRoom).second)
                            continue;
                        LiveLesson live;
                        live.chatRoom = chatRoom;
                        live.teacherAccount = lesson.teacherAccount.toStdString();
                        live.teacherUserId = lesson.teacherUserId.toStdString();
                        live.room = RoomNumber(lesson.roomId);
                        live.raiseHand = lesson.courseType == DemoData::LiveRaiseHand;
                        liveLessons_.push_back(live);
                    }
                }
}

// Run uses this object, so the worker must be joined before the members are destroyed.
DemoTeacher::~DemoTeacher()
{
    Stop();
}

std::vector<std::string> DemoTeacher::DemoClassmates()
{
    return {"stu_demo_1", "stu_demo_2", "stu_demo_3"};
}

void DemoTeacher::Start()
{
    std::lock_guard<std::mutex> guard(lock_);
    // A second Start while the thread is running changes nothing.
    if (thread_.joinable())
        return;
    stopping_ = false;
    // Runs under lock_ and before the thread exists, so the first tick finds everyone already in
    // place.
    EnterRooms();
    thread_ = std::thread([this] { Run(); });
}

void DemoTeacher::Stop()
{
    {
        std::lock_guard<std::mutex> guard(lock_);
        if (!thread_.joinable())
            return;
        // Set under lock_ so that Run's wait predicate cannot miss it between two checks.
        stopping_ = true;
    }
    wake_.notify_all();
    // Joined outside lock_ because Run takes lock_ between ticks. LeaveRooms comes after the join,
    // so no tick can run while everyone is being taken out.
    thread_.join();
    LeaveRooms();
}

void DemoTeacher::EnterRooms()
{
    for (SmallClass& lesson : smallClasses_) {
        if (!service_.IsOnline(lesson.teacher))
            service_.SignIn(lesson.teacher);
        if (lesson.room != 0) {
            service_.EnterRoom(lesson.teacher, lesson.room);
            service_.PublishCamera(lesson.teacher, true);
            service_.PublishMic(lesson.teacher, true);
        }
    }
    const std::vector<std::string> classmates = DemoClassmates();
    for (LiveLesson& lesson : liveLessons_) {
        for (std::size_t i = 0; i < classmates.size(); ++i) {
            // Classmates get numbered nicknames from 1, in DemoClassmates order.
            const std::string nick = "同学" + std::to_string(i + 1);
            service_.AddChatRoomMember(lesson.chatRoom, classmates[i], nick, false);
            service_.EnterChatRoomAs(lesson.chatRoom, classmates[i], nick);
        }
        service_.EnterChatRoomAs(lesson.chatRoom, lesson.teacherAccount);
        // Only raise-hand lessons with a numeric room and a teacher user id also put the teacher
        // into the media room, with camera and mic on.
        if (lesson.raiseHand && lesson.room != 0 && !lesson.teacherUserId.empty()) {
            service_.EnterRoom(lesson.teacherUserId, lesson.room);
            service_.PublishCamera(lesson.teacherUserId, true);
            service_.PublishMic(lesson.teacherUserId, true);
        }
    }
}

void DemoTeacher::LeaveRooms()
{
    for (SmallClass& lesson : smallClasses_) {
        // Sharing is switched off for every class, because Stop can arrive between shareAt and
        // shareEndAt.
        service_.PublishScreen(lesson.teacher, false);
        if (lesson.room != 0)
            service_.ExitRoom(lesson.teacher);
        // Clearing these makes a later Start announce the class again and restart its cycle at
        // t=1. Unlike pendingAccepts below, inboxSeen is not reset.
        lesson.announced.clear();
        lesson.ticksWithStudents = 0;
    }
    for (LiveLesson& lesson : liveLessons_) {
        for (const std::string& classmate : DemoClassmates())
            service_.LeaveChatRoomAs(lesson.chatRoom, classmate);
        if (lesson.raiseHand && lesson.room != 0 && !lesson.teacherUserId.empty())
            service_.ExitRoom(lesson.teacherUserId);
        lesson.pendingAccepts.clear();
    }
}

void DemoTeacher::Run()
{
    int tick = 0;
    std::unique_lock<std::mutex> guard(lock_);
    while (!stopping_) {
        // wait_for with a predicate returns true once stopping_ is set, whether after a notify or
        // on a timeout. A plain timeout returns false, and a tick follows.
        if (wake_.wait_for(guard, std::chrono::milliseconds(timing_.tickMs), [this] { return stopping_; }))
            break;
        // One tick counter is shared by all lessons and starts at 1 for each Start.
        ++tick;
        // The service is called without the lock, so Stop() is never kept waiting
        // for more than one tick's work.
        guard.unlock();
        for (SmallClass& lesson : smallClasses_)
            TickSmallClass(lesson, tick);
        for (LiveLesson& lesson : liveLessons_)
            TickLiveLesson(lesson, tick);
        guard.lock();
    }
}

std::vector<std::string> DemoTeacher::StudentsIn(const SmallClass& lesson) const
{
    // Everyone in the group except the teacher counts as a student, in the order the service
    // returns them.
    std::vector<std::string> students = service_.GroupMembers(lesson.group);
    students.erase(std::remove(students.begin(), students.end(), lesson.teacher), students.end());
    return students;
}

std::string DemoTeacher::NameOf(const std::string& uid) const
{
    // A uid missing from the demo data is shown as itself.
    const DemoData::Student* student = data_.StudentOfUid(QString::fromStdString(uid));
    return student ? student->name.toStdString() : uid;
}

void DemoTeacher::TickSmallClass(SmallClass& lesson, int tick)
{
    const std::vector<std::string> students = StudentsIn(lesson);
    // With nobody present the state resets, so a later arrival gets a fresh announcement and the
    // cycle starts again.
    if (students.empty()) {
        lesson.announced.clear();
        lesson.ticksWithStudents = 0;
        return;
    }

    // Someone new: name everybody to the class, the teacher with the camera on.
    const std::set<std::string> present(students.begin(), students.end());
    // Compared as sets, so any arrival or departure resends the whole list, while a change in
    // order alone does not.
    if (present != lesson.announced) {
        QJsonArray users;
        users.append(QJsonObject{{"user_id", QString::fromStdString(lesson.teacher)},
                                 {"user_name", QStringLiteral("老师")},
                                 {"is_video_active", true},
                                 {"photo", QString()}});
        for (const std::string& student : students)
            users.append(QJsonObject{{"user_id", QString::fromStdString(student)},
                                     {"user_name", QString::fromStdString(NameOf(student))},
                                     {"is_video_active", false},
                                     {"photo", QString()}});
        service_.SendCustom(lesson.teacher, kGroupConversation, lesson.group,
                            Compact({{"type", "username"}, {"to_user_id", "all"}, {"user_list", users}}));
        service_.SendCustom(lesson.teacher, kGroupConversation, lesson.group, Control("enabledCamera", "all", true));
        lesson.announced = present;
    }

    // t counts only ticks that had students present. For example, with cycle 10 and grantAt 3,
    // control is granted at t=3, 13, 23 and so on, however many empty ticks come between.
    const int t = ++lesson.ticksWithStudents;
    const int inCycle = t % timing_.cycle;
    if (t % timing_.strokeEvery == 0)
        service_.DrawStroke(lesson.teacher, lesson.group, Stroke(tick));
    if (t % timing_.groupTextEvery == 0) {
        const std::size_t count = sizeof(kGroupTexts) / sizeof(kGroupTexts[0]);
        // The index is (t / groupTextEvery) % 4. With groupTextEvery 5, t=5 sends text 1, t=10
        // sends text 2, and t=20 wraps to text 0.
        service_.SendText(lesson.teacher, kGroupConversation, lesson.group,
                          kGroupTexts[(t / timing_.groupTextEvery) % count]);
    }
    // Grant and withdraw go to each student separately. The flag is true only on the grant tick.
    if (inCycle == timing_.grantAt || inCycle == timing_.withdrawAt)
        for (const std::string& student : students)
            service_.SendCustom(lesson.teacher, kGroupConversation, lesson.group,
                                Control("whiteboard control", student, inCycle == timing_.grantAt));
    if (inCycle == timing_.shareAt) {
        // The screen is published before clients are told to switch to it.
        service_.PublishScreen(lesson.teacher, true);
        service_.SendCustom(lesson.teacher, kGroupConversation, lesson.group,
                            Compact({{"type", "switch screenshare"}, {"to_user_id", "all"}}));
    }
    if (inCycle == timing_.shareEndAt) {
        // On the way back, clients are switched to the whiteboard before the screen is
        // unpublished.
        service_.SendCustom(lesson.teacher, kGroupConversation, lesson.group,
                            Compact({{"type", "switch whiteboard"}, {"to_user_id", "all"}}));
        service_.PublishScreen(lesson.teacher, false);
    }
}

void DemoTeacher::TickLiveLesson(LiveLesson& lesson, int tick)
{
    if (tick % timing_.chatEvery == 0) {
        const std::vector<std::string> classmates = DemoClassmates();
        // Turns use the global tick and rotate over the teacher plus 3 classmates. With chatEvery
        // 4, tick 4 (turn 1) is the first classmate and tick 16 (turn 4) is the teacher. The text
        // index rotates over 6 texts on its own.
        const int turn = tick / timing_.chatEvery;
        // Teacher, then each classmate in turn.
        const std::size_t speaker = static_cast<std::size_t>(turn) % (classmates.size() + 1);
        const std::string from = speaker == 0 ? lesson.teacherAccount : classmates[speaker - 1];
        const std::size_t count = sizeof(kChatTexts) / sizeof(kChatTexts[0]);
        service_.PostChatMessage(lesson.chatRoom, from, kChatText, kChatTexts[static_cast<std::size_t>(turn) % count]);
    }
    if (!lesson.raiseHand)
        return;

    // Raised hands reach the teacher's inbox as custom messages. Only what is new
    // is copied out; it is read here, without the service's lock.
    int foreign = 0;
    for (const std::string& frame :
         service_.ChatRoomInboxSince(lesson.chatRoom, lesson.teacherAccount, lesson.inboxSeen)) {
        // A frame that is not JSON gives an empty object, so its msg_type reads 0 and the frame is
        // skipped.
        const QJsonObject message = QJsonDocument::fromJson(QByteArray::fromStdString(frame))
                                        .object()
                                        .value(QStringLiteral("message"))
                                        .toObject();
        if (message.value(QStringLiteral("msg_type")).toInt() != kChatCustom)
            continue;
        const QJsonObject hand =
            QJsonDocument::fromJson(message.value(QStringLiteral("msg_attach")).toString().toUtf8()).object();
        const QString student = hand.value(QStringLiteral("zantrel_student_id")).toString();
        const QString action = hand.value(QStringLiteral("action")).toString();
        // Only "interact class" attachments that name a student are used.
        if (student.isEmpty() || hand.value(QStringLiteral("type")).toString() != QLatin1String("interact class"))
            continue;
        // The hand is the sender's own: a classmate cannot raise or lower another's.
        if (message.value(QStringLiteral("from_id")).toString() != DemoData::ChatAccountOf(student)) {
            ++foreign;
            continue;
        }
        // A repeated request restarts the countdown at acceptAfter. Any other action drops the
        // pending accept.
        if (action == QLatin1String("request"))
            lesson.pendingAccepts[student.toStdString()] = timing_.acceptAfter;
        else
            lesson.pendingAccepts.erase(student.toStdString());  // "cancel", "exit room"
    }
    if (foreign > 0)
        qCInfo(lcDemoTeacher) << "chat room" << lesson.chatRoom << ": ignored" << foreign
                              << "raise-hand message(s) for a student other than the sender";
    // Counting down starts on the tick the request is seen. With acceptAfter 3, a request seen on
    // tick n is accepted on tick n+2; a value of 1 or less is accepted on the same tick.
    for (auto it = lesson.pendingAccepts.begin(); it != lesson.pendingAccepts.end();) {
        if (--it->second > 0) {
            ++it;
            continue;
        }
        service_.PostChatMessage(
            lesson.chatRoom, lesson.teacherAccount, kChatCustom,
            Compact({{"zantrel_student_uid", QString::fromStdString(it->first)}, {"action", "accept"}}));
        // erase returns the next iterator, which keeps the loop valid while entries are removed.
        it = lesson.pendingAccepts.erase(it);
    }
}

}  // namespace school
