#pragma once

#include "web/DemoData.h"

namespace classroom {
class ClassroomService;
}

namespace school {

// Makes the classroom service ready for the small classes of the demo data: the
// teacher of each small-class lesson is signed in as a user driven through the
// service's control methods, and the lesson's class group (its room id as decimal
// text) exists with that teacher as owner.
class DemoClassGroups {
public:
    // The group id of a lesson's class: its room id as a 32-bit decimal number
    // ("0042" -> "42"); empty when the room id is not such a number.
    static QString GroupIdOf(const DemoData::Lesson& lesson);

    // Prepares every small-class lesson of data; groups and sessions that already
    // exist are left as they are (a teacher signed in from a client is not pushed
    // out), nothing is removed. Lessons without a usable room id or teacher are
    // skipped with a log line. Thread-safe as the service is; returns the number of
    // groups created.
    static int Prepare(classroom::ClassroomService& service, const DemoData& data);
};

}  // namespace school
